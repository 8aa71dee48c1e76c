// The frame loop, scene cycle, pause and saves, run through the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/actor_state.h"
#include "shell/input.h"
#include "shell/replay.h"
#include "shell/save.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/harness.h"
#include "tests/support/shown_path.h"

namespace {

using harness::Game;

TEST(FrameLoop, FirstFrameDoesNotWaitThenFramesAre16666Apart) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  const int64_t before = inspect::PeekClock();
  game.Frame();
  // The first frame starts from a time stamp of 0: no waiting.
  EXPECT_LT(FrameTimeStamp - before, 1000);
  int64_t previous = FrameTimeStamp;
  for (int i = 0; i < 5; ++i) {
    game.Frame();
    EXPECT_GE(FrameTimeStamp - previous, 16666);
    EXPECT_LT(FrameTimeStamp - previous, 16666 + 1000);
    previous = FrameTimeStamp;
  }
}

TEST(FrameLoop, TheWaitSleepsAndSpinsOnlyItsLastPart) {
  // With the virtual clock moving 1 us at every reading, the readings a wait
  // takes are the microseconds it spins: the last 0.1 ms of the 16.7 ms, the
  // rest slept to an absolute deadline, and the frame still starts right on
  // its deadline.
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(3);
  int64_t previous = FrameTimeStamp;
  for (int i = 0; i < 5; ++i) {
    const int64_t before = inspect::PeekClock(), sleptBefore = inspect::SleptMicroseconds();
    game.Frame();
    EXPECT_EQ(FrameTimeStamp - previous, 16666 + 1);  // the deadline, read once more
    const int64_t slept = inspect::SleptMicroseconds() - sleptBefore;
    const int64_t readings = FrameTimeStamp - before - slept;
    EXPECT_GT(slept, 16000);
    EXPECT_GE(readings, 100);
    EXPECT_LT(readings, 200);
    previous = FrameTimeStamp;
  }
}

TEST(FrameLoop, LateFrameIsNotCaughtUp) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(2);
  const int64_t stamp = FrameTimeStamp;
  inspect::AdvanceClock(50000);  // a frame that took three frames' time
  game.Frame();
  EXPECT_GE(FrameTimeStamp, stamp + 50000);
  const int64_t late = FrameTimeStamp;
  game.Frame();
  EXPECT_GE(FrameTimeStamp - late, 16666);
  EXPECT_LT(FrameTimeStamp - late, 16666 + 1000);
}

TEST(FrameLoop, SceneFrameCounterCountsEveryFrame) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  EXPECT_EQ(SceneFrameCounter, 0);
  game.Frames(10);
  EXPECT_EQ(SceneFrameCounter, 10);
  EXPECT_EQ(TileAnimClock, 9);  // copied before the count moves on
  FreezeFlag = true;
  game.Frames(3);
  EXPECT_EQ(TileAnimClock, 9);  // stands while frozen
  FreezeFlag = false;
  game.Frame();
  EXPECT_EQ(TileAnimClock, 13);
}

TEST(FrameLoop, PauseOpensOnlyWhenAllowed) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frame();
  game.Hold(harness::KeyEscape);
  game.Frame();
  EXPECT_FALSE(Paused);  // the title never allows the pause
  game.Release(harness::KeyEscape);
  game.Frame();
  Pausable = true;
  game.Hold(harness::KeyEscape);
  game.Frame();
  EXPECT_TRUE(Paused);
  EXPECT_TRUE(FreezeFlag);
}

TEST(FrameLoop, ResumeKeepsTheFreezeWhileAMissIsPending) {
  struct Case {
    bool missPending;
    bool frozenAfter;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    Game game;
    ASSERT_EQ(game.Start(), 0);
    Paused = true;
    FreezeFlag = true;
    MissPending = c.missPending;
    PauseResumeRequest = true;
    game.Frame();
    EXPECT_FALSE(Paused);
    EXPECT_FALSE(PauseResumeRequest);
    EXPECT_EQ(FreezeFlag, c.frozenAfter);
  }
}

