// The goal door: its fall, braking and opening, the hover and the drift, the
// chase, the touch that only counts while it is open, and the goal protocol
// with the player (GoalProgress 1, 2, 3). Doors are made directly into a
// running game and updated by the test.
#include "actors/goal_door.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/actor_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

class GoalDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);
    CameraX = 1000;
    CameraY = 0;
    Pausable = true;
    // The player far to the door's right, so the door only slows sideways.
    PlayerX = 5000;
    PlayerY = 100;
    PlayerWidth = PlayerHeight = 48;
    PlayerHp = 1;
  }
  harness::Game game;
};

TEST_F(GoalDoor, FallsBrakesOpensAndComesToRest) {
  auto& door = *new VexoGoalDoorTask();
  EXPECT_EQ(door.x, 1000);
  EXPECT_EQ(door.y, -112);
  EXPECT_EQ(GoalProgress, GoalNone);
  int openedAt = 0, boxAt = 0, wideAt = 0, restAt = 0, cell96At = 0;
  for (int u = 1; u <= 70; ++u) {
    door.Update();
    if (u <= 20) {
      ASSERT_EQ(door.y, -112 + 8 * u) << u;
    }
    if (!openedAt && door.open) openedAt = u;
    if (!cell96At && door.srcX == 96) cell96At = u;
    if (!boxAt && door.hitShape == ShapeBox) {
      boxAt = u;
      EXPECT_EQ(door.srcX, 192);
    }
    if (!wideAt && door.srcX == 384) wideAt = u;
    if (!restAt && door.state == DoorHovering) restAt = u;
  }
  EXPECT_EQ(openedAt, 32);
  EXPECT_EQ(cell96At, 33);
  EXPECT_EQ(boxAt, 37);
  EXPECT_EQ(wideAt, 45);
  EXPECT_EQ(restAt, 65);
  EXPECT_EQ(door.hoverY, 89);
  EXPECT_EQ(door.x, 1000);  // the player to the right: no drift
  // It rises to about 69.653 and swings between that and 109.653 until it
  // starts chasing, 180 updates after coming to rest.
  double low = 1e9, high = -1e9;
  for (int u = 6; u < 180; ++u) {
    door.Update();
    low = std::min(low, door.y);
    if (u > 60) high = std::max(high, door.y);
  }
  EXPECT_FALSE(door.chasing);
  EXPECT_NEAR(low, 69.653, 0.01);
  EXPECT_NEAR(high, 109.653, 0.01);
}

TEST_F(GoalDoor, MadeNearTheMapsLeftEndStandsAtX32) {
  CameraX = 10;
  auto& door = *new VexoGoalDoorTask();
  EXPECT_EQ(door.x, 32);
}

TEST_F(GoalDoor, ATouchCountsOnlyInTheOpenCellsAndWithTheLivingPlayer) {
  auto& door = *new VexoGoalDoorTask();
  for (int u = 1; u <= 37; ++u) {
    door.hits[0].type = HitTaken;  // as if touched; the box is off until then
    if (door.hitShape == ShapeNone) door.hits[0].type = HitNone;
    door.Update();
  }
  EXPECT_EQ(door.state, DoorFalling);
  ASSERT_EQ(door.hitShape, ShapeBox);
  PlayerHp = 0;
  door.hits[0].type = HitTaken;
  door.Update();
  EXPECT_EQ(door.state, DoorFalling);  // ignored during a miss
  EXPECT_EQ(door.hits[0].type, HitNone);
  PlayerHp = 1;
  door.hits[0].type = HitTaken;
  door.Update();
  EXPECT_EQ(door.state, DoorEntered);
  EXPECT_EQ(GoalProgress, GoalTouched);
  EXPECT_FALSE(Pausable);
  EXPECT_EQ(GoalPoint[0], static_cast<int>(door.x) + 60);
  EXPECT_EQ(GoalPoint[1], static_cast<int>(std::trunc(door.y)) + 48);
  // Wide open until the player is inside, then four steps shut, then closed.
  for (int u = 0; u < 40; ++u) door.Update();
  EXPECT_EQ(door.srcX, 384);
  GoalProgress = GoalInside;
  std::string cells;
  for (int u = 0; u < 24 && GoalProgress != GoalClosed; ++u) {
    door.Update();
    cells += std::to_string(door.srcX) + " ";
  }
  EXPECT_EQ(GoalProgress, GoalClosed);
  EXPECT_EQ(door.srcX, 0);
  EXPECT_EQ(door.hitShape, ShapeNone);
  door.dead = true;
  SweepDeadTasks();  // as the teardown deletes it: the goal is forgotten
  EXPECT_EQ(GoalProgress, GoalNone);
  EXPECT_EQ(GoalPoint[0], 0);
}

TEST_F(GoalDoor, DriftsAfterAPlayerToItsLeftThenChases) {
  auto& door = *new VexoGoalDoorTask();
  while (door.state != DoorHovering) door.Update();
  PlayerX = 900;  // the player's left edge well left of the door
  double fastest = 0;
  for (int u = 0; u < 60; ++u) {
    door.Update();
    fastest = std::min(fastest, door.vx);
  }
  EXPECT_EQ(fastest, -4.0);
  // Chasing from the 180th hovering update: never faster than 10.
  for (int u = 0; u < 2000; ++u) {
    door.Update();
    ASSERT_LE(std::hypot(door.vx, door.vy), 10.0 + 1e-9) << u;
  }
  EXPECT_TRUE(door.chasing);
  EXPECT_EQ(door.chaseSpeed, 8.0);
}

}  // namespace
