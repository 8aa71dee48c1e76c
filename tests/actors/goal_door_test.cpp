// The goal door: its fall, braking and opening, the hover and the drift, the
// chase, the touch that only counts while it is open, and the goal protocol
// with the player (GoalProgress 1, 2, 3). Doors are made directly into a
// running game and updated by the test.
#include "actors/goal_door.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/actor_state.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "tests/actors/drawn_cell.h"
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
  // Plays of a sound effect since the sound log was last cleared.
  static int Plays(int slot) {
    const std::string prefix = "play " + std::to_string(SeHandle[slot]) + " ";
    int n = 0;
    for (const std::string& line : inspect::SoundLog())
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  static bool InDrawList(const VexoGoalDoorTask& door) {
    for (int e = 0; e < DrawCount[18]; ++e)
      if (DrawList[18][e] == &door) return true;
    return false;
  }
  // A door that has come to rest at its hover line (65 updates).
  static VexoGoalDoorTask& HoveringDoor() {
    auto& door = *new VexoGoalDoorTask();
    while (door.state != DoorHovering) door.Update();
    return door;
  }
  harness::Game game;
};

TEST_F(GoalDoor, MadeClosedAboveTheViewWithItsDoorwayBox) {
  auto& door = *new VexoGoalDoorTask();
  EXPECT_EQ(door.graph, CommonSheet);
  EXPECT_EQ(door.srcX, 0);
  EXPECT_EQ(door.srcY, 288);
  EXPECT_EQ(door.width, 96);
  EXPECT_EQ(door.height, 128);
  EXPECT_EQ(door.vy, 8.0);
  EXPECT_EQ(door.hitShape, ShapeNone);
  EXPECT_EQ(door.hitX, 40);
  EXPECT_EQ(door.hitY, 8);
  EXPECT_EQ(door.hitW, 40);
  EXPECT_EQ(door.hitH, 80);
  EXPECT_EQ(door.drawLayer, 18);
  ASSERT_GT(TaskCount[GroupItem], 0);
  EXPECT_EQ(TaskList[GroupItem][TaskCount[GroupItem] - 1], &door);
}

TEST_F(GoalDoor, SoundsOnceAsItFallsAndOnceWhenTouched) {
  inspect::ClearSoundLog();
  auto& door = *new VexoGoalDoorTask();
  door.Update();
  EXPECT_EQ(Plays(SeDoor), 0);
  door.Update();  // its second update
  EXPECT_EQ(Plays(SeDoor), 1);
  for (int u = 0; u < 60; ++u) door.Update();
  EXPECT_EQ(Plays(SeDoor), 1);
  EXPECT_TRUE(InDrawList(door));
  EXPECT_EQ(Plays(SeGoal), 0);
  door.hits[0].type = HitTaken;
  door.Update();
  EXPECT_EQ(Plays(SeGoal), 1);
  for (int u = 0; u < 10; ++u) door.Update();
  EXPECT_EQ(Plays(SeGoal), 1);
  EXPECT_EQ(Plays(SeDoor), 1);
}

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
  double low = 1e9, high = -1e9, fastest = 0;
  for (int u = 6; u < 180; ++u) {
    door.Update();
    low = std::min(low, door.y);
    if (u > 60) high = std::max(high, door.y);
    fastest = std::max(fastest, std::abs(door.vy));
  }
  EXPECT_DOUBLE_EQ(fastest, 2.0);  // the bob's top speed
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
  EXPECT_EQ(cells, "384 384 384 288 288 288 288 192 192 192 192 96 96 96 96 0 0 ");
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

