// The six yellow circles of a revive: where each one flies, when it turns and
// is home, when it goes, and how it is drawn. Circles are made directly into a
// running game and updated by the test.
#include "actors/revive_circle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "actors/actor_state.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "tests/actors/drawn_cell.h"
#include "tests/support/harness.h"

namespace {

constexpr int kHomeX = 1200, kHomeY = 150;  // map pixels, inside the view below

class ReviveCircle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);
    CameraX = 1000;
    CameraY = 40;
    PlayerHp = 0;  // the player is away while the circles fly
  }
  // Updates as the frame loop makes them, each on an emptied draw list.
  static void Updates(VexoReviveYellowCircleTask& c, int n) {
    for (int u = 0; u < n; ++u) {
      DrawCount[11] = 0;
      c.Update();
    }
  }
  static bool InDrawList(const VexoReviveYellowCircleTask& c) {
    for (int e = 0; e < DrawCount[11]; ++e)
      if (DrawList[11][e] == &c) return true;
    return false;
  }
  harness::Game game;
};

// Circle i leaves at 3 pixels a frame in the direction i x 60 degrees
// clockwise from straight right (on the screen, y down).
constexpr double kHalfRoot3 = 0.86602540378443864676;
constexpr double kDirection[6][2] = {{1, 0},  {0.5, kHalfRoot3},   {-0.5, kHalfRoot3},
                                     {-1, 0}, {-0.5, -kHalfRoot3}, {0.5, -kHalfRoot3}};

TEST_F(ReviveCircle, MadeSmallAtHomeInTheGeneralGroup) {
  auto& c = *new VexoReviveYellowCircleTask(kHomeX, kHomeY, 1);
  EXPECT_EQ(c.x, kHomeX);
  EXPECT_EQ(c.y, kHomeY);
  EXPECT_EQ(c.homeX, kHomeX);
  EXPECT_EQ(c.homeY, kHomeY);
  EXPECT_EQ(c.graph, CommonSheet);
  EXPECT_EQ(c.srcX, 352);
  EXPECT_EQ(c.srcY, 480);
  EXPECT_EQ(c.width, 32);
  EXPECT_EQ(c.height, 32);
  EXPECT_EQ(c.scale, 0.1);
  EXPECT_EQ(c.drawLayer, 11);
  EXPECT_EQ(c.state, ReviveFlying);
  ASSERT_GT(TaskCount[GroupGeneral], 0);
  EXPECT_EQ(TaskList[GroupGeneral][TaskCount[GroupGeneral] - 1], &c);
}

TEST_F(ReviveCircle, EachFliesOutSlowsTurnsAndComesHome) {
  // Out by 3 (u - 0.04 u (u - 1) / 2) pixels after u updates: 24.6 after 10,
  // the farthest, 39, after 25, and 3 again after 50.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    auto& c = *new VexoReviveYellowCircleTask(kHomeX, kHomeY, i);
    EXPECT_NEAR(c.launchVx, 3 * kDirection[i][0], 1e-9);
    EXPECT_NEAR(c.launchVy, 3 * kDirection[i][1], 1e-9);
    for (const auto& [updates, out] : {std::pair{10, 24.6}, {25, 39.0}, {50, 3.0}}) {
      Updates(c, updates - c.frameCounter);
      EXPECT_EQ(c.state, ReviveFlying) << updates;
      EXPECT_NEAR(c.x, kHomeX + out * kDirection[i][0], 1e-9) << updates;
      EXPECT_NEAR(c.y, kHomeY + out * kDirection[i][1], 1e-9) << updates;
      EXPECT_TRUE(InDrawList(c));
    }
    // Home at the 51st update, give or take the rounding of the last step.
    Updates(c, 2);
    EXPECT_EQ(c.state, ReviveHome);
    EXPECT_EQ(c.x, kHomeX);
    EXPECT_EQ(c.y, kHomeY);
    EXPECT_EQ(c.vx, 0.0);
    EXPECT_EQ(c.vy, 0.0);
    Updates(c, 20);
    EXPECT_EQ(c.x, kHomeX);
    EXPECT_EQ(c.y, kHomeY);
    EXPECT_DOUBLE_EQ(c.scale, 1.0);  // full size after 60 updates, and no larger
  }
}

TEST_F(ReviveCircle, GoesOnceHomeAndThePlayerIsBack) {
  auto& c = *new VexoReviveYellowCircleTask(kHomeX, kHomeY, 3);
  PlayerHp = 1;  // not while it flies
  Updates(c, 20);
  EXPECT_FALSE(c.dead);
  PlayerHp = 0;
  Updates(c, 40);
  ASSERT_EQ(c.state, ReviveHome);
  EXPECT_FALSE(c.dead);  // resting while the player is away
  EXPECT_TRUE(InDrawList(c));
  PlayerHp = 1;
  DrawCount[11] = 0;
  c.Update();
  EXPECT_TRUE(c.dead);
  EXPECT_FALSE(InDrawList(c));
}

TEST_F(ReviveCircle, DrawnAtFullSizeCentredOnItsSpotAsTheSheetHasIt) {
  auto& c = *new VexoReviveYellowCircleTask(kHomeX, kHomeY, 0);
  Updates(c, 70);
  ASSERT_EQ(c.state, ReviveHome);
  drawn_cell::DrawAlone(c);
  const drawn_cell::Result r =
      drawn_cell::Compare(kHomeX - 1000 - 16, kHomeY - 40 - 16, 352, 480, 32, 32);
  EXPECT_EQ(r.wrong, 0);
  EXPECT_GT(r.opaque, 300);  // a yellow disc, and the corners clear
  EXPECT_GT(r.clear, 4 * 32);
  inspect::SavePng(harness::OutputDir() + "/revive_circle.png", inspect::BackBufferPixels());
}

}  // namespace
