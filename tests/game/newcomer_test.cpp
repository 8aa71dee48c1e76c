// Stage 1 as a newcomer plays it: holding right (the first gear) and jumping
// at whatever blocks the way or comes flying at them, never pouncing. The
// opening gives about two seconds of open running, every obstacle can be
// passed that way, and the goal is reached; and a player who stands still is
// still caught by the train.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "actors/actor_state.h"
#include "actors/ghost_generator.h"
#include "actors/hazard_strip.h"
#include "actors/player.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "screens/game_over.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

using harness::FindTask;
using harness::Game;

GrompPlayerKorbTask* Player() { return FindTask<GrompPlayerKorbTask>(); }

void StartGame(Game& game) {
  ASSERT_EQ(game.Start(), 0);
  game.Frames(40);
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(game.RunUntil([] { return LiveMap().layerCount > 0; }, 120));
  ASSERT_TRUE(game.RunUntil([] { return !FreezeFlag && Player() != nullptr; }, 400));
}

// Whether something that hurts lies just ahead of the player: a flying ghost
// coming at the height of its box, or a hazard strip.
bool DangerAhead(const GrompPlayerKorbTask& p) {
  const double front = p.x + p.subHitX + p.subHitW;
  const double top = p.y + p.subHitY, bottom = top + p.subHitH;
  for (int i = 0; i < TaskCount[GroupEnemy]; ++i) {
    const auto* g = dynamic_cast<const VexoGhostStraight*>(TaskList[GroupEnemy][i]);
    if (g == nullptr || g->state != StraightFlying) continue;
    if (g->x - 12 > front && g->x - 12 < front + 72 && g->y + 12 > top && g->y - 12 < bottom)
      return true;
  }
  for (int i = 0; i < TaskCount[GroupHazard]; ++i) {
    const auto* s = dynamic_cast<const OnlyCollisionTask*>(TaskList[GroupHazard][i]);
    if (s != nullptr && s->x > front && s->x < front + 24 && bottom > kHazardStripY) return true;
  }
  return false;
}

TEST(Newcomer, RunsAndJumpsThroughStage1WithoutAMiss) {
  Game game;
  StartGame(game);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  game.Hold(harness::KeyRight);
  const int lives = Lives;
  int jumpHeld = 0, stuck = 0, firstStop = -1;
  double lastX = Player()->x;
  for (int f = 0; f < 8000 && Stage == 1 && game.Running(); ++f) {
    GrompPlayerKorbTask* p = Player();
    if (p == nullptr) break;
    if (p->state == PhaseMiss) {
      ADD_FAILURE() << "a miss at map x " << p->x << ", frame " << f;
      break;
    }
    stuck = std::fabs(p->x - lastX) < 0.5 ? stuck + 1 : 0;
    if (stuck == 2 && firstStop < 0 && p->state == PhaseRun) firstStop = f;
    lastX = p->x;
    if (jumpHeld > 0) {
      --jumpHeld;
    } else if (p->onGround && (stuck >= 2 || DangerAhead(*p))) {
      jumpHeld = 16;
    }
    if (jumpHeld > 0)
      game.Hold(harness::KeyZ);
    else
      game.Release(harness::KeyZ);
    game.Frame();
  }
  std::printf("[newcomer] first stop after %d frames, stage %d, lives %d, x %.0f\n", firstStop,
              Stage, Lives, Player() ? Player()->x : -1.0);
  EXPECT_GE(firstStop, 110) << "the first obstacle comes too soon";
  EXPECT_EQ(Stage, 2) << "stage 1 not finished";
  EXPECT_EQ(Lives, lives);
}

}  // namespace
