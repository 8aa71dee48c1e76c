// The files the recorder keeps in replays/: every game is written whole,
// whatever its length, under the next number of the second it started in,
// with the record of its own mode; a game that cannot be written (or whose
// best replay cannot) says so on the terminal; and a replay short of its
// seeds is reported parting where the game drew them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/game_main.h"
#include "game/replay_run.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using harness::Game;

// "game-YYYYMMDD-HHMMSS-" of a start time, in UTC.
std::string StemOf(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  char stem[32];
  std::strftime(stem, sizeof stem, "game-%Y%m%d-%H%M%S-", std::gmtime(&t));
  return stem;
}

// A game of exactly `frames` frames from its build, then left for the
// title. The recording ends first, with the state as the last frame left it
// (as when the window closes), the one a playback samples after that frame.
void PlayOne(Game& game, int frames, int randomMode = 0) {
  RandomMode = randomMode;
  SwitchScene(SceneNewGame);
  game.Frames(frames);
  ReplayOnSceneRequest(SceneTitle);
  SwitchScene(SceneTitle);
}

// Games ending before, on and after a sample frame, and at once; played in
// one run, beside a game of another second already in the folder.
TEST(ReplayFiles, EveryGameIsWrittenWholeUnderTheNextNumberOfItsSecond) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  const std::string folder = game.DataDir() + "/replays";
  fs::create_directories(folder);
  const std::string old = "game-20000101-000000-0007.qvr";
  test_bytes::WriteBytes(folder + "/" + old, {1, 2, 3});
  HiScores[0].score = 1234;
  HiScores[1].score = 567;
  struct Case {
    int frames;
    int randomMode;
    size_t digests;  // one every 60 frames and one after the last
  };
  const Case cases[] = {{0, 0, 0},  {1, 0, 1},   {59, 1, 1}, {60, 0, 1},
                        {61, 0, 2}, {120, 1, 2}, {121, 0, 3}};
  std::map<std::string, int> gamesOfSecond;
  std::vector<std::string> names;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    PlayOne(game, c.frames, c.randomMode);
    const Replay& recorded = LastRecordedReplay();
    const std::string stem = StemOf(recorded.startTime);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%s%04d.qvr", stem.c_str(), ++gamesOfSecond[stem]);
    const std::string path = LastReplayWritten();
    EXPECT_EQ(fs::path(path).filename().string(), expected);
    names.push_back(expected);
    Replay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(path, &replay, &error)) << error;
    EXPECT_EQ(replay.frameCount, static_cast<uint32_t>(c.frames));
    EXPECT_EQ(replay.digests.size(), c.digests);
    EXPECT_EQ(replay.randomMode, c.randomMode != 0);
    EXPECT_EQ(replay.hiScoreAtStart, c.randomMode != 0 ? 567 : 1234);
    const PlaybackReport report = PlayBackFast(replay);
    EXPECT_TRUE(report.Verified()) << report.why;
    EXPECT_EQ(report.frames, static_cast<uint32_t>(c.frames));
  }
  // None was written over another, and the older game is still there.
  for (const std::string& name : names) EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
  EXPECT_TRUE(fs::exists(folder + "/" + old));
  EXPECT_FALSE(fs::exists(folder + "/best-normal.qvr"));  // no record was set
}

// A replay the game cannot keep is named on the terminal, with the reason;
// a best replay written as it should be says nothing.
// A replay write that a kill cut short leaves its temporary file; the next
// game's write clears it (its own name is never written again), and the
// pruning, which counts the recorded games, never counts it.
TEST(ReplayFiles, TemporariesOfKilledWritesAreCleared) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  const std::string folder = game.DataDir() + "/replays";
  fs::create_directories(folder);
  const std::vector<std::string> leftovers = {"game-20000101-000000-0001.qvr.tmp-abcdefgh",
                                              "best-normal.qvr.tmp-0123wxyz"};
  for (const std::string& name : leftovers) test_bytes::WriteBytes(folder + "/" + name, {1, 2});
  PlayOne(game, 2);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], fs::path(LastReplayWritten()).filename().string());
}

