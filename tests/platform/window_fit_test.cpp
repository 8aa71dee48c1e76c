// The largest window scale that fits: the window's inside must fit in the
// display's usable area less the borders the window manager puts around it,
// so the borders can make the difference between two scales.
#include <gtest/gtest.h>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"

namespace {

class WindowFit : public ::testing::Test {
 protected:
  void SetUp() override {
    wasHeadless_ = inspect::IsHeadless();
    inspect::UseHeadless(true);
  }
  void TearDown() override {
    inspect::SetDisplayRoom(0, 0);
    inspect::UseHeadless(wasHeadless_);
  }
  // The scale for the 512 x 288 picture that fits in the area with the
  // borders around the window, as the backend's room is told it.
  static int ScaleThatFits(int areaW, int areaH, const plat::WindowBorders& borders, int wanted) {
    int w = 0, h = 0;
    plat::RoomInsideBorders(areaW, areaH, borders, &w, &h);
    inspect::SetDisplayRoom(w, h);
    return WindowScaleThatFits(512, 288, wanted);
  }
  bool wasHeadless_ = false;
};

TEST_F(WindowFit, TheBordersDecideTheLargestScaleThatFits) {
  struct Case {
    const char* what;
    int areaW, areaH;
    plat::WindowBorders borders;  // top, left, bottom, right
    int wanted;
    int roomW, roomH;  // the window's inside may take this much
    int withBorders, withoutBorders;
  };
  const Case cases[] = {
      // A 2x window (1024 x 576) on a 1100 x 590 screen, as openbox frames it.
      {"title bar and frame", 1100, 590, {23, 1, 5, 1}, 2, 1098, 562, 1, 2},
      // Each border alone: one pixel too many, and exactly enough.
      {"top, one too many", 1024, 600, {25, 0, 0, 0}, 2, 1024, 575, 1, 2},
      {"top, exactly", 1024, 600, {24, 0, 0, 0}, 2, 1024, 576, 2, 2},
      {"bottom, one too many", 1024, 600, {0, 0, 25, 0}, 2, 1024, 575, 1, 2},
      {"bottom, exactly", 1024, 600, {0, 0, 24, 0}, 2, 1024, 576, 2, 2},
      {"left, one too many", 1050, 576, {0, 27, 0, 0}, 2, 1023, 576, 1, 2},
      {"left, exactly", 1050, 576, {0, 26, 0, 0}, 2, 1024, 576, 2, 2},
      {"right, one too many", 1050, 576, {0, 0, 0, 27}, 2, 1023, 576, 1, 2},
      {"right, exactly", 1050, 576, {0, 0, 0, 26}, 2, 1024, 576, 2, 2},
      // A 3x window (1536 x 864) framed on every side.
      {"3x, exactly", 1600, 900, {30, 32, 6, 32}, 3, 1536, 864, 3, 3},
      {"3x, a pixel short below", 1600, 900, {30, 32, 7, 32}, 3, 1536, 863, 2, 3},
      {"3x, a pixel short at the side", 1600, 900, {30, 33, 6, 32}, 3, 1535, 864, 2, 3},
      // Not even 1x fits with the borders: 1x all the same.
      {"nothing fits", 600, 320, {40, 0, 0, 0}, 2, 600, 280, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int w = 0, h = 0;
    plat::RoomInsideBorders(c.areaW, c.areaH, c.borders, &w, &h);
    EXPECT_EQ(w, c.roomW);
    EXPECT_EQ(h, c.roomH);
    EXPECT_EQ(ScaleThatFits(c.areaW, c.areaH, c.borders, c.wanted), c.withBorders);
    EXPECT_EQ(ScaleThatFits(c.areaW, c.areaH, plat::WindowBorders{}, c.wanted), c.withoutBorders);
  }
}

}  // namespace
