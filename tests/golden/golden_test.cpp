// The golden replays: whole games recorded with scripted input (stage 1 to
// the goal and into stage 2, GAME OVER, the time-out through the results, a
// random-mode game), each played back and compared with every digest taken
// when it was recorded. Any change to what the game does makes one fail,
// naming the first frame where the playback parts from the recording and the
// globals that differ there. When such a change is meant, rewrite them with
// scripts/rewrite-golden-replays.sh "<why>".
#include <gtest/gtest.h>

#include <string>

#include "shell/replay.h"
#include "shell/replay_run.h"
#include "tests/golden/golden_files.h"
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

}  // namespace