// A replay that cannot be written is said once, however many games go on
// failing, and the first write that works again is said too.
TEST(ReplayFiles, AReplayThatCannotBeWrittenIsSaidOnceAndSoIsItsReturn) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  const std::string folder = ReplayFolder();
  const std::string again = "quenda-vox: replays are written into " + folder + " again\n";

  // A new record: the game and the best of its mode are written, silently.
  testing::internal::CaptureStderr();
  RandomMode = 0;
  SwitchScene(SceneNewGame);
  game.Frames(3);
  Score = 4000;  // the frame's hi-score take-over sees it
  game.Frame();
  SwitchScene(SceneTitle);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::exists(folder + "/best-normal.qvr"));

  // The next record cannot replace the best replay: a folder is in the way.
  fs::remove(folder + "/best-normal.qvr");
  fs::create_directories(folder + "/best-normal.qvr/in-the-way");
  testing::internal::CaptureStderr();
  SwitchScene(SceneNewGame);
  game.Frames(3);
  Score = 5000;
  game.Frame();
  SwitchScene(SceneTitle);
  std::string err = testing::internal::GetCapturedStderr();
  const std::string best = (fs::path(folder) / "best-normal.qvr").string();
  EXPECT_EQ(err.rfind("quenda-vox: cannot write the replay " + best + ": ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  fs::remove_all(folder + "/best-normal.qvr");
  // A game without a record is written: that is said once.
  testing::internal::CaptureStderr();
  PlayOne(game, 2);
  PlayOne(game, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), again);

  // Every number of this second and the next few is taken.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  for (int64_t t = now - 1; t <= now + 5; ++t)
    test_bytes::WriteBytes(folder + "/" + StemOf(t) + "9999.qvr", {1});
  const size_t filesBefore = std::distance(fs::directory_iterator(folder), {});
  testing::internal::CaptureStderr();
  PlayOne(game, 2);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "quenda-vox: cannot write the replay of this game into " + folder +
                     ": too many games in one second\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}),
            static_cast<std::ptrdiff_t>(filesBefore));

  // No folder can be made for the replays (a file is in the way): still
  // failing, nothing more is said.
  fs::remove_all(folder);
  test_bytes::WriteBytes(folder, {1});
  testing::internal::CaptureStderr();
  PlayOne(game, 2);
  PlayOne(game, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The way cleared, the next game is written, and that is said.
  fs::remove(folder);
  testing::internal::CaptureStderr();
  PlayOne(game, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), again);
  EXPECT_FALSE(LastReplayWritten().empty());

  // A folder that cannot be made is named with its reason in a new run.
  ResetReplayState();
  fs::remove_all(folder);
  test_bytes::WriteBytes(folder, {1});
  testing::internal::CaptureStderr();
  PlayOne(game, 2);
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("quenda-vox: cannot write the replay of this game into " + folder + ": ", 0),
            0u)
      << err;
}

// A replay short of the seeds its game draws parts from the recording at
// the build, frame 0, whatever its samples say afterwards. The game is
// recorded at a clock whose milliseconds wrap to 0, so the seed the cut
// replay lacks (0 in its stead) is the one recorded, and its first sample
// matches.
TEST(ReplayFiles, AReplayShortOfItsSeedsPartsAtTheBuild) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  inspect::SetClockTo((int64_t{1} << 32) * 1000);
  PlayOne(game, 130, 1);
  Replay cut = LastRecordedReplay();
  ASSERT_EQ(cut.seeds, std::vector<uint32_t>{0});  // the build's chunk choice
  ASSERT_EQ(PlayBackFast(cut).why, "");
  cut.seeds.clear();
  cut.digests[1] ^= 1;  // and a later sample that differs
  const PlaybackReport report = PlayBackFast(cut);
  EXPECT_EQ(report.firstDifferentFrame, 0);
  EXPECT_EQ(report.lastEqualFrame, -1);
  EXPECT_EQ(report.why, "the game parts from the recording by frame 0 (no sample matched)");
}

}  // namespace
