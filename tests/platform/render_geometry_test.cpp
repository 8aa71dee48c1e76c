// The renderer's geometry: which target pixels DrawPart, DrawPartRotated,
// DrawStretched, DrawRectangle and DrawSegment write, and from where.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/render_fixture.h"

namespace {

using namespace render_fixture;

// Adds nothing to RenderFixture, so each test starts from SetUp's 8 x 8 opaque black target with
// blend none and white multiply, and TearDown releases every handle pushed onto graphs_.
class RenderGeometryTest : public RenderFixture {};

// ---------------------------------------------------------------------------
// Mapping source pixels: DrawPart, mirroring, rotation and stretching

TEST_F(RenderGeometryTest, DrawPartMirrorsWithinTheRectangleAndSkipsPixelsOutsideTheImage) {
  // Numbered pixels give each source pixel its own colour, so comparing against Mapped checks
  // which source pixel reached each target pixel, not just that something was drawn.
  const int32_t g = Graph(4, 4, NumberedPixels(4, 4));
  // x, y place the rectangle on the target, sx, sy, w, h pick it from the image, mx, my mirror it,
  // and from names the source pixel each target pixel should show, or x < 0 for black.
  const struct {
    int x, y, sx, sy, w, h;
    bool mx, my;
    std::function<std::pair<int, int>(int, int)> from;
  } cases[] = {
      {2, 2, 0, 0, 4, 4, false, false,
       [](int x, int y) {
         return x >= 2 && x < 6 && y >= 2 && y < 6 ? std::pair{x - 2, y - 2} : std::pair{-1, 0};
       }},
      {2, 2, 0, 0, 4, 4, true, false,
       [](int x, int y) {
         // Mirroring in x flips within the drawn rectangle: target column 2 shows source column 3
         // and column 5 shows column 0.
         return x >= 2 && x < 6 && y >= 2 && y < 6 ? std::pair{5 - x, y - 2} : std::pair{-1, 0};
       }},
      {2, 2, 0, 0, 4, 4, false, true,
       [](int x, int y) {
         return x >= 2 && x < 6 && y >= 2 && y < 6 ? std::pair{x - 2, 5 - y} : std::pair{-1, 0};
       }},
      {2, 2, 0, 0, 4, 4, true, true,
       [](int x, int y) {
         return x >= 2 && x < 6 && y >= 2 && y < 6 ? std::pair{5 - x, 5 - y} : std::pair{-1, 0};
       }},
      // A sub-rectangle, mirrored: source columns 1..2, rows 1..3.
      {0, 0, 1, 1, 2, 3, true, false,
       [](int x, int y) {
         // Mirrored, the two-column sub-rectangle starting at source column 1 puts column 2 at
         // target x 0 and column 1 at x 1.
         return x < 2 && y < 3 ? std::pair{2 - x, y + 1} : std::pair{-1, 0};
       }},
      // The rectangle hangs over the image's top-left: those pixels are not drawn.
      {0, 0, -2, -1, 4, 4, false, false,
       [](int x, int y) {
         // Source column 0 lands at target x 2 and row 0 at y 1, so the part of the rectangle
         // outside the image is left black instead of shifting the image over.
         return x >= 2 && x < 4 && y >= 1 && y < 4 ? std::pair{x - 2, y - 1} : std::pair{-1, 0};
       }},
      {0, 0, -2, -1, 4, 4, true, true,
       [](int x, int y) {
         // Mirrored both ways, the rectangle's in-image corner (source columns 0..1, rows 0..2)
         // moves to the target's top-left: target (0, 0) shows source (1, 2).
         return x < 2 && y < 3 ? std::pair{1 - x, 2 - y} : std::pair{-1, 0};
       }},
      // Partly off the target.
      {-3, 6, 0, 0, 4, 4, false, false,
       [](int x, int y) {
         // At x -3 only source column 3 reaches target column 0, and at y 6 only rows 0..1 fit, on
         // target rows 6 and 7.
         return x < 1 && y >= 6 ? std::pair{x + 3, y - 6} : std::pair{-1, 0};
       }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    // Clearing before each case keeps one case's pixels out of the next case's comparison.
    ClearDrawTarget();
    DrawPart(c.x, c.y, c.sx, c.sy, c.w, c.h, g, true, c.mx, c.my);
    EXPECT_EQ(Pixels(), Mapped(c.from));
  }
  ClearDrawTarget();
  // A zero width and a negative height both draw nothing.
  DrawPart(0, 0, 0, 0, 0, 4, g, true, false, false);
  DrawPart(0, 0, 0, 0, 4, -1, g, true, false, false);
  EXPECT_EQ(Mask(), Rows(8, "........"));
}

TEST_F(RenderGeometryTest, DrawPartRotatedTurnsClockwiseScalesAndMirrors) {
  const int32_t g = Graph(4, 4, NumberedPixels(4, 4));
  // At scale 1 a 4 x 4 image centred on (4, 4) covers target columns and rows 2..5.
  auto inner = [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6; };
  const struct {
    const char* name;
    double cx, cy, scale, angle;
    bool mx, my;
    std::function<std::pair<int, int>(int, int)> from;
  } cases[] = {
      {"0", 4, 4, 1, 0, false, false,
       [&](int x, int y) {
         return inner(x, y) ? std::pair{x - 2, y - 2} : std::pair{-1, 0};
       }},
      {"pi/2", 4, 4, 1, kPi / 2, false, false,
       [&](int x, int y) {
         // Target (5, 2) shows source (0, 0): the image's top-left corner goes to the top-right, a
         // clockwise turn with y pointing down.
         return inner(x, y) ? std::pair{y - 2, 5 - x} : std::pair{-1, 0};
       }},
      {"pi", 4, 4, 1, kPi, false, false,
       [&](int x, int y) {
         return inner(x, y) ? std::pair{5 - x, 5 - y} : std::pair{-1, 0};
       }},
      {"-pi/2", 4, 4, 1, -kPi / 2, false, false,
       [&](int x, int y) {
         return inner(x, y) ? std::pair{5 - y, x - 2} : std::pair{-1, 0};
       }},
      {"2 pi", 4, 4, 1, 2 * kPi, false, false,
       [&](int x, int y) {
         return inner(x, y) ? std::pair{x - 2, y - 2} : std::pair{-1, 0};
       }},
      {"scale 2", 4, 4, 2, 0, false, false,
       [](int x, int y) {
         // At scale 2 the image covers the whole target, each source pixel as a 2 x 2 block.
         return std::pair{x / 2, y / 2};
       }},
      {"mirror x", 4, 4, 1, 0, true, false,
       [&](int x, int y) {
         return inner(x, y) ? std::pair{5 - x, y - 2} : std::pair{-1, 0};
       }},
      {"mirror y", 4, 4, 1, 0, false, true,
       [&](int x, int y) {
         return inner(x, y) ? std::pair{x - 2, 5 - y} : std::pair{-1, 0};
       }},
      {"pi/2 mirror x", 4, 4, 1, kPi / 2, true, false,
       [&](int x, int y) {
         // Mirroring is applied in the source before the turn: the pi/2 mapping (y - 2, 5 - x)
         // with its first coordinate u replaced by 3 - u gives (5 - y, 5 - x).
         return inner(x, y) ? std::pair{5 - y, 5 - x} : std::pair{-1, 0};
       }},
      {"pi scale 2", 4, 4, 2, kPi, false, false,
       [](int x, int y) {
         return std::pair{3 - x / 2, 3 - y / 2};
       }},
      // Half-pixel centre: the corners fall on whole pixels one to the left and up.
      {"0 at 3.5", 3.5, 3.5, 1, 0, false, false,
       [](int x, int y) {
         // With cx 3.5, a pixel centre x + 0.5 lies 3 - x... rather x - 3 from the centre, so u =
         // 2 + (x - 3) = x - 1, which lies in 0..3 for x 1..4.
         return x >= 1 && x < 5 && y >= 1 && y < 5 ? std::pair{x - 1, y - 1} : std::pair{-1, 0};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDrawTarget();
    DrawPartRotated(c.cx, c.cy, 0, 0, 4, 4, c.scale, c.angle, g, true, c.mx, c.my);
    EXPECT_EQ(Pixels(), Mapped(c.from));
  }
  ClearDrawTarget();
  // A zero scale, a negative scale and a NaN angle each draw nothing.
  DrawPartRotated(4, 4, 0, 0, 4, 4, 0.0, 0, g, true, false, false);
  DrawPartRotated(4, 4, 0, 0, 4, 4, -1.0, 0, g, true, false, false);
  DrawPartRotated(4, 4, 0, 0, 4, 4, 1.0, NAN, g, true, false, false);
  EXPECT_EQ(Mask(), Rows(8, "........"));
}

TEST_F(RenderGeometryTest,
       DrawPartRotatedFillsExactlyThePixelsWhoseCentresLieInTheTurnedRectangle) {
  // A larger target, so the turned rectangle lies wholly inside it.
  const int32_t big = MakeOffscreen(32, 32, false);
  // Pushed onto graphs_ so TearDown releases it, and TearDown also sets the target back from big.
  graphs_.push_back(big);
  SetDrawTarget(big);
  const int32_t g = Filled(6, 4, 0xFFFFFFFFu);
  for (const double angle : {0.3, kPi / 4, 2.0, -1.1}) {
    for (const double scale : {1.0, 1.5, 3.25}) {
      SCOPED_TRACE(testing::Message() << angle << " " << scale);
      ClearDrawTarget();
      // A centre off the half-pixel grid keeps pixel centres from sitting exactly on the
      // rectangle's edges.
      const double cx = 15.7, cy = 16.2;
      DrawPartRotated(cx, cy, 0, 0, 6, 4, scale, angle, g, true, false, false);
      const plat::Surface* s = inspect::GraphPixels(big);
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
          // u, v undo the turn and the scale on the pixel centre's offset and add half the 6 x 4
          // size; with angle 0 and scale 1, pixel (13, 14) gives u = 3 - 2.2 = 0.8, inside, and
          // pixel (12, 14) gives u = -0.2, outside.
          const double u = 3 + (dx * std::cos(angle) + dy * std::sin(angle)) / scale;
          const double v = 2 + (-dx * std::sin(angle) + dy * std::cos(angle)) / scale;
          // Half-open in both directions: a centre on the far edge, u = 6 or v = 4, is outside.
          const bool inside = u >= 0 && u < 6 && v >= 0 && v < 4;
          EXPECT_EQ(s->px[y * 32 + x] != kBlack, inside) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(RenderGeometryTest, DrawStretchedSamplesNearestAndMirrorsWhenCornersSwap) {
  const int32_t g = Graph(4, 4, NumberedPixels(4, 4));
  const struct {
    int x1, y1, x2, y2;
    std::function<std::pair<int, int>(int, int)> from;
  } cases[] = {
      {0, 0, 8, 8,
       [](int x, int y) {
         return std::pair{x / 2, y / 2};
       }},
      {8, 0, 0, 8,
       [](int x, int y) {
         // Giving the corners in swapped x order mirrors horizontally: target column 0 shows
         // source column 3.
         return std::pair{3 - x / 2, y / 2};
       }},
      {0, 8, 8, 0,
       [](int x, int y) {
         return std::pair{x / 2, 3 - y / 2};
       }},
      {2, 2, 6, 6,
       [](int x, int y) {
         return x >= 2 && x < 6 && y >= 2 && y < 6 ? std::pair{x - 2, y - 2} : std::pair{-1, 0};
       }},
      // 4 columns over 6: floor((p + 0.5) * 4 / 6) = 0, 1, 1, 2, 3, 3.
      {1, 1, 7, 5,
       [](int x, int y) {
         const int cols[6] = {0, 1, 1, 2, 3, 3};
         return x >= 1 && x < 7 && y >= 1 && y < 5 ? std::pair{cols[x - 1], y - 1}
                                                   : std::pair{-1, 0};
       }},
      // 4 rows squeezed into 2: floor((p + 0.5) * 2) = 1, 3.
      {0, 0, 4, 2,
       [](int x, int y) {
         return x < 4 && y < 2 ? std::pair{x, 2 * y + 1} : std::pair{-1, 0};
       }},
      {3, 3, 3, 7,
       [](int, int) {
         // Equal x corners give zero width, so nothing is drawn.
         return std::pair{-1, 0};
       }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Both transparency settings must give the same picture because every numbered pixel is
    // opaque.
    for (const bool transparent : {true, false}) {
      ClearDrawTarget();
      DrawStretched(cases[i].x1, cases[i].y1, cases[i].x2, cases[i].y2, g, transparent);
      EXPECT_EQ(Pixels(), Mapped(cases[i].from));
    }
  }
  // A clip that starts inside a doubled column, on a row long enough for the
  // wide copies.
  const int32_t wide = MakeOffscreen(24, 2, false);
  graphs_.push_back(wide);
  SetDrawTarget(wide);
  const int32_t strip = Graph(12, 1, NumberedPixels(12, 1));
  // A left clip edge of 1 or 3 begins on the second copy of a doubled column; the expected pixel
  // is still Numbered(x / 2, 0), so clipping must not shift the sampling.
  for (const int left : {0, 1, 3}) {
    SCOPED_TRACE(left);
    ClearDrawTarget();
    SetClipRect(left, 0, 24, 2);
    DrawStretched(0, 0, 24, 2, strip, false);
    const std::vector<uint32_t>& px = inspect::GraphPixels(wide)->px;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 24; ++x) {
        EXPECT_EQ(px[y * 24 + x], x < left ? kBlack : Numbered(x / 2, 0)) << x << "," << y;
      }
    }
  }
  // The remaining checks draw on the 8 x 8 target again.
  SetDrawTarget(target_);
  // Transparent pixels of a stretched image are skipped only with transparency on.
  const int32_t holes = Graph(2, 1, {0x00FFFFFFu, 0xFF0000FFu});
  ClearDrawTarget();
  DrawStretched(0, 0, 4, 1, holes, true);
  EXPECT_EQ(Pixels()[0], kBlack);
  EXPECT_EQ(Pixels()[1], kBlack);
  EXPECT_EQ(Pixels()[2], 0xFF0000FFu);
  DrawStretched(0, 0, 4, 1, holes, false);
  // Without transparency the pixel is written with alpha 0xFF, not the source's 0.
  EXPECT_EQ(Pixels()[0], 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// Rectangles and segments

TEST_F(RenderGeometryTest, RectanglesAreHalfOpenAndFramesTheirBorder) {
  // Each case gives two corners, whether the rectangle is filled, and the expected mask; the
  // second corner is excluded.
  const struct {
    int x1, y1, x2, y2;
    bool filled;
    Rows mask;
  } cases[] = {
      {1,
       2,
       5,
       6,
       true,
       {"........", "........", ".####...", ".####...", ".####...", ".####...", "........",
        "........"}},
      {1,
       2,
       5,
       6,
       false,
       {"........", "........", ".####...", ".#..#...", ".#..#...", ".####...", "........",
        "........"}},
      {3,
       1,
       4,
       5,
       false,
       {"........", "...#....", "...#....", "...#....", "...#....", "........", "........",
        "........"}},
      {1,
       3,
       6,
       4,
       false,
       {"........", "........", "........", ".#####..", "........", "........", "........",
        "........"}},
      {-2,
       -2,
       3,
       3,
       false,
       {"..#.....", "..#.....", "###.....", "........", "........", "........", "........",
        "........"}},
      {5, 1, 5, 6, true, Rows(8, "........")},
      {6, 6, 2, 2, false, Rows(8, "........")},
  };
  // The cases show corners 1, 2 and 5, 6 cover columns 1..4 and rows 2..5, a one-column frame
  // becomes a line, a frame clipped at the top-left keeps only its right and bottom edges, and
  // zero width or swapped corners draw nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    ClearDrawTarget();
    DrawRectangle(c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFFu, c.filled);
    EXPECT_EQ(Mask(), c.mask);
  }
  // Under a blend every frame pixel is drawn once: corners match the edges.
  ClearDrawTarget();
  // White at alpha 128 over black gives 0x80 per channel; a pixel drawn twice would come out
  // brighter, so a corner matching an edge shows it was drawn once.
  SetBlend(BlendAlpha, 128);
  DrawRectangle(1, 1, 6, 6, 0xFFFFFFFFu, false);
  EXPECT_EQ(At(1, 1), 0xFF808080u);
  EXPECT_EQ(At(3, 1), 0xFF808080u);
  EXPECT_EQ(At(5, 5), 0xFF808080u);
  EXPECT_EQ(At(3, 3), kBlack);
}

// Each case gives both end points, the thickness and the expected mask.
TEST_F(RenderGeometryTest, SegmentsThinAndThick) {
  const struct {
    int x1, y1, x2, y2, thickness;
    Rows mask;
  } cases[] = {
      // Thin: Bresenham, end point left out.
      {0,
       0,
       5,
       0,
       1,
       {"#####...", "........", "........", "........", "........", "........", "........",
        "........"}},
      {0,
       0,
       4,
       4,
       1,
       {"#.......", ".#......", "..#.....", "...#....", "........", "........", "........",
        "........"}},
      {4,
       4,
       0,
       0,
       0,
       {"........", ".#......", "..#.....", "...#....", "....#...", "........", "........",
        "........"}},
      {1,
       0,
       2,
       4,
       -3,
       {".#......", ".#......", "..#.....", "..#.....", "........", "........", "........",
        "........"}},
      {6, 7, 6, 7, 1, Rows(8, "........")},
      {3, 3, 3, 3, 5, Rows(8, "........")},
      // Thick: centres within the band; half-open along and across.
      {1,
       4,
       6,
       4,
       3,
       {"........", "........", "........", ".#####..", ".#####..", ".#####..", "........",
        "........"}},
      {1,
       4,
       6,
       4,
       2,
       {"........", "........", "........", "........", ".#####..", ".#####..", "........",
        "........"}},
      {6,
       4,
       1,
       4,
       2,
       {"........", "........", "........", "..#####.", "..#####.", "........", "........",
        "........"}},
      {3,
       1,
       3,
       6,
       3,
       {"........", "..###...", "..###...", "..###...", "..###...", "..###...", "........",
        "........"}},
      {1,
       1,
       6,
       6,
       3,
       {"..#.....", ".###....", "#####...", ".#####..", "..#####.", "...####.", "....##..",
        "........"}},
  };
  // The masks show that thicknesses of 0, 1 or less draw a thin line, that the start pixel is kept
  // and the end pixel left out in either direction, that a zero-length segment draws nothing even
  // when thick, and that a thickness of 2 puts its two rows on the side of the line that flips
  // with direction: rows 4..5 left to right, rows 3..4 right to left.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2 << " t" << c.thickness);
    ClearDrawTarget();
    DrawSegment(c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFFu, c.thickness);
    EXPECT_EQ(Mask(), c.mask);
  }
  // Far-off end points draw nothing rather than overflow.
  ClearDrawTarget();
  // The first segment crosses the target, yet the mask stays empty, so such segments are dropped
  // whole rather than clipped.
  DrawSegment(-2000000000, 4, 2000000000, 4, 0xFFFFFFFFu, 3);
  DrawSegment(0, 0, 2000000000, 0, 0xFFFFFFFFu, 1);
  EXPECT_EQ(Mask(), Rows(8, "........"));
}

// ---------------------------------------------------------------------------
// Every level of the span code

// Each drawing function, under each kind of blend, writes the same pixels at
// every instruction-set level as one pixel at a time: a target wider than the
// widest vector, a source whose coverage is 0, 255 and in between in runs of
// every length, and clipped or turned spans of any length.
TEST_F(RenderGeometryTest, EveryLevelDrawsThePixelsOfTheOnePixelPath) {
  // 45 columns with alpha, so the runs reach past any vector width and the blended alpha is
  // compared as well.
  const int32_t wide = MakeOffscreen(45, 7, true);
  graphs_.push_back(wide);
  std::vector<uint32_t> px = NumberedPixels(24, 24);
  for (size_t i = 0; i < px.size(); ++i) {
    // Coverage comes in runs: i 0..2 give 0, i 3 gives 255, i 4 gives 4 * 29 & 255 = 116.
    const uint32_t a = i % 11 < 3 ? 0 : i % 7 < 4 ? 255 : i * 29 & 255;
    px[i] = (px[i] & 0xFFFFFFu) | a << 24;
  }
  const int32_t g = Graph(24, 24, px);
  // Together the draws cover clipping on every side, mirroring, no transparency, a stretch wider
  // than the target, a turned image, both rectangle kinds and both segment kinds.
  const std::function<void()> draws[] = {
      [&] { DrawPart(-3, -2, 0, 0, 24, 24, g, true, false, false); },
      [&] { DrawPart(20, 1, 2, 3, 22, 5, g, true, true, true); },
      [&] { DrawPart(1, 0, 0, 0, 24, 24, g, false, false, false); },
      [&] { DrawPart(42, 0, 5, 9, 3, 7, g, true, false, true); },
      [&] { DrawStretched(-5, 0, 50, 7, g, true); },
      [&] { DrawPartRotated(22, 3, 0, 0, 24, 24, 0.8, 0.6, g, true, true, false); },
      [&] { DrawRectangle(2, 1, 43, 6, 0xFF3080C0u, true); },
      [&] { DrawRectangle(0, 0, 44, 7, 0xFF3080C0u, false); },
      [&] { DrawSegment(0, 1, 44, 5, 0xFFC08030u, 1); },
      [&] { DrawSegment(0, 1, 44, 5, 0xFFC08030u, 4); },
  };
  // multiply packs red, green and blue as 0xRRGGBB; 0xFF8007 unpacks to 255, 128 and 7.
  const struct {
    int mode, param;
    uint32_t multiply;
  } blends[] = {
      {BlendNone, 255, 0xFFFFFF},  {BlendAlpha, 255, 0xFFFFFF}, {BlendAlpha, 127, 0x000000},
      {BlendAlpha, 200, 0xFF8007}, {BlendAdd, 255, 0xFFFFFF},   {BlendAdd, 120, 0x40C0FF},
  };
  SetDrawTarget(wide);
  // Everything drawn at one level, each draw onto the same target pixels.
  auto drawAll = [&] {
    std::vector<std::vector<uint32_t>> pictures;
    for (const auto& b : blends) {
      SetBlend(b.mode, b.param);
      SetColourMultiply(static_cast<int>(b.multiply >> 16), static_cast<int>(b.multiply >> 8 & 255),
                        static_cast<int>(b.multiply & 255));
      for (const auto& draw : draws) {
        // The target is refilled with the same non-uniform pattern before each draw, so every draw
        // blends onto identical varied pixels and pictures from different levels can be compared
        // one to one.
        std::vector<uint32_t>& target = plat::GraphSurface(wide)->px;
        for (size_t i = 0; i < target.size(); ++i)
          target[i] = static_cast<uint32_t>(i) * 0x9E3779B9u;
        draw();
        pictures.push_back(target);
      }
    }
    return pictures;
  };
  // Level 0, one pixel at a time, is the reference every other level must match exactly.
  plat::render::SetSpanLevel(0);
  const std::vector<std::vector<uint32_t>> reference = drawAll();
  // SpanLevels holds only the levels SetSpanLevel accepts on this machine.
  for (const int level : SpanLevels()) {
    plat::render::SetSpanLevel(level);
    const std::vector<std::vector<uint32_t>> pictures = drawAll();
    for (size_t i = 0; i < pictures.size(); ++i) {
      // Pictures are pushed blend by blend, so index i decodes as blend i / 10 and draw i % 10; i
      // 23 is blend 2, draw 3.
      EXPECT_EQ(pictures[i], reference[i]) << "level " << level << " blend " << i / std::size(draws)
                                           << " draw " << i % std::size(draws);
    }
  }
}

// Arguments far out of range: nothing outside the target is touched (the
// sanitiser builds check the arithmetic), and what lands inside is sound.
TEST_F(RenderGeometryTest, ExtremeArgumentsStayWithinTheTarget) {
  // Every call must touch only the 64 target pixels; what any of them writes is not checked until
  // the last draw.
  const int32_t g = Filled(4, 4, 0xFFFFFFFFu);
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  DrawPart(kMax, kMax, 0, 0, kMax, kMax, g, true, true, true);
  DrawPart(kMin, kMin, kMax, kMax, kMax, kMax, g, true, false, false);
  DrawPart(-2, -2, kMin, kMin, kMax, kMax, g, false, true, false);
  DrawStretched(kMin, kMin, kMax, kMax, g, false);
  DrawStretched(kMax, 0, kMin, 8, g, true);
  DrawRectangle(kMin, kMin, kMax, kMax, 0xFF102030u, false);
  DrawSegment(kMin, kMin, kMax, kMax, 0xFF102030u, kMax);
  DrawSegment(-16777216, 3, 16777216, 3, 0xFF405060u, kMax);
  // Scales run from a subnormal double to 1e300 so the division by scale can overflow or lose all
  // precision.
  for (const double scale : {1e-320, 1e-300, 1e-9, 1e9, 1e300}) {
    DrawPartRotated(4, 4, 0, 0, 4, 4, scale, 0.7, g, true, true, false);
    DrawPartRotated(1e300, -1e300, 0, 0, kMax, kMax, scale, 1e300, g, true, false, true);
  }
  // Only the pixel count is checked here.
  EXPECT_EQ(Pixels().size(), 64u);
  // A huge scale covers the whole target with the centre of the image.
  ClearDrawTarget();
  // At scale 1e9 the image's centre pixel spans far past the target, so every pixel becomes the
  // fill colour.
  DrawPartRotated(4, 4, 0, 0, 4, 4, 1e9, 0.7, g, true, false, false);
  EXPECT_EQ(Pixels(), std::vector<uint32_t>(64, 0xFFFFFFFFu));
}

}  // namespace
