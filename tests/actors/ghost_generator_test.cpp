// Ghost generators and flying ghosts: the shuffled height lists and the
// random numbers they draw, the launch rhythm within the span (and none in
// power mode), the limit of three, the one-way platform and its movement, the
// stand test, and the turn into a joining car of the train.
#include "actors/ghost_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "actors/actor_state.h"
#include "actors/chaser_ghost.h"
#include "actors/player.h"
#include "map/solid_rects.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "tests/actors/drawn_cell.h"
#include "tests/support/harness.h"

namespace {

std::vector<VexoGhostStraight*> Flying() {
  std::vector<VexoGhostStraight*> out;
  for (int i = 0; i < TaskCount[GroupEnemy]; ++i)
    if (auto* g = dynamic_cast<VexoGhostStraight*>(TaskList[GroupEnemy][i]))
      if (!g->dead) out.push_back(g);
  return out;
}

class Ghosts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);
    CameraX = 1000;
    CameraY = 0;
    PowerMode = false;
    // The player's centre at x 1200, standing well below flying heights.
    PlayerX = 1176;
    PlayerY = 200;
    PlayerWidth = PlayerHeight = 48;
    PlayerSubHitX = 10;
    PlayerSubHitY = 8;
    PlayerSubHitW = 28;
    PlayerSubHitH = 40;
    PlayerState = PhaseRun;
    PlayerVy = 0;
    PlayerHp = 1;
  }
  harness::Game game;
};

TEST_F(Ghosts, HeightListsAndTheRandomNumbersTheyDraw) {
  struct Case {
    int type;
    std::vector<int32_t> heights;
    int draws;
  };
  const Case cases[] = {{0, {32, 64, 96, 128, 160, 204}, 5},
                        {1, {204, 204, 204, 160, 160, 160, 128}, 6},
                        {2, {32, 32, 128, 128, 160, 204}, 5},
                        {3, {204, 204, 204, 160, 160, 160}, 6},
                        {4, {}, 0}};
  for (const Case& c : cases) {
    for (uint32_t seed : {3u, 4u, 7u, 12345u}) {
      SCOPED_TRACE("type " + std::to_string(c.type) + " seed " + std::to_string(seed));
      SeedRandom(seed);
      auto& g = *new VexoGhostGenerateTask(0, 100, c.type, 1.5);
      const int next = RandomInt(1000000);
      SeedRandom(seed);
      for (int i = 0; i < c.draws; ++i) RandomInt(6);
      EXPECT_EQ(next, RandomInt(1000000));  // exactly that many numbers drawn
      // The type's list in the order the shuffle leaves it: types 1 and 3
      // first swap the seventh place with one of the first seven, then every
      // type swaps place i (5 down to 1) with one of places 0 to i.
      std::vector<int32_t> want = c.heights;
      want.resize(7, -1200);
      SeedRandom(seed);
      if (c.type == 1 || c.type == 3) std::swap(want[6], want[RandomInt(6)]);
      if (c.type <= 3)
        for (int i = 5; i >= 1; --i) std::swap(want[i], want[RandomInt(i)]);
      EXPECT_EQ(std::vector<int32_t>(g.heights, g.heights + 7), want);
      EXPECT_EQ(g.heights[7], -1200);
    }
  }
}

TEST_F(Ghosts, LaunchesEvery140FramesWithinTheSpan) {
  SeedRandom(4);
  auto& g = *new VexoGhostGenerateTask(1100, 1300, 0, 1.5);
  std::vector<int> launches;
  for (int u = 0; u < 430; ++u) {
    if (u == 150) PlayerX = 2000;  // out of the span: 280 is missed
    if (u == 300) PlayerX = 1176;  // back: the next launch waits for 420
    const int before = GhostCount;
    g.Update();
    if (GhostCount > before) launches.push_back(u);
  }
  EXPECT_EQ(launches, (std::vector<int>{0, 140, 420}));
  const std::vector<VexoGhostStraight*> ghosts = Flying();
  ASSERT_EQ(ghosts.size(), 3u);
  EXPECT_EQ(ghosts[0]->x, CameraX + 544);
  EXPECT_EQ(ghosts[0]->y, g.heights[0]);
  EXPECT_EQ(ghosts[1]->y, g.heights[1]);
  EXPECT_EQ(ghosts[2]->y, g.heights[2]);  // a missed launch does not use up a height
  EXPECT_EQ(ghosts[0]->vx, -1.5);
  EXPECT_TRUE(ghosts[0]->flip);
  PowerMode = true;
  for (int u = 0; u < 300; ++u) g.Update();
  EXPECT_EQ(GhostCount, 3);  // nothing in power mode
}

