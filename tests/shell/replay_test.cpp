// Recording and playback through the real frame loop: every game from START
// GAME to its end is written into replays/ beside the save, the last 20 and
// the best of each mode are kept, a recorded game plays back frame for frame
// (its seeds and input from the file, not from the clock and the keyboard),
// and a playback changes no record and writes no save.
#include "shell/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>

#include "actors/player.h"
#include "game/game_main.h"
#include "game/replay_run.h"
#include "map/map_info.h"
#include "screens/pause_menu.h"
#include "shell/input.h"
#include "shell/save.h"
#include "shell/shell_state.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using harness::FindTask;
using harness::Game;

bool OnStage() { return LiveMap().layerCount > 0; }

// From the title through START GAME to the new game's first frame.
void StartGame(Game& game, bool randomMode = false) {
  ASSERT_EQ(game.Start(), 0);
  game.Frames(40);
  RandomMode = randomMode ? 1 : 0;
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(game.RunUntil(OnStage, 200));
}

// After GO: running right, jumping now and then, pouncing at what the beam
// shows. Returns the score of the last frame.
void Play(Game& game, int frames) {
  ASSERT_TRUE(game.RunUntil([] { return FindTask<GrompPlayerKorbTask>() != nullptr; }, 400));
  for (int f = 0; f < frames; ++f) {
    game.ReleaseAll();
    game.Hold(harness::KeyRight);
    if (f % 50 < 14) game.Hold(harness::KeyZ);
    const GrompPlayerKorbTask* p = FindTask<GrompPlayerKorbTask>();
    if (p != nullptr && p->showBeam && f % 6 == 0) game.Hold(harness::KeyX);
    ASSERT_TRUE(game.Frame());
  }
  game.ReleaseAll();
}

// The pause menu's EXIT TO TITLE (Backspace held a moment, which hides the
// menu); returns once the title stands.
void ExitToTitle(Game& game) {
  game.Frames(2);
  game.Tap(harness::KeyEscape);
  ASSERT_TRUE(game.RunUntil([] { return FindTask<GrompPauseMenuTask>() != nullptr; }, 10));
  game.Tap(harness::KeyBackspace);
  game.Frames(3);
  game.Tap(harness::KeyDown);
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(game.RunUntil([] { return !OnStage(); }, 200));
}

std::set<std::string> ReplayFiles(const Game& game) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(game.DataDir() + "/replays", ec))
    names.insert(e.path().filename().string());
  return names;
}

// One recorded game shared by the tests below: START GAME, about seven
// seconds of running and jumping, EXIT TO TITLE.
class RecordedGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Game game;
    StartGame(game);
    Play(game, 900);
    scoreAtEnd_ = Score;
    livesAtEnd_ = Lives;
    ExitToTitle(game);
    file_ = LastReplayWritten();
    folder_ = game.DataDir() + "/replays";
    replay_ = LastRecordedReplay();
    std::string error;
    Replay read;
    fileReads_ = ReadReplayFile(file_, &read, &error);
    fileMatches_ = fileReads_ && EncodeReplay(read) == EncodeReplay(replay_);
  }
  static Replay replay_;
  static std::string file_, folder_;
  static bool fileReads_, fileMatches_;
  static int32_t scoreAtEnd_, livesAtEnd_;
};
Replay RecordedGame::replay_;
std::string RecordedGame::file_, RecordedGame::folder_;
bool RecordedGame::fileReads_ = false, RecordedGame::fileMatches_ = false;
int32_t RecordedGame::scoreAtEnd_ = 0, RecordedGame::livesAtEnd_ = 0;