TEST(FrameLoop, HiScoreTakenOverOnlyWhenStrictlyGreaterInTheCurrentMode) {
  struct Case {
    int mode;
    int32_t score;
    int32_t normalBefore, randomBefore;
    int32_t normalAfter, randomAfter;
    bool newRecord;
  } cases[] = {
      {0, 5000, 5000, 0, 5000, 0, false},  // equal is not beaten
      {0, 5001, 5000, 0, 5001, 0, true},
      {0, 300, 5000, 100, 5000, 100, false},  // beats only the other mode's record
      {1, 300, 5000, 100, 5000, 300, true},   // random mode writes its own record
  };
  for (const Case& c : cases) {
    Game game;
    ASSERT_EQ(game.Start(), 0);
    HiScores[0].score = c.normalBefore;
    HiScores[1].score = c.randomBefore;
    // A longer version text than the game's: none of it may stay behind.
    char* version = HiScores[c.mode].version;
    std::memset(version, 'x', sizeof HiScores[c.mode].version - 1);
    version[sizeof HiScores[c.mode].version - 1] = 0;
    RandomMode = c.mode;
    Score = c.score;
    game.Frame();
    EXPECT_EQ(HiScores[0].score, c.normalAfter);
    EXPECT_EQ(HiScores[1].score, c.randomAfter);
    EXPECT_EQ(NewRecordFlag, c.newRecord);
    if (c.newRecord) {
      const char want[16] = "  1.00";  // the rest of the field zero, as it is saved
      EXPECT_EQ(std::memcmp(HiScores[c.mode].version, want, sizeof want), 0);
    }
  }
}

// Every frame the window shows the game's 512 x 288 picture enlarged by the
// window scale, each pixel a square of scale x scale, from the top-left corner.
TEST(FrameLoop, TheWindowShowsThePictureAtItsScale) {
  for (const int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    Game game;
    LaunchOptions launch;
    launch.screenMode = scale;
    ASSERT_EQ(game.Start(launch), 0);
    game.Frames(90);  // the title, drawn
    int w = 0, h = 0;
    inspect::WindowSize(&w, &h, nullptr);
    EXPECT_EQ(w, 512 * scale);
    EXPECT_EQ(h, 288 * scale);
    EXPECT_EQ(game.WindowPixelsUnlikeTheScreen(), 0);
    int lit = 0;
    for (int y = 0; y < 288; ++y)
      for (int x = 0; x < 512; ++x) lit += (game.ScreenPixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 512 * 288 / 20);  // the title is there to see
  }
}

TEST(FrameLoop, SaveWrittenAtRequestAndAtEverySceneChange) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(2);
  EXPECT_FALSE(std::filesystem::exists(game.SavePath()));
  SaveRequest = true;
  game.Frame();
  EXPECT_FALSE(SaveRequest);
  ASSERT_TRUE(std::filesystem::exists(game.SavePath()));
  std::filesystem::remove(game.SavePath());
  RequestedScene = SceneTitle;  // a scene change with nothing changed
  game.Frame();
  EXPECT_EQ(game.ReadSaveFile().size(), 96u);
  EXPECT_EQ(RequestedScene, SceneStay);
  EXPECT_EQ(SceneFrameCounter, 0);
}

TEST(FrameLoop, ClosingTheWindowSavesAndQuits) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(3);
  game.CloseWindow();
  EXPECT_FALSE(game.Frame());
  EXPECT_FALSE(game.Running());
  EXPECT_EQ(game.ReadSaveFile().size(), 96u);
}