// In power mode a generator launches nothing, with no ghost in the air and
// the player inside its span or not, and its list stays where it was.
TEST_F(Ghosts, PowerModeLaunchesNothingFromTheStart) {
  for (const double playerX : {1176.0, 2000.0}) {
    SCOPED_TRACE(playerX);
    PlayerX = playerX;
    PowerMode = true;
    SeedRandom(4);
    auto& g = *new VexoGhostGenerateTask(1100, 1300, 0, 1.5);
    for (int u = 0; u < 700; ++u) {
      g.Update();
      ASSERT_EQ(GhostCount, 0) << u;
    }
    EXPECT_TRUE(Flying().empty());
    EXPECT_EQ(g.nextHeight, 0);
    g.dead = true;
    SweepDeadTasks();
  }
}

TEST_F(Ghosts, AtMostThreeFlyAtATime) {
  SeedRandom(4);
  auto& g = *new VexoGhostGenerateTask(1100, 1300, 2, 1.5);
  g.period = 1;
  for (int u = 0; u < 4; ++u) g.Update();
  EXPECT_EQ(GhostCount, 4);
  EXPECT_EQ(Flying().size(), 3u);  // the fourth is gone at once
  EXPECT_EQ(g.nextHeight, 4);      // yet the list moved past its height
  g.period = 140;
  game.Frame();  // the sweep deletes it and gives its count back
  EXPECT_EQ(GhostCount, 3);
}

TEST_F(Ghosts, PlatformFollowsTheGhostAndIsOneWay) {
  auto& ghost = *new VexoGhostStraight(1300, 120, 1.5);
  ASSERT_GT(ghost.platform, 0);
  const SolidRect& r = SolidRects[ghost.platform];
  EXPECT_EQ(r.left, 1284);
  EXPECT_EQ(r.top, 108);
  EXPECT_EQ(r.right, 1316);
  EXPECT_EQ(r.bottom, 124);
  // The player below it: parked where no point is.
  ghost.Update();
  EXPECT_EQ(r.left, -2000);
  EXPECT_EQ(FindSolidRect(1290, 112), -1);
  // The player above it: back at the ghost, moving with it by what the ghost
  // moved since its last update, not from the parked place.
  PlayerY = 40;
  ghost.Update();
  EXPECT_EQ(r.left, static_cast<int>(std::trunc(ghost.x - 16)));
  EXPECT_GE(r.vx, -2.0);
  EXPECT_LE(r.vx, -1.0);
  EXPECT_EQ(r.vy, 0.0);
  ghost.Update();
  EXPECT_GE(r.vx, -2.0);
  EXPECT_LE(r.vx, -1.0);
  // The hit circle sits 6 lower while the player's second box is below the centre.
  EXPECT_EQ(ghost.hitY, 0);
  PlayerY = 200;
  ghost.Update();
  EXPECT_EQ(ghost.hitY, 6);
}

TEST_F(Ghosts, StoodOnItTurnsIntoAJoiningCar) {
  auto& ghost = *new VexoGhostStraight(1300, 120, 1.5);
  ghost.Update();
  const int top = static_cast<int>(std::trunc(ghost.y - 12));
  // Feet (the second box's bottom) 2 pixels into the platform, coming down.
  PlayerX = ghost.x - 24;
  PlayerY = top + 2 - 48;
  PlayerVy = 1.0;
  PlayerState = PhaseRun;
  const int cars = TrainLength;
  ghost.Update();
  ASSERT_EQ(ghost.state, StraightTurning);
  EXPECT_EQ(ghost.hitShape, ShapeNone);
  EXPECT_EQ(ghost.vx, 0.0);
  for (int u = 1; u <= 70; ++u) ghost.Update();
  EXPECT_FALSE(ghost.dead);
  ghost.Update();  // the 71st turning update
  EXPECT_TRUE(ghost.dead);
  EXPECT_EQ(TrainLength, cars + 1);
  auto* car = harness::FindTask<VexoChaserGhostTask>();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->state, ChaserJoining);
  EXPECT_EQ(car->x, static_cast<int>(ghost.x));
}