namespace {

// The door in its chase: each update adds chaseSpeed times the unit vector
// from the doorway's centre to the player's centre ((0, chaseSpeed) when
// they meet), the chase speed growing by 0.005 an update.
TEST_F(GoalDoor, ChasesTowardsThePlayersCentreFrom180UpdatesAtRest) {
  struct Case {
    const char* name;
    double dx, dy;  // the player's centre from the doorway's centre
  };
  for (const Case& c : {Case{"right and below", 300, 100}, Case{"left and above", -200, -150},
                        Case{"on the doorway", 0, 0}}) {
    SCOPED_TRACE(c.name);
    DeleteAllTasks();
    auto& door = HoveringDoor();
    for (int u = 1; u < 180; ++u) door.Update();
    EXPECT_FALSE(door.chasing);
    for (int n = 1; n <= 3; ++n) {
      PlayerX = door.x + 60 + c.dx - 24;
      PlayerY = door.y + 48 + c.dy - 24;
      const double ox = door.x + 60, oy = door.y + 48;
      const double px = PlayerX + 24 - ox, py = PlayerY + 24 - oy;
      const double d = std::hypot(px, py);
      const double vx = door.vx, vy = door.vy;
      door.Update();  // the first of them is the 180th update at rest
      EXPECT_TRUE(door.chasing);
      EXPECT_NEAR(door.chaseSpeed, 0.005 * n, 1e-12);
      const double ax = d == 0 ? 0 : 0.005 * n * px / d;
      const double ay = d == 0 ? 0.005 * n : 0.005 * n * py / d;
      EXPECT_NEAR(door.vx, vx + ax, 1e-12) << n;
      EXPECT_NEAR(door.vy, vy + ay, 1e-12) << n;
      EXPECT_NEAR(door.x, ox - 60 + door.vx, 1e-9) << n;
    }
  }
}

// Before the chase the door drifts after a player whose left edge is more
// than 48 pixels left of its own, and otherwise slows sideways by 5% an
// update, stopping below 0.2.
TEST_F(GoalDoor, DriftsOrSlowsSideways) {
  struct Case {
    double playerFromDoor;  // the player's left edge from the door's
    double vx;              // before the update
    double vxAfter;
  };
  for (const Case& c : {Case{-49, 0, -0.2}, Case{-48, 0, 0}, Case{-47, 0, 0}, Case{-100, -3.9, -4},
                        Case{-100, -1, -1.2}, Case{0, 1, 0.95}, Case{0, 0.3, 0.285},
                        Case{0, -0.3, -0.285}, Case{0, 0.1, 0}, Case{0, -0.1, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.playerFromDoor << " " << c.vx);
    DeleteAllTasks();
    auto& door = HoveringDoor();
    const double x = door.x;
    PlayerX = x + c.playerFromDoor;
    door.vx = c.vx;
    door.Update();
    EXPECT_NEAR(door.vx, c.vxAfter, 1e-12);
    EXPECT_NEAR(door.x, x + c.vxAfter, 1e-9);
  }
}

TEST_F(GoalDoor, DriftStopsAtMapX32) {
  CameraX = 40;
  auto& door = HoveringDoor();
  ASSERT_EQ(door.x, 40);
  PlayerX = -500;
  door.Update();  // 40 - 0.2
  EXPECT_NEAR(door.x, 39.8, 1e-9);
  for (int u = 0; u < 20; ++u) {
    door.Update();
    ASSERT_GE(door.x, 32.0) << u;
  }
  EXPECT_EQ(door.x, 32.0);
  EXPECT_EQ(door.vx, 0.0);
}

TEST_F(GoalDoor, StandsStillOnceTouched) {
  auto& door = HoveringDoor();
  door.hits[0].type = HitTaken;
  door.Update();
  ASSERT_EQ(door.state, DoorEntered);
  const double x = door.x, y = door.y;
  PlayerX = x - 300;  // a player far to its left draws no drift now
  for (int u = 0; u < 200; ++u) door.Update();
  EXPECT_EQ(door.x, x);
  EXPECT_EQ(door.y, y);
  EXPECT_FALSE(door.chasing);
}

TEST_F(GoalDoor, DrawnAtItsCornerAsTheSheetHasTheCell) {
  auto& door = *new VexoGoalDoorTask();
  for (int u = 0; u < 50; ++u) door.Update();
  ASSERT_EQ(door.srcX, 384);
  door.x = 1100.7;  // 100 pixels into the view, truncated
  door.y = 100.4;   // 70 pixels down
  CameraY = 30;
  drawn_cell::DrawAlone(door);
  const drawn_cell::Result r = drawn_cell::Compare(100, 70, 384, 288, 96, 128);
  EXPECT_EQ(r.wrong, 0);
  EXPECT_GT(r.opaque, 2000);
  EXPECT_GT(r.clear, 1000);
  inspect::SavePng(harness::OutputDir() + "/goal_door_wide_open.png", inspect::BackBufferPixels());
}

}  // namespace
