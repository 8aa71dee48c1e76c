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
  constexpr uint32_t kBackground = 0xFF203040;
  const int32_t target = inspect::CurrentDrawTarget();
  SetDrawTarget(BackBuffer);
  DrawRectangle(0, 0, 512, 288, kBackground, true);
  c.Draw();
  SetDrawTarget(target);
  const plat::Surface* sheet = inspect::GraphPixels(CommonSheet);
  ASSERT_NE(sheet, nullptr);
  const plat::Surface& screen = inspect::BackBufferPixels();
  const int left = kHomeX - 1000 - 16, top = kHomeY - 40 - 16;
  int opaque = 0, clear = 0, wrong = 0;
  for (int v = -1; v <= 32; ++v) {
    for (int u = -1; u <= 32; ++u) {
      const bool inside = u >= 0 && u < 32 && v >= 0 && v < 32;
      const uint32_t s = inside ? sheet->Row(480 + v)[352 + u] : 0;
      if ((s >> 24) != 0 && (s >> 24) != 255) continue;  // blended edge
      const uint32_t want = (s >> 24) == 255 ? s : kBackground;
      (want == kBackground ? clear : opaque) += 1;
      if (screen.Row(top + v)[left + u] != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(opaque, 300);  // a yellow disc, and the corners clear
  EXPECT_GT(clear, 4 * 32);
  inspect::SavePng(harness::OutputDir() + "/revive_circle.png", screen);
}

}  // namespace
