// The solid-rectangle table: handing out entries, reusing freed ones, and
// which rectangle a point lies in.
#include "map/solid_rects.h"

#include <gtest/gtest.h>

#include "map/map_info.h"

namespace {

class SolidRectTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSolidRects(); }
  void TearDown() override { ResetSolidRects(); }
};

TEST_F(SolidRectTest, ResetLeavesEveryEntryNeverUsed) {
  AddSolidRect(1, 2, 3, 4);
  ResetSolidRects();
  EXPECT_EQ(SolidRectCount, 0);
  for (const SolidRect& r : SolidRects) {
    EXPECT_EQ(r.state, -1);
    EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
    EXPECT_EQ(r.vx, 0);
    EXPECT_EQ(r.vy, 0);
  }
}

TEST_F(SolidRectTest, NumbersStartAgainAfterAMapRelease) {
  EXPECT_EQ(AddSolidRect(0, 0, 10, 10), 1);
  EXPECT_EQ(AddSolidRect(0, 0, 10, 10), 2);
  SolidRects[1].vx = 3.5;
  MapTable[0].Release();
  EXPECT_EQ(SolidRectCount, 0);
  // The entries keep their contents until handed out again.
  EXPECT_EQ(SolidRects[1].state, 16);
  EXPECT_EQ(FindSolidRect(5, 5), -1);
  EXPECT_EQ(AddSolidRect(20, 30, 40, 50), 1);
  EXPECT_EQ(AddSolidRect(20, 30, 40, 50), 2);
  const SolidRect& r = SolidRects[1];
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 50);
  EXPECT_EQ(r.vx, 0);
  EXPECT_EQ(r.vy, 0);
  EXPECT_EQ(r.state, 16);
}

TEST_F(SolidRectTest, FreedEntriesAreReusedOnlyWhenAllAreHandedOut) {
  for (int k = 1; k <= 78; ++k) ASSERT_EQ(AddSolidRect(k, 0, k + 1, 1), k);
  SolidRects[5].state = 0;
  // Entries 79 and 80 are still new: they come before the freed entry 5.
  EXPECT_EQ(AddSolidRect(0, 0, 1, 1), 79);
  EXPECT_EQ(AddSolidRect(0, 0, 1, 1), 80);
  EXPECT_EQ(AddSolidRect(0, 0, 1, 1), 5);
  SolidRects[12].state = 0;
  SolidRects[7].state = 0;
  EXPECT_EQ(AddSolidRect(0, 0, 1, 1), 7);
  EXPECT_EQ(AddSolidRect(0, 0, 1, 1), 12);
  // The first and the last entry are reused like any other.
  for (int k : {80, 1}) {
    SolidRects[k].state = 0;
    EXPECT_EQ(AddSolidRect(0, 0, 1, 1), k);
  }
  SolidRects[0].state = 0;  // entry 0 is never handed out
  EXPECT_EQ(AddSolidRect(0, 0, 1, 1), -1);
  EXPECT_EQ(SolidRectCount, 80);
}

TEST_F(SolidRectTest, LeftAndTopEdgesAreInsideRightAndBottomOutside) {
  ASSERT_EQ(AddSolidRect(10, 20, 30, 40), 1);
  struct Case {
    double x, y;
    int found;
  };
  const Case cases[] = {
      {10, 20, 1},    {29.99, 39.99, 1}, {30, 25, -1}, {20, 40, -1},
      {9.99, 25, -1}, {20, 19.99, -1},   {29, 39, 1},  {15.5, 30.25, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindSolidRect(c.x, c.y), c.found) << c.x << "," << c.y;
}

TEST_F(SolidRectTest, TheHighestActiveNumberWins) {
  for (int k = 1; k <= 10; ++k) AddSolidRect(1000, 1000, 1001, 1001);
  SolidRects[3] = {0, 0, 100, 100, 0, 0, 16};
  SolidRects[9] = {50, 50, 150, 150, 0, 0, 16};
  EXPECT_EQ(FindSolidRect(60, 60), 9);
  EXPECT_EQ(FindSolidRect(10, 10), 3);
  SolidRects[9].state = 0;
  EXPECT_EQ(FindSolidRect(60, 60), 3);
  // Freed, its edges still stored: never found.
  EXPECT_EQ(FindSolidRect(120, 120), -1);
}

// Only bit 256 of the state is ignored when deciding whether an entry counts.
TEST_F(SolidRectTest, StatesWithOnlyBit256AreInactive) {
  ASSERT_EQ(AddSolidRect(0, 0, 10, 10), 1);
  const struct {
    int state;
    int found;
  } cases[] = {{16, 1}, {0, -1}, {256, -1}, {256 | 16, 1}};
  for (const auto& c : cases) {
    SolidRects[1].state = c.state;
    EXPECT_EQ(FindSolidRect(5, 5), c.found) << c.state;
  }
}

TEST_F(SolidRectTest, EntriesPastTheCountAreNotLookedAt) {
  ASSERT_EQ(AddSolidRect(0, 0, 10, 10), 1);
  SolidRects[2] = {0, 0, 10, 10, 0, 0, 16};
  EXPECT_EQ(FindSolidRect(5, 5), 1);
}

TEST_F(SolidRectTest, EmptyAndParkedRectanglesContainNothing) {
  ASSERT_EQ(AddSolidRect(-2000, 2000, -2032, 2016), 1);  // parked: right left of left
  ASSERT_EQ(AddSolidRect(50, 50, 50, 80), 2);            // no width
  ASSERT_EQ(AddSolidRect(50, 50, 80, 40), 3);            // bottom above top
  const double points[][2] = {{-2000, 2000}, {-2016, 2008}, {-2032, 2015}, {-1999, 2001},
                              {50, 50},      {50, 60},      {60, 45},      {79, 49}};
  for (const auto& p : points) EXPECT_EQ(FindSolidRect(p[0], p[1]), -1) << p[0] << "," << p[1];
}

}  // namespace
