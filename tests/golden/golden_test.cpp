// The golden replays: whole games recorded with scripted input (stage 1 to
// the goal and into stage 2, GAME OVER, the time-out through the results, a
// random-mode game), each played back and compared with every digest taken
// when it was recorded. Any change to what the game does makes one fail,
// naming the first frame where the playback parts from the recording and the
// globals that differ there. When such a change is meant, rewrite them with
// scripts/rewrite-golden-replays.sh "<why>".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "game/game_main.h"
#include "game/replay_run.h"
#include "game/replay_state.h"
#include "map/map_info.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "tests/golden/golden_files.h"
#include "tests/golden/runner.h"
#include "tests/support/harness.h"

namespace {

std::string GoldenPath(const std::string& name, const char* ext) {
  return std::string(QUENDA_SOURCE_DIR) + "/tests/golden/" + name + ext;
}

// What went wrong, for the failure message: the frame and the globals.
std::string Explain(const std::string& name, const PlaybackReport& report,
                    const golden::Samples& expected) {
  std::string text = name + ": " + report.why;
  if (report.firstDifferentFrame < 0) return text;
  const auto frame = static_cast<uint32_t>(report.firstDifferentFrame);
  std::string actual, wanted;
  for (const auto& [f, line] : report.samples)
    if (f == frame) actual = line;
  for (const auto& [f, line] : expected)
    if (f == frame) wanted = line;
  if (actual.empty() || wanted.empty()) return text + "\n(no state recorded for that frame)";
  text += "\nglobals that differ at frame " + std::to_string(frame) + ":";
  for (const std::string& d : DifferingStateFields(actual, wanted)) text += "\n  " + d;
  return text;
}

class GoldenReplay : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenReplay, PlaysBackFrameForFrame) {
  const std::string name = GetParam();
  Replay replay;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(GoldenPath(name, ".qvr"), &replay, &error)) << name << ": " << error;
  golden::Samples expected;
  ASSERT_TRUE(golden::ParseStateFile(golden::ReadText(GoldenPath(name, ".state")), &expected))
      << name << ".state";
  ASSERT_EQ(expected.size(), replay.digests.size()) << name << ".state has a line a digest";
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  PlaybackOptions options;
  options.keepStateLines = true;
  const PlaybackReport report = PlayBackFast(replay, options);
  EXPECT_TRUE(report.Verified()) << Explain(name, report, expected);
  EXPECT_EQ(report.frames, replay.frameCount) << name;
  EXPECT_EQ(report.score, replay.finalScore) << name;
  EXPECT_EQ(report.stage, replay.finalStage) << name;
  EXPECT_EQ(report.lives, replay.finalLives) << name;
  // What this build computed, for setting side by side with other
  // processors' and systems' builds: the running digest of the state lines
  // (its last value, folded to 32 bits as the replay keeps it) and all 64
  // bits of it.
  uint64_t running = 0xcbf29ce484222325ull;
  for (const auto& [frame, line] : report.samples)
    for (const unsigned char c : line + "\n") running = (running ^ c) * 0x100000001b3ull;
  std::printf("[golden] %-11s %5u frames, score %6d, last digest %08x, running %016llx\n",
              name.c_str(), report.frames, report.score,
              static_cast<uint32_t>(running >> 32) ^ static_cast<uint32_t>(running),
              static_cast<unsigned long long>(running));
}

INSTANTIATE_TEST_SUITE_P(Goldens, GoldenReplay, ::testing::ValuesIn(golden::kNames),
                         [](const auto& info) { return std::string(info.param); });

// What each golden game is: a change that the digests would not see (a
// recording of the wrong game) shows here.
TEST(GoldenReplays, EachIsTheGameItIsNamedFor) {
  struct Case {
    const char* name;
    bool randomMode;
    int32_t minStage;
    bool gameOver;
  };
  const Case cases[] = {
      {"stage1_goal", false, 2, false},
      {"game_over", false, 1, true},
      {"time_out", false, 1, false},
      {"random_mode", true, 1, false},
  };
  for (const Case& c : cases) {
    Replay r;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(GoldenPath(c.name, ".qvr"), &r, &error)) << c.name << error;
    EXPECT_EQ(r.randomMode, c.randomMode) << c.name;
    EXPECT_GE(r.finalStage, c.minStage) << c.name;
    EXPECT_EQ(r.finalLives < 0, c.gameOver) << c.name;
    EXPECT_EQ(r.end, ReplayEndTitle) << c.name;
    EXPECT_LT(EncodeReplay(r).size(), 20u * 1024u) << c.name;
  }
  // The time-out ran the whole three minutes.
  Replay timeOut;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(GoldenPath("time_out", ".qvr"), &timeOut, &error));
  EXPECT_GT(timeOut.frameCount, 10800u);
}

// Determinism: a long game of random input (the golden player's moves with
// random presses of every key of a game mixed in, and pauses) is recorded,
// then played back on another clock and without the frame pacing: every
// digest must match.
TEST(Determinism, ALongGameOfRandomInputPlaysBackFrameForFrame) {
  Replay replay;
  {
    harness::Game game;
    ASSERT_EQ(game.Start(), 0);
    inspect::SetClockStep(20000);
    game.Frames(40);
    game.Tap(harness::KeyZ);
    ASSERT_TRUE(game.RunUntil([] { return LiveMap().layerCount > 0; }, 200));
    // Not drawn, to keep the test short (the recorded games of the other
    // tests are drawn): paced, on a clock that moves 20 ms a reading.
    SetFramePresentation(false, true);
    golden::Runner runner(45);
    std::mt19937 rng(2024);
    static constexpr int kKeys[] = {harness::KeyLeft,     harness::KeyRight, harness::KeyUp,
                                    harness::KeyDown,     harness::KeyZ,     harness::KeyX,
                                    harness::KeyBackspace};
    int pauseFrames = 0;
    for (int f = 0; f < 12000 && LastReplayWritten().empty(); ++f) {
      runner.Frame(game);
      if (pauseFrames > 0) {
        // In the pause menu: Escape again after a while returns to the game.
        if (--pauseFrames == 0) game.Hold(harness::KeyEscape);
      } else if (f % 1500 == 1499) {
        game.Hold(harness::KeyEscape);
        pauseFrames = 40;
      } else if (!Paused && rng() % 100 < 8) {
        game.Hold(kKeys[rng() % std::size(kKeys)]);
      }
      ASSERT_TRUE(game.Frame());
    }
    if (LastReplayWritten().empty()) {  // still playing: leave it as a closed window does
      game.CloseWindow();
      game.Frame();
    }
    replay = LastRecordedReplay();
  }
  EXPECT_GT(replay.frameCount, 3600u) << "not a long game";
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  inspect::SetClockTo(int64_t{5} << 40);
  const PlaybackReport report = PlayBackFast(replay);
  EXPECT_TRUE(report.Verified()) << report.why;
  EXPECT_EQ(report.score, replay.finalScore);
  std::printf("[determinism] %u frames of random input, score %d, stage %d, lives %d, %zu bytes\n",
              replay.frameCount, replay.finalScore, replay.finalStage, replay.finalLives,
              EncodeReplay(replay).size());
}

}  // namespace