TEST_F(Ghosts, TheStandTestTable) {
  struct Case {
    const char* name;
    double feet;  // the second box's bottom relative to the platform's top
    double vy;
    int32_t state;
    bool stands;
  };
  for (const Case& c :
       {Case{"on it", 0, 0, PhaseRun, true}, Case{"2 in", 2, 0.5, PhaseRun, true},
        Case{"3 in", 3, 0.5, PhaseRun, false}, Case{"4 above", -4, 0.5, PhaseRun, true},
        Case{"5 above", -5, 0.5, PhaseRun, false}, Case{"rising", 0, -1.8, PhaseRun, false},
        Case{"rising at 0.2", 0, -0.2, PhaseRun, false},
        Case{"rising at 0.19", 0, -0.19, PhaseRun, true},
        Case{"rising at 0.3", 0, -0.3, PhaseRun, false}, Case{"pouncing", 0, 0, PhasePounce, true},
        Case{"in a miss", 0, 0, PhaseMiss, false}}) {
    SCOPED_TRACE(c.name);
    auto& ghost = *new VexoGhostStraight(1300, 120, 1.5);
    const double top = std::trunc(ghost.y + ghost.vx * 0 - 12);
    PlayerX = 1300 - 24;
    PlayerY = top + c.feet - 48;
    PlayerVy = c.vy;
    PlayerState = c.state;
    ghost.Update();
    EXPECT_EQ(ghost.state == StraightTurning, c.stands);
    ghost.dead = true;
  }
}

// The player's second box (x 10, 28 wide) across the platform's side edges:
// the platform of a ghost at x 1300 spans 1284 to 1316 (exclusive).
TEST_F(Ghosts, TheStandTestAtThePlatformsSides) {
  for (const auto& [boxLeft, stands] :
       {std::pair{1284 - 28, false}, {1284 - 27, true}, {1315, true}, {1316, false}}) {
    SCOPED_TRACE(boxLeft);
    auto& ghost = *new VexoGhostStraight(1300, 120, 0.0);
    PlayerX = boxLeft - PlayerSubHitX;
    PlayerY = 108 - 48;
    ghost.Update();
    EXPECT_EQ(ghost.state == StraightTurning, stands);
    ghost.dead = true;
  }
}

TEST_F(Ghosts, WithoutAPlatformItCannotBeStoodOn) {
  while (AddSolidRect(0, 0, 1, 1) > 0) {
  }
  auto& ghost = *new VexoGhostStraight(1300, 120, 1.5);
  ASSERT_EQ(ghost.platform, -1);
  PlayerX = 1300 - 24;
  PlayerY = 108 - 48;
  PlayerVy = 1.0;
  ghost.Update();
  EXPECT_EQ(ghost.state, StraightFlying);
  EXPECT_EQ(ghost.hitShape, ShapeCircle);
}

// The platform is solid only while the player's sprite bottom is more than
// 10 pixels above the ghost's centre; its edges are the ghost's truncated.
TEST_F(Ghosts, PlatformFollowsOnlyWhileThePlayerIsWellAbove) {
  for (const auto& [bottom, follows] :
       {std::pair{109, true}, {110, false}, {60, true}, {200, false}}) {
    SCOPED_TRACE(bottom);
    auto& ghost = *new VexoGhostStraight(1300, 120, 1.5);
    PlayerX = 2000;  // not over it: no stand
    PlayerY = bottom - 48;
    ghost.Update();  // to x 1298.5
    const SolidRect& r = SolidRects[ghost.platform];
    if (follows) {
      EXPECT_EQ(r.left, 1282);
      EXPECT_EQ(r.top, 108);
      EXPECT_EQ(r.right, 1314);
      EXPECT_EQ(r.bottom, 124);
      EXPECT_EQ(FindSolidRect(1290, 110), ghost.platform);
    } else {
      EXPECT_EQ(FindSolidRect(1290, 110), -1);
    }
    ghost.dead = true;
    SweepDeadTasks();
  }
}