// A hang-up (the terminal closed) ends the game as a closed window does, in
// the frame after it: the scene is left, the save written, the platform shut
// down; afterwards the signal's own handling is back. Started under nohup
// (the hang-up ignored), the game plays on and leaves it ignored.
#ifndef _WIN32  // (Windows has no hang-up signal)
// Sets the hang-up's handling for the object's lifetime and puts back what it
// found: a test of the hang-up starts from the handling it means, whatever
// the test program inherited (under nohup the hang-up comes in ignored, and
// the game rightly keeps it so).
class HangUpHandling {
 public:
  explicit HangUpHandling(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    set_ = sigaction(SIGHUP, &action, &found_) == 0;
  }
  ~HangUpHandling() {
    if (set_) sigaction(SIGHUP, &found_, nullptr);
  }
  HangUpHandling(const HangUpHandling&) = delete;
  HangUpHandling& operator=(const HangUpHandling&) = delete;
  bool Set() const { return set_; }

 private:
  struct sigaction found_ {};
  bool set_ = false;
};

class HangUp : public ::testing::TestWithParam<void (*)(int)> {
 protected:
  void SetUp() override { ASSERT_TRUE(handling_.Set()); }

 private:
  const HangUpHandling handling_{GetParam()};
};

TEST_P(HangUp, LeavesThroughTheNormalQuitUnlessIgnored) {
  const bool ignored = GetParam() == SIG_IGN;
  Game game;
  ASSERT_EQ(game.Start(), 0);
  RequestedScene = SceneNewGame;
  game.Frames(3);
  UpJumps = true;  // reaches the file only through the quit's save
  testing::internal::CaptureStderr();
  ASSERT_EQ(raise(SIGHUP), 0);
  EXPECT_EQ(game.Frame(), ignored);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            ignored ? "" : "quenda-vox: the terminal hung up (SIGHUP); saving and quitting\n");
  if (ignored) {
    game.Frames(3);
    EXPECT_TRUE(game.Running());
    game.CloseWindow();
    EXPECT_FALSE(game.Frame());
  }
  const std::vector<uint8_t> save = game.ReadSaveFile();
  ASSERT_EQ(save.size(), 96u);
  EXPECT_EQ(save[SaveData::upJumps], 1);
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, GetParam());
}

// A hang-up during the start-up, once the start-up has caught the signal and
// before the window is made, is kept: the game leaves at its first frame the
// same way. Ignored, it stays ignored.
TEST_P(HangUp, DuringTheStartUpIsKeptForTheFirstFrame) {
  const bool ignored = GetParam() == SIG_IGN;
  Game game;
  CatchHangUpSignal();  // as the start-up does first
  ASSERT_EQ(raise(SIGHUP), 0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(game.Start(), 0);
  EXPECT_EQ(game.Frame(), ignored);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            ignored ? "" : "quenda-vox: the terminal hung up (SIGHUP); saving and quitting\n");
  if (ignored) {
    game.CloseWindow();
    EXPECT_FALSE(game.Frame());
  }
  EXPECT_EQ(game.ReadSaveFile().size(), 96u);
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, GetParam());
}

// A run that saves nothing (a playback, or a save that had to be left as it
// was) does not say it is saving.
TEST(FrameLoop, AHangUpSaysSavingOnlyWhenSomethingIsSaved) {
  const HangUpHandling byDefault(SIG_DFL);
  ASSERT_TRUE(byDefault.Set());
  const struct {
    const char* what;
    bool holdSaves;
    bool unreadableSave;
  } cases[] = {{"saves held by a playback", true, false},
               {"a save that cannot be read", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Options options;
    options.saveFile = std::vector<uint8_t>(96, 0);
    options.withSaveFile = c.unreadableSave;
    Game game(options);
    if (c.unreadableSave) {
      std::filesystem::remove(game.SavePath());
      std::filesystem::create_directory(game.SavePath());  // not a file: never written over
    }
    HoldSaves(c.holdSaves);
    testing::internal::CaptureStderr();
    ASSERT_EQ(game.Start(), 0);
    game.Frames(2);
    const std::string startErr = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_FALSE(game.Frame());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quenda-vox: the terminal hung up (SIGHUP); quitting\n")
        << startErr;
    HoldSaves(false);
  }
}

INSTANTIATE_TEST_SUITE_P(FrameLoop, HangUp, ::testing::Values(SIG_DFL, SIG_IGN),
                         [](const auto& info) {
                           return std::string(info.param == SIG_IGN ? "Ignored" : "Default");
                         });
#endif

TEST(FrameLoop, TitleSceneResetsTheGame) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  Score = 1234;
  Lives = 7;
  Stage = 4;
  ExtraLifeCount = 3;
  PlayerHp = 0;
  PlayerX = 99;
  RequestedScene = SceneTitle;
  game.Frame();
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(Lives, 2);
  EXPECT_EQ(Stage, 1);
  EXPECT_EQ(TimeLeft, 10800);
  EXPECT_EQ(SpeedLevel, 2);
  EXPECT_EQ(ExtraLifeCount, 0);
  EXPECT_EQ(PlayerHp, 1);
  EXPECT_EQ(PlayerX, 0.0);
  EXPECT_EQ(PlayerState, -1);
  EXPECT_FALSE(FreezeFlag);
  EXPECT_FALSE(Pausable);
}