TEST_F(RecordedGame, IsWrittenIntoTheReplaysFolderBesideTheSave) {
  ASSERT_FALSE(file_.empty());
  EXPECT_EQ(fs::path(file_).parent_path().filename(), "replays");
  // Named by the game's start time in UTC, and numbered within its second.
  const std::time_t start = static_cast<std::time_t>(replay_.startTime);
  char stem[32];
  ASSERT_GT(std::strftime(stem, sizeof stem, "game-%Y%m%d-%H%M%S-", std::gmtime(&start)), 0u);
  EXPECT_EQ(fs::path(file_).filename().string().rfind(stem, 0), 0u) << file_ << " " << stem;
  EXPECT_TRUE(fileReads_);
  EXPECT_TRUE(fileMatches_);
  EXPECT_FALSE(replay_.randomMode);
  EXPECT_FALSE(replay_.upJumps);
  EXPECT_EQ(replay_.hiScoreAtStart, 0);
  EXPECT_EQ(replay_.gameVersion, "1.00");
  EXPECT_EQ(replay_.end, ReplayEndTitle);
  EXPECT_TRUE(replay_.seeds.empty());  // the normal mode draws no seed from the clock
  // READY, the play, the pause menu: more than the frames played.
  EXPECT_GT(replay_.frameCount, 900u + 180u);
  EXPECT_EQ(replay_.digests.size(), ReplayDigestCount(replay_.frameCount));
  EXPECT_EQ(replay_.finalScore, scoreAtEnd_);
  EXPECT_EQ(replay_.finalLives, livesAtEnd_);
  EXPECT_EQ(replay_.finalStage, 1);
  // The right arrow held through the play, with the jump on and off, and
  // Backspace for a frame in the pause menu.
  bool sawRight = false, sawRightJump = false;
  int backspaceFrames = 0;
  for (const ReplayRun& run : replay_.runs) {
    sawRight = sawRight || run.input == 0x4;
    sawRightJump = sawRightJump || run.input == (0x4 | 0x10);
    if (run.input == 0x1000) backspaceFrames += static_cast<int>(run.frames);
  }
  EXPECT_TRUE(sawRight);
  EXPECT_TRUE(sawRightJump);
  EXPECT_EQ(backspaceFrames, 1);
}

TEST_F(RecordedGame, PlaysBackFrameForFrame) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  const PlaybackReport report = PlayBackFast(replay_);
  EXPECT_TRUE(report.Verified()) << report.why;
  EXPECT_TRUE(report.gameEnded);
  EXPECT_EQ(report.frames, replay_.frameCount);
  EXPECT_EQ(report.score, replay_.finalScore);
  EXPECT_EQ(report.lives, replay_.finalLives);
  // The title is back, and the playback was not recorded as a game.
  EXPECT_FALSE(OnStage());
  EXPECT_TRUE(ReplayFiles(game).empty());
}

// The keyboard held all through the playback changes nothing; the viewer
// still sees what is held. The frames are drawn, shown and paced as in the
// window, at another window scale than the game was recorded at.
TEST_F(RecordedGame, TheKeyboardDoesNotReachAReplayedGame) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  WindowScale = 3;
  BeginPlayback(replay_);
  SwitchScene(SceneNewGame);
  game.Hold(harness::KeyLeft);
  game.Hold(harness::KeyEscape);
  game.Hold(harness::KeyBackspace);
  int32_t live = 0;
  int backspaceFrames = 0;
  while (PlaybackActive() && !PlaybackAtEnd() && game.Frame()) {
    live = PlaybackLiveButtons();
    if (KeyState[harness::KeyBackspace] != 0) ++backspaceFrames;
  }
  EndPlayback();
  EXPECT_TRUE(LastPlaybackReport().Verified()) << LastPlaybackReport().why;
  EXPECT_EQ(live, ButtonLeft | ButtonPause);
  EXPECT_EQ(backspaceFrames, 1);  // the recorded frame only
}