TEST_F(Ghosts, AnEndedGhostTakesItsPlatformAlong) {
  // Also the last entry of a full table.
  for (int fill : {0, kSolidRects - 1}) {
    SCOPED_TRACE(fill);
    ResetSolidRects();
    for (int i = 0; i < fill; ++i) AddSolidRect(0, 0, 1, 1);
    auto& ghost = *new VexoGhostStraight(1300, 120, 1.5);
    const int platform = ghost.platform;
    ASSERT_EQ(platform, fill + 1);
    PlayerY = 20;
    ghost.Update();
    ASSERT_EQ(FindSolidRect(1290, 110), platform);
    const int count = GhostCount;
    ghost.dead = true;
    SweepDeadTasks();
    EXPECT_EQ(SolidRects[platform].state, 0);
    EXPECT_EQ(FindSolidRect(1290, 110), -1);  // nothing invisible left to stand on
    EXPECT_EQ(GhostCount, count - 1);
  }
}

// A ghost flying left at 1 pixel an update from x 1544 (the view at 1000) is
// gone once it is more than 64 pixels left of the view, one flying right once
// it is more than 64 pixels right of it; a turning ghost stays wherever the
// view goes.
TEST_F(Ghosts, GoesOnceItHasLeftTheViewBy64) {
  struct Case {
    int x0;
    int lastAliveUpdate;  // at x 936, and at x 1576
  };
  for (const Case& c : {Case{1544, 608}, Case{1200, 376}}) {
    SCOPED_TRACE(c.x0);
    auto& ghost = *new VexoGhostStraight(c.x0, 120, 1.0);
    EXPECT_EQ(ghost.vx, c.x0 > 1256 ? -1.0 : 1.0);
    for (int u = 1; u <= c.lastAliveUpdate; ++u) {
      ghost.Update();
      ASSERT_FALSE(ghost.dead) << u;
    }
    ghost.Update();
    EXPECT_TRUE(ghost.dead);
    SweepDeadTasks();
  }
  auto& turning = *new VexoGhostStraight(1300, 120, 1.5);
  PlayerX = 1300 - 24;
  PlayerY = 108 - 48;
  turning.Update();
  ASSERT_EQ(turning.state, StraightTurning);
  CameraX = 5000;
  for (int u = 1; u < 71; ++u) turning.Update();
  EXPECT_FALSE(turning.dead);
}

TEST_F(Ghosts, CellsWhileFlyingAndTurning) {
  auto& ghost = *new VexoGhostStraight(1300, 120, 1.5);
  EXPECT_EQ(ghost.width, 48);
  EXPECT_EQ(ghost.height, 48);
  EXPECT_EQ(ghost.drawLayer, 14);
  EXPECT_EQ(ghost.hitShape, ShapeCircle);
  EXPECT_EQ(ghost.hitX, 0);
  EXPECT_EQ(ghost.hitW, 12);
  ASSERT_GT(TaskCount[GroupEnemy], 0);
  EXPECT_EQ(TaskList[GroupEnemy][TaskCount[GroupEnemy] - 1], &ghost);
  PlayerY = 250;
  std::string flying;
  for (int u = 0; u < 20; ++u) {
    DrawCount[14] = 0;
    ghost.Update();
    flying += std::to_string(ghost.srcX) + ":" + std::to_string(ghost.srcY) + " ";
    ASSERT_EQ(DrawCount[14], 1);
    ASSERT_EQ(DrawList[14][0], &ghost);
  }
  EXPECT_EQ(flying,
            "192:0 192:0 192:0 192:0 192:0 192:0 192:0 192:0 192:48 192:48 192:48 192:48 192:48 "
            "192:48 192:48 192:48 192:0 192:0 192:0 192:0 ");
  PlayerX = ghost.x - 24;
  PlayerY = std::trunc(ghost.y - 12) - 48;
  ghost.Update();
  ASSERT_EQ(ghost.state, StraightTurning);
  // Turning update f (1 to 70): the cell (240, 0) from f 1, its top
  // alternating every 7 updates (f 8, 15, 22, ...).
  std::string turning;
  for (int f = 1; f <= 22; ++f) {
    ghost.Update();
    turning += std::to_string(ghost.srcX) + ":" + std::to_string(ghost.srcY) + " ";
  }
  EXPECT_EQ(turning,
            "240:0 240:0 240:0 240:0 240:0 240:0 240:0 240:48 240:48 240:48 240:48 240:48 240:48 "
            "240:48 240:0 240:0 240:0 240:0 240:0 240:0 240:0 240:48 ");
}

