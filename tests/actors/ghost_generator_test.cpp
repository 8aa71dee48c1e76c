// Ghost generators and flying ghosts: the shuffled height lists and the
// random numbers they draw, the launch rhythm within the span, the limit of
// three, the one-way platform and its movement, the stand test, and the turn
// into a joining car of the train.
#include "actors/ghost_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "actors/actor_state.h"
#include "actors/chaser_ghost.h"
#include "actors/player.h"
#include "map/solid_rects.h"
#include "platform/platform.h"
#include "shell/shell_state.h"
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
      std::vector<int32_t> got(g.heights, g.heights + 7);
      std::vector<int32_t> want = c.heights;
      want.resize(7, -1200);
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want);  // a shuffle of the type's list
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
  for (const Case& c : {Case{"on it", 0, 0, PhaseRun, true}, Case{"2 in", 2, 0.5, PhaseRun, true},
                        Case{"3 in", 3, 0.5, PhaseRun, false},
                        Case{"4 above", -4, 0.5, PhaseRun, true},
                        Case{"5 above", -5, 0.5, PhaseRun, false},
                        Case{"rising", 0, -1.8, PhaseRun, false},
                        Case{"pouncing", 0, 0, PhasePounce, true},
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

}  // namespace