// A change of what the player did, or of the score the file claims, is
// found, and the report names where.
TEST_F(RecordedGame, APlaybackThatPartsIsNamed) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  Replay other = replay_;
  // From frame 300 on: standing still instead.
  uint32_t start = 0;
  for (ReplayRun& run : other.runs) {
    if (start >= 300) run.input = 0;
    start += run.frames;
  }
  PlaybackReport report = PlayBackFast(other);
  ASSERT_FALSE(report.Verified());
  EXPECT_GE(report.firstDifferentFrame, 300);
  EXPECT_EQ(report.firstDifferentFrame % kReplaySampleFrames, 0);
  EXPECT_EQ(report.lastEqualFrame, report.firstDifferentFrame - kReplaySampleFrames);
  EXPECT_EQ(report.why, "the game parts from the recording by frame " +
                            std::to_string(report.firstDifferentFrame) +
                            " (its state was last the same at frame " +
                            std::to_string(report.lastEqualFrame) + ")");

  Replay claim = replay_;
  claim.finalScore += 100;
  report = PlayBackFast(claim);
  EXPECT_EQ(report.why, "final score " + std::to_string(replay_.finalScore) +
                            "; the recording says " + std::to_string(claim.finalScore));
}

// Records, settings and the save file are as they were after a playback.
TEST_F(RecordedGame, APlaybackChangesNoRecordAndWritesNoSave) {
  ASSERT_GT(replay_.finalScore, 0) << "the recorded game should beat its record of 0";
  Game game;
  ASSERT_EQ(game.Start(), 0);
  // Far above the game's score: the playback measures the game against the
  // record of the recording (0) instead, so its new-record flag goes up as
  // it did; and this record stays.
  HiScores[0].score = 999999;
  Achievements[0] = AchievementSeen;
  UpJumps = true;
  WriteSaveData();
  const test_bytes::Bytes before = game.ReadSaveFile();
  BeginPlayback(replay_);
  SwitchScene(SceneNewGame);
  fs::remove(game.SavePath());
  bool writtenWhilePlaying = false;
  while (PlaybackActive() && !PlaybackAtEnd() && game.Frame())
    writtenWhilePlaying = writtenWhilePlaying || (PlaybackActive() && fs::exists(game.SavePath()));
  EXPECT_FALSE(writtenWhilePlaying);
  EXPECT_TRUE(LastPlaybackReport().Verified()) << LastPlaybackReport().why;
  EXPECT_EQ(HiScores[0].score, 999999);
  EXPECT_EQ(Achievements[0], AchievementSeen);
  EXPECT_TRUE(UpJumps);
  EXPECT_EQ(RandomMode, 0);
  // Leaving the played-back game for the title writes what was there before.
  game.Frames(2);
  EXPECT_EQ(game.ReadSaveFile(), before);
}

TEST(Replays, TheRandomModeTakesItsSeedsFromTheFileNotTheClock) {
  Replay replay;
  {
    Game game;
    StartGame(game, true);
    Play(game, 240);
    ExitToTitle(game);
    replay = LastRecordedReplay();
  }
  EXPECT_TRUE(replay.randomMode);
  // The scene build's chunk choice, then the population's reseed.
  ASSERT_EQ(replay.seeds.size(), 2u);
  Game game;
  ASSERT_EQ(game.Start(), 0);
  inspect::SetClockTo(int64_t{987654321} * 1000);  // another time of day altogether
  PlaybackReport report = PlayBackFast(replay);
  EXPECT_TRUE(report.Verified()) << report.why;
  EXPECT_EQ(RandomMode, 0);  // given back
  // Another seed makes another game.
  Replay other = replay;
  other.seeds[0] ^= 0x5555;
  report = PlayBackFast(other);
  EXPECT_FALSE(report.Verified());
  EXPECT_GT(report.firstDifferentFrame, 0) << report.why;
}

// The second game of a run starts as the first did: nothing the first game
// left behind reaches it, so its replay plays back alike in a fresh run.
TEST(Replays, AGameAfterAnotherPlaysBackInAFreshRun) {
  Replay second;
  {
    Game game;
    StartGame(game);
    Play(game, 700);
    ExitToTitle(game);
    game.Frames(40);
    game.Tap(harness::KeyZ);
    ASSERT_TRUE(game.RunUntil(OnStage, 200));
    Play(game, 60);
    ExitToTitle(game);
    second = LastRecordedReplay();
  }
  Game game;
  ASSERT_EQ(game.Start(), 0);
  const PlaybackReport report = PlayBackFast(second);
  EXPECT_TRUE(report.Verified()) << report.why;
}