// The hit circle sits 6 pixels lower exactly while the top of the player's
// second box (PlayerY + 8) is below the ghost's centre (y 120).
TEST_F(Ghosts, HitCircleLowerWhileThePlayerIsBelow) {
  for (const auto& [playerY, hitY] : {std::pair{113, 6}, {112, 0}, {300, 6}, {20, 0}}) {
    auto& ghost = *new VexoGhostStraight(1300, 120, 1.5);
    PlayerX = 2000;
    PlayerY = playerY;
    ghost.Update();
    EXPECT_EQ(ghost.hitY, hitY) << playerY;
    ghost.dead = true;
    SweepDeadTasks();
  }
}

TEST_F(Ghosts, DrawnCentredOnItsPositionFacingItsWay) {
  for (const bool facingLeft : {true, false}) {
    SCOPED_TRACE(facingLeft);
    auto& ghost = *new VexoGhostStraight(facingLeft ? 1300 : 1200, 120, 1.5);
    ASSERT_EQ(ghost.flip, facingLeft);
    PlayerY = 250;
    ghost.Update();
    ghost.x = 1150.6;  // 150 pixels into the view, truncated
    ghost.y = 130.7;   // 100 down
    CameraY = 30;
    drawn_cell::DrawAlone(ghost);
    const drawn_cell::Result r =
        drawn_cell::Compare(150 - 24, 100 - 24, 192, 0, 48, 48, facingLeft);
    EXPECT_EQ(r.wrong, 0);
    EXPECT_GT(r.opaque, 500);
    inspect::SavePng(
        harness::OutputDir() + "/flying_ghost_" + (facingLeft ? "left" : "right") + ".png",
        inspect::BackBufferPixels());
    ghost.dead = true;
    SweepDeadTasks();
  }
}

// The player's centre must lie strictly inside the span, whatever the
// player's width.
TEST_F(Ghosts, LaunchesOnlyWithThePlayersCentreStrictlyInsideTheSpan) {
  for (const auto& [centre, launches] :
       {std::pair{1100, false}, {1101, true}, {1299, true}, {1300, false}}) {
    SCOPED_TRACE(centre);
    auto& g = *new VexoGhostGenerateTask(1100, 1300, 0, 1.5);
    ASSERT_GT(TaskCount[GroupGeneral], 0);
    EXPECT_EQ(TaskList[GroupGeneral][TaskCount[GroupGeneral] - 1], &g);
    PlayerX = centre - 24;
    g.Update();
    EXPECT_EQ(GhostCount, launches ? 1 : 0);
    g.dead = true;
    for (VexoGhostStraight* ghost : Flying()) ghost->dead = true;
    SweepDeadTasks();
  }
}

// The heights in launch order, cycle after cycle, for every type; a type
// above 3 launches nothing.
TEST_F(Ghosts, LaunchHeightsCycleThroughTheList) {
  for (int type : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(type);
    SeedRandom(7);
    auto& g = *new VexoGhostGenerateTask(1100, 1300, type, 1.5);
    g.period = 1;
    // The list runs to its first end value after index 0 (an end value at
    // index 0 is launched like a height, far above the map).
    std::vector<int32_t> list;
    if (type <= 3) list.push_back(g.heights[0]);
    for (int i = 1; type <= 3 && i < 20 && g.heights[i] >= -1000; ++i) list.push_back(g.heights[i]);
    std::vector<int32_t> want, got;
    for (int cycle = 0; cycle < 2; ++cycle) want.insert(want.end(), list.begin(), list.end());
    for (size_t u = 0; u < want.size() + (type == 4 ? 5 : 0); ++u) {
      g.Update();
      for (VexoGhostStraight* ghost : Flying()) {
        got.push_back(static_cast<int32_t>(ghost->y));
        ghost->dead = true;
      }
      SweepDeadTasks();
    }
    EXPECT_EQ(got, want);
    g.dead = true;
    SweepDeadTasks();
  }
}

}  // namespace
