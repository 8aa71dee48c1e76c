// Whole games through the real frame loop: a stage played from READY through
// pounces and the power ball into the goal door and on into stage 2; a game
// that loses every life to GAME OVER and goes back to the title; and thirty
// stages' worth of next-stage builds in the random mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "actors/actor_state.h"
#include "actors/goal_door.h"
#include "actors/player.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "screens/game_over.h"
#include "screens/title.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

using harness::FindTask;
using harness::Game;

bool OnTitle() { return FindTask<VexoTitleScreenTask>() != nullptr && LiveMap().layerCount == 0; }

GrompPlayerKorbTask* Player() { return FindTask<GrompPlayerKorbTask>(); }

// From the title through START GAME, READY and GO.
void StartGame(Game& game) {
  ASSERT_EQ(game.Start(), 0);
  game.Frames(40);  // the title fades in first
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(game.RunUntil([] { return LiveMap().layerCount > 0; }, 120));
  ASSERT_TRUE(game.RunUntil([] { return !FreezeFlag && Player() != nullptr; }, 400));
}

// A player who runs right, jumps at walls and gaps, pounces at whatever the
// beam shows, and is kept from harm by the test (the ghosts and hazards of a
// real stage would end this run long before the goal otherwise).
TEST(WholeGame, Stage1FromReadyToTheGoalAndIntoStage2) {
  Game game;
  StartGame(game);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const int32_t startTime = TimeLeft;
  game.Hold(harness::KeyRight);
  int f = 0, pounces = 0, jumpHeld = 0;
  double lastX = 0;
  int stuck = 0;
  bool sawPowerMode = false, sawDoor = false;
  for (; f < 12000 && Stage == 1; ++f) {
    GrompPlayerKorbTask* p = Player();
    if (p != nullptr) {
      if (p->state != PhaseMiss && p->state != PhaseGoal) p->invincibleFrames = 2;
      stuck = std::fabs(p->x - lastX) < 0.5 ? stuck + 1 : 0;
      lastX = p->x;
      if (jumpHeld > 0) {
        --jumpHeld;
      } else if (p->onGround && (stuck > 6 || f % 45 == 0)) {
        jumpHeld = 14;
      }
      if (jumpHeld > 0) {
        game.Hold(harness::KeyZ);
      } else {
        game.Release(harness::KeyZ);
      }
      // Pounce at a shown target every few frames.
      const bool action = p->showBeam && f % 6 == 0;
      if (action) {
        game.Hold(harness::KeyX);
        ++pounces;
      } else {
        game.Release(harness::KeyX);
      }
      // In power mode, once the door is in, walk back to it.
      if (PowerMode) {
        sawPowerMode = true;
        if (auto* door = FindTask<VexoGoalDoorTask>()) {
          sawDoor = true;
          const bool doorLeft = door->x + 60 < p->x + 24;
          game.Release(doorLeft ? harness::KeyRight : harness::KeyLeft);
          game.Hold(doorLeft ? harness::KeyLeft : harness::KeyRight);
        }
      }
    }
    if (!game.Frame()) break;
    if (f == 600) game.SaveScreen("whole_stage1_running");
  }
  game.ReleaseAll();
  EXPECT_TRUE(sawPowerMode);
  EXPECT_TRUE(sawDoor);
  EXPECT_GT(pounces, 0);
  ASSERT_EQ(Stage, 2) << "stage 1 not finished after " << f << " frames";
  std::printf("[whole game] stage 1 in %d frames, %d pounce presses, score %d, lives %d\n", f,
              pounces, Score, Lives);
  EXPECT_GE(Score, 10000);  // the goal bonus at least
  EXPECT_EQ(Lives, 2);
  EXPECT_LT(TimeLeft, startTime);  // the timer ran on through the stage
  // Stage 2 runs at once, without READY, the player back at the start.
  game.Frames(5);
  EXPECT_FALSE(FreezeFlag);
  EXPECT_TRUE(Pausable);
  ASSERT_NE(Player(), nullptr);
  EXPECT_EQ(GoalProgress, GoalNone);
  EXPECT_FALSE(PowerMode);
  game.SaveScreen("whole_stage2_start");
}

TEST(WholeGame, IdlePlayerLosesEveryLifeAndTheTitleComesBack) {
  Game game;
  StartGame(game);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // Standing still at the start: the train comes and takes every life.
  ASSERT_TRUE(game.RunUntil([] { return FindTask<VexoGameOverScreenTask>() != nullptr; }, 20000))
      << "lives " << Lives;
  EXPECT_EQ(Lives, -1);
  EXPECT_EQ(Misses, 3);
  game.Frames(60);
  game.SaveScreen("whole_game_over");
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(game.RunUntil(OnTitle, 200));
  EXPECT_FALSE(FreezeFlag);
}

TEST(WholeGame, ThirtyNextStagesInTheRandomMode) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  RandomMode = 1;
  RequestedScene = SceneNewGame;
  game.Frame();
  for (int stage = 2; stage <= 31; ++stage) {
    Stage = stage;
    RequestedScene = SceneNextStage;
    ASSERT_TRUE(game.Frame());
    game.Hold(harness::KeyRight);
    game.Frames(90);
    ASSERT_NE(Player(), nullptr) << stage;
    EXPECT_GT(MapPixelWidth, 512) << stage;
  }
  game.ReleaseAll();
}

}  // namespace