TEST(Replays, AGameEndedByClosingTheWindowIsWrittenEndingThere) {
  Replay replay;
  {
    Game game;
    StartGame(game);
    Play(game, 200);
    game.CloseWindow();
    EXPECT_FALSE(game.Frame());
    replay = LastRecordedReplay();
    EXPECT_FALSE(LastReplayWritten().empty());
  }
  EXPECT_EQ(replay.end, ReplayEndWindowClosed);
  Game game;
  ASSERT_EQ(game.Start(), 0);
  const PlaybackReport report = PlayBackFast(replay);
  EXPECT_TRUE(report.Verified()) << report.why;
  EXPECT_FALSE(report.gameEnded);
  EXPECT_EQ(report.frames, replay.frameCount);
  EXPECT_FALSE(OnStage());  // the title after the playback
}

// A game is recorded for a day of frames at most (the reader refuses a longer
// one): at the frame after that the recorder says once that it stops, and the
// game's end writes no replay. The frame loop's two hooks are driven here
// without the game's own frames, which would take minutes.
TEST(Replays, AGameIsRecordedForADayOfFramesAtMost) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  ReplayOnNewGame();  // as a new game is built: the recording starts
  const auto frame = [] {
    ReplayOnInput();
    ReplayOnFrameEnd();
  };
  testing::internal::CaptureStderr();
  for (uint32_t f = 0; f < kMaxReplayFrames; ++f) frame();
  const std::string atTheLimit = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  frame();
  const std::string after = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  for (int f = 0; f < 120; ++f) frame();
  ReplayOnSceneRequest(SceneTitle);  // the game ends
  const std::string then = testing::internal::GetCapturedStderr();
  EXPECT_EQ(kMaxReplayFrames, 5184000u);
  EXPECT_EQ(atTheLimit, "");
  EXPECT_EQ(after, "quenda-vox: this game has run for a day; it is no longer recorded\n");
  EXPECT_EQ(then, "");
  EXPECT_EQ(LastReplayWritten(), "");
  EXPECT_TRUE(ReplayFiles(game).empty());
}

// Games as short as a build and three frames: the newest twenty are kept,
// and the game that set each mode's hi-score besides.
TEST(Replays, TheLastTwentyGamesAndTheBestOfEachModeAreKept) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  std::vector<std::string> written;
  auto playOne = [&](int mode, int32_t score) {
    RandomMode = mode;
    SwitchScene(SceneNewGame);
    game.Frames(3);
    Score = score;  // the frame's hi-score take-over sees it
    game.Frame();
    SwitchScene(SceneTitle);
    written.push_back(fs::path(LastReplayWritten()).filename().string());
  };
  for (int i = 0; i < 24; ++i) playOne(0, i == 4 ? 5000 : 0);
  playOne(1, 700);
  playOne(0, 3000);  // below the normal hi-score: not the best
  std::set<std::string> files = ReplayFiles(game);
  EXPECT_EQ(files.count("best-normal.qvr"), 1u);
  EXPECT_EQ(files.count("best-random.qvr"), 1u);
  files.erase("best-normal.qvr");
  files.erase("best-random.qvr");
  const std::set<std::string> newest(written.end() - 20, written.end());
  EXPECT_EQ(files, newest);
  Replay best;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(game.DataDir() + "/replays/best-normal.qvr", &best, &error));
  EXPECT_EQ(best.finalScore, 5000);
  EXPECT_FALSE(best.randomMode);
  ASSERT_TRUE(ReadReplayFile(game.DataDir() + "/replays/best-random.qvr", &best, &error));
  EXPECT_EQ(best.finalScore, 700);
  EXPECT_TRUE(best.randomMode);
}

}  // namespace
