// What a playback checks and gives back: a recording whose seeds, frame
// count, score or digests do not match the game is refused with the sentence
// --verify prints, a game closed before its first frame still verifies, the
// recorded input is stored as runs, and the achievements earned while a game
// plays back are given back with the save held all the while.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "actors/player.h"
#include "game/game_main.h"
#include "game/replay_run.h"
#include "map/map_info.h"
#include "screens/pause_menu.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using harness::FindTask;
using harness::Game;

bool OnStage() { return LiveMap().layerCount > 0; }

// START GAME, a few seconds of running right with jumps, EXIT TO TITLE.
class ShortRecordedGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Game game;
    ASSERT_EQ(game.Start(), 0);
    game.Frames(40);
    game.Tap(harness::KeyZ);
    ASSERT_TRUE(game.RunUntil(OnStage, 200));
    ASSERT_TRUE(game.RunUntil([] { return FindTask<GrompPlayerKorbTask>() != nullptr; }, 400));
    for (int f = 0; f < 200; ++f) {
      game.ReleaseAll();
      game.Hold(harness::KeyRight);
      if (f % 50 < 14) game.Hold(harness::KeyZ);
      ASSERT_TRUE(game.Frame());
    }
    game.ReleaseAll();
    game.Frames(2);
    game.Tap(harness::KeyEscape);
    ASSERT_TRUE(game.RunUntil([] { return FindTask<GrompPauseMenuTask>() != nullptr; }, 10));
    game.Tap(harness::KeyDown);
    game.Tap(harness::KeyZ);
    ASSERT_TRUE(game.RunUntil([] { return !OnStage(); }, 200));
    replay_ = LastRecordedReplay();
  }
  static Replay replay_;
};
Replay ShortRecordedGame::replay_;

// The recorded input is run-length encoded: no two runs in a row hold the
// same word.
TEST_F(ShortRecordedGame, StoresItsInputAsRunsOfDifferentWords) {
  ASSERT_GE(replay_.runs.size(), 2u);
  uint32_t frames = 0;
  for (size_t i = 0; i < replay_.runs.size(); ++i) {
    frames += replay_.runs[i].frames;
    if (i > 0) {
      EXPECT_NE(replay_.runs[i].input, replay_.runs[i - 1].input) << "run " << i;
    }
  }
  EXPECT_EQ(frames, replay_.frameCount);
}

// A recording that does not match the game it replays, and the sentence the
// report (and --verify) gives for it.
TEST_F(ShortRecordedGame, AMismatchIsNamedInTheReport) {
  const uint32_t n = replay_.frameCount;
  // The game leaves at its last frame, between two samples.
  ASSERT_NE(n % kReplaySampleFrames, 0u);
  ASSERT_GT(n, 3u * kReplaySampleFrames);
  const std::string lastSample = std::to_string(n / kReplaySampleFrames * kReplaySampleFrames);
  struct Case {
    const char* name;
    std::function<void(Replay&)> change;
    std::string why;
  };
  const Case cases[] = {
      {"as recorded", [](Replay&) {}, ""},
      {"first digest", [](Replay& r) { r.digests[0] ^= 1; },
       "the game parts from the recording by frame 60 (no sample matched)"},
      {"more frames claimed", [](Replay& r) { r.frameCount += 30; },
       "the game ran " + std::to_string(n) + " frames; the recording holds " +
           std::to_string(n + 30)},
      // The game leaves before the claimed end: the state it left in is
      // still checked against the last digest.
      {"more frames and last digest",
       [](Replay& r) {
         r.frameCount += 30;
         r.digests.back() ^= 1;
       },
       "the game parts from the recording by frame " + std::to_string(n) +
           " (its state was last the same at frame " + lastSample + ")"},
      {"a seed the game never drew", [](Replay& r) { r.seeds.push_back(12345); },
       "the game drew 0 seeds; the recording holds 1"},
      // The random mode draws its first seed while the stage is built.
      {"random mode without seeds", [](Replay& r) { r.randomMode = true; },
       "the game parts from the recording by frame 0 (no sample matched)"},
  };
  Game game;
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(replay_.seeds.empty());
  for (const Case& c : cases) {
    Replay changed = replay_;
    c.change(changed);
    const PlaybackReport report = PlayBackFast(changed);
    EXPECT_EQ(report.why, c.why) << c.name;
    EXPECT_EQ(report.Verified(), c.why.empty()) << c.name;
  }
}

// A game whose window was closed before its first frame ran holds no frame
// and no digest, and plays back as it was.
TEST(ReplayPlayback, AGameClosedBeforeItsFirstFrameVerifies) {
  Replay replay;
  {
    Game game;
    ASSERT_EQ(game.Start(), 0);
    SwitchScene(SceneNewGame);
    game.CloseWindow();
    EXPECT_FALSE(game.Frame());
    replay = LastRecordedReplay();
  }
  ASSERT_EQ(replay.frameCount, 0u);
  EXPECT_EQ(replay.end, ReplayEndWindowClosed);
  Game game;
  ASSERT_EQ(game.Start(), 0);
  const PlaybackReport report = PlayBackFast(replay);
  EXPECT_TRUE(report.Verified()) << report.why;
  EXPECT_EQ(report.frames, 0u);
}

// An achievement the played-back game earns is not the viewer's: it is given
// back as it was, and no save is written from the start of the playback to
// its end.
TEST_F(ShortRecordedGame, APlaybackGivesBackTheAchievementsAndHoldsTheSave) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  Achievements[3] = AchievementLocked;
  fs::remove(game.SavePath());
  BeginPlayback(replay_);
  SwitchScene(SceneNewGame);  // leaving the title writes no save
  EXPECT_FALSE(fs::exists(game.SavePath()));
  ASSERT_TRUE(game.RunUntil([] { return FindTask<GrompPlayerKorbTask>() != nullptr; }, 400));
  Score = 3000000;  // enough for the first score achievement
  game.Frames(2);
  EXPECT_EQ(Achievements[3], AchievementNew);  // earned in the replayed game
  EXPECT_FALSE(fs::exists(game.SavePath()));
  EndPlayback();
  EXPECT_EQ(Achievements[3], AchievementLocked);
}

}  // namespace
