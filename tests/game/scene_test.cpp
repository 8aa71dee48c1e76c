// The chunks each stage is built from, and what a scene change keeps.
#include "game/scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "map/map_info.h"
#include "map/map_query.h"
#include "platform/probe.h"
#include "screens/title.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/shown_path.h"

namespace {

std::vector<int> Chunks(int request, int stage, int mode) {
  int out[10] = {-7, -7, -7, -7, -7, -7, -7, -7, -7, -7};
  ChooseChunks(request, stage, mode, out);
  for (int k = 5; k < 10; ++k) EXPECT_EQ(out[k], -7) << "written past the five chunks";
  return std::vector<int>(out, out + 5);
}

TEST(SceneChunks, NormalModeStages) {
  // Stages 5 to 8 are drawn after SeedRandom(stage + 3); the expected values
  // come from an independent implementation of the generator. Stage 8's
  // fourth draw equals the third and is drawn again; stage 9's second draw
  // (6) equals the first and is drawn again (5).
  struct Case {
    int request, stage;
    std::vector<int> chunks;
  } cases[] = {
      {SceneNewGame, 1, {3, 30, 0, 0, 0}},   {SceneNextStage, 2, {4, 7, 30, 0, 0}},
      {SceneNextStage, 3, {2, 8, 6, 30, 0}}, {SceneNextStage, 4, {3, 5, 4, 2, 30}},
      {SceneNextStage, 5, {2, 8, 3, 7, 30}}, {SceneNextStage, 6, {6, 3, 8, 6, 30}},
      {SceneNextStage, 7, {8, 3, 4, 7, 30}}, {SceneNextStage, 8, {2, 5, 3, 7, 30}},
      {SceneNextStage, 9, {6, 5, 4, 7, 30}},
  };
  for (const Case& c : cases) EXPECT_EQ(Chunks(c.request, c.stage, 0), c.chunks) << c.stage;
  // The same stage always looks the same.
  EXPECT_EQ(Chunks(SceneNextStage, 6, 0), Chunks(SceneNextStage, 6, 0));
}

TEST(SceneChunks, RandomModeCountsAndRedraws) {
  inspect::UseHeadless(true);
  inspect::SetClockStep(0);
  // The random mode seeds with the millisecond clock: make it read 2000,
  // whose draws are 3, 6, 3, 3, 6 before the redraw turns the fourth into 2.
  inspect::SetClockTo(2000 * 1000);
  struct Case {
    int request, stage;
    std::vector<int> chunks;
  } cases[] = {
      {SceneNewGame, 1, {3, 30, 0, 0, 0}},   {SceneNextStage, 2, {3, 6, 30, 0, 0}},
      {SceneNextStage, 3, {3, 6, 3, 30, 0}}, {SceneNextStage, 4, {3, 6, 3, 2, 30}},
      {SceneNextStage, 5, {3, 6, 3, 2, 30}}, {SceneNextStage, 7, {3, 6, 3, 2, 30}},
      {SceneNextStage, 9, {3, 6, 3, 2, 30}},
  };
  for (const Case& c : cases) EXPECT_EQ(Chunks(c.request, c.stage, 1), c.chunks) << c.stage;
  inspect::SetClockStep(1);
}

TEST(SceneChange, NextStageKeepsTheGameNewGameResetsIt) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frame();
  RequestedScene = SceneNewGame;
  game.Frame();
  EXPECT_EQ(LiveMap().segments[1], 3);
  EXPECT_EQ(LiveMap().segments[2], 30);
  EXPECT_TRUE(FreezeFlag);  // until the ready prompt's GO
  EXPECT_FALSE(Pausable);
  EXPECT_FALSE(TimerRunning);

  Score = 123450;
  Lives = 4;
  TimeLeft = 5000;
  SpeedLevel = 5;
  Misses = 1;
  NewRecordFlag = true;
  ExtraLifeCount = 2;
  Stage = 2;
  // What every scene starts without, whatever the stage before left.
  PowerMode = true;
  MissPending = true;
  PauseResumeRequest = true;
  TimerRunning = false;
  Paused = true;  // left through the pause menu
  RequestedScene = SceneNextStage;
  game.Frame();
  EXPECT_FALSE(PowerMode);
  EXPECT_FALSE(MissPending);
  EXPECT_FALSE(PauseResumeRequest);
  EXPECT_TRUE(TimerRunning);
  EXPECT_FALSE(Paused);
  EXPECT_EQ(MapPixelWidth, LiveMap().widthTiles * 16);
  EXPECT_EQ(MapPixelHeight, LiveMap().heightTiles * 16);
  EXPECT_EQ(Score, 123450);
  EXPECT_EQ(Lives, 4);
  EXPECT_EQ(TimeLeft, 5000);
  EXPECT_EQ(SpeedLevel, 5);
  EXPECT_EQ(Misses, 1);
  EXPECT_TRUE(NewRecordFlag);
  EXPECT_EQ(ExtraLifeCount, 2);  // thresholds already paid stay paid
  EXPECT_EQ(Stage, 2);
  EXPECT_FALSE(FreezeFlag);
  EXPECT_TRUE(Pausable);
  EXPECT_EQ(LiveMap().segments[1], 4);

  RequestedScene = SceneNewGame;
  game.Frame();
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(Lives, 2);
  EXPECT_EQ(TimeLeft, 10800);
  EXPECT_EQ(Stage, 1);
  EXPECT_EQ(ExtraLifeCount, 2);  // only the title resets the paid count
}

// A stage without its map list would have no ground: the game says so and
// goes back to the title, where it goes on as usual. (Without the list the
// program does not start: here it goes while the game runs.)
TEST(SceneChange, MissingMapListGoesBackToTheTitle) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  std::filesystem::remove(game.DataDir() + "/map/vexo1.txt");
  // What the game before had reached.
  Score = 5000;
  Lives = 4;
  ExtraLifeCount = 3;
  RequestedScene = SceneNextStage;
  testing::internal::CaptureStderr();
  game.Frame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "quenda-vox: cannot load " + test_paths::Shown("./map/vexo1.txt") +
                     " (cannot be opened); the stage uses an empty map\n"
                     "quenda-vox: stage 1 cannot be built: " +
                     test_paths::Shown("./map/vexo1.txt") +
                     " did not load, so the stage would have no ground; back to the title\n");
  EXPECT_NE(harness::FindTask<VexoTitleScreenTask>(), nullptr);
  EXPECT_EQ(LiveMap().layerCount, 0);  // the title holds no map
  EXPECT_EQ(RequestedScene, SceneStay);
  // The game ends there: the next one pays extra lives from the first
  // threshold, and no score stays behind to come back as the hi-score after
  // the records page erased it.
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(Lives, 2);
  EXPECT_EQ(ExtraLifeCount, 0);
  EXPECT_EQ(game.Frames(120), 120);
}

}  // namespace