TEST(FrameLoop, ExtraLifeThresholds) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  EXPECT_EQ(ExtraLifeScores[0], 160000);
  EXPECT_EQ(ExtraLifeScores[1], 480000);
  EXPECT_EQ(ExtraLifeScores[4], 2400000);
  EXPECT_EQ(ExtraLifeScores[17], 27360000);
  EXPECT_EQ(ExtraLifeScores[18], 30400000);
  EXPECT_EQ(ExtraLifeScores[19], 30400000);
}

// Without the game's data there is nothing to show or play: the game does
// not open a black window but says what is missing in one line and gives
// the exit code of a run that cannot start. A folder with some of the data
// is the game's, half there: it runs only when what is missing is its sound.
TEST(FrameLoop, WithoutItsDataTheGameDoesNotStart) {
  // The portable data folder as the system writes it.
  const std::string dataB = kPathSeparator == '/' ? "./Data_b/" : ".\\Data_b\\";
  const struct {
    const char* what;
    bool dataFolder;                 // ./Data_b/ there at all
    std::vector<std::string> parts;  // of the data, linked into it
    int start;
    std::string said;  // the start of stderr
  } cases[] = {
      {"no data folder",
       false,
       {},
       2,
       kSharedDataBesideBin ? "quenda-vox: no data folder: none of " + dataB + ", "
                            : "quenda-vox: no data folder: neither " + dataB + " nor "},
      {"an empty data folder",
       true,
       {},
       2,
       "quenda-vox: " + dataB + " is not the game's data folder: none of graphics" +
           kPathSeparator + ", bgm" + kPathSeparator + ", se" + kPathSeparator + " and map" +
           kPathSeparator + " is in it\n"},
      {"pictures only",
       true,
       {"graphics"},
       2,
       "quenda-vox: the data folder " + dataB + " is not whole: " + dataB + "map" + kPathSeparator +
           "vexo1.txt is missing; the game cannot start\n"},
      {"no pictures",
       true,
       {"bgm", "se", "map"},
       2,
       "quenda-vox: the data folder " + dataB + " is not whole: " + dataB + "graphics" +
           kPathSeparator + "common.png is missing; the game cannot start\n"},
      {"pictures and maps",
       true,
       {"graphics", "map"},
       0,
       "quenda-vox: cannot load " + test_paths::Shown("./se/")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Options options;
    options.dataFolder = c.dataFolder;
    options.omit = {"graphics", "bgm", "se", "map"};
    std::erase_if(options.omit, [&](const std::string& part) {
      return std::find(c.parts.begin(), c.parts.end(), part) != c.parts.end();
    });
    Game game(options);
    testing::internal::CaptureStderr();
    EXPECT_EQ(game.Start(), c.start);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, c.said.size()), c.said) << err;
    if (c.start != 0) {
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_FALSE(game.Running());
    } else {
      EXPECT_EQ(game.Frames(5), 5);
    }
  }
}

}  // namespace
