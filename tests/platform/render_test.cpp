// The renderer's state and pixel rule: clip, transparency, blending, colour
// multiply, alpha targets and handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/platform/render_fixture.h"

namespace {

using namespace render_fixture;

// Adds nothing to RenderFixture; the tests draw into its target_ and push the extra handles they
// make onto its graphs_.
class RenderTest : public RenderFixture {};

// ---------------------------------------------------------------------------
// Clip

TEST_F(RenderTest, ClipLimitsFillsAndIsCutToTheTarget) {
  // Each case gives the clip corners, with the second corner exclusive, and the mask expected of
  // the 8 by 8 target. For 2,1,5,3 the lit cells are columns 2 to 4 of rows 1 and 2. A clip
  // reaching past the target is cut to it, so -3,-3,20,2 lights rows 0 and 1 whole.
  const struct {
    int x1, y1, x2, y2;
    Rows mask;
  } cases[] = {
      {2,
       1,
       5,
       3,
       {"........", "..###...", "..###...", "........", "........", "........", "........",
        "........"}},
      {-3,
       -3,
       20,
       2,
       {"########", "########", "........", "........", "........", "........", "........",
        "........"}},
      {3, 0, 3, 8, Rows(8, "........")},  // zero width
      {0, 4, 8, 4, Rows(8, "........")},  // zero height
      {5, 5, 2, 2, Rows(8, "........")},  // inverted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    ClearDrawTarget();
    SetClipRect(c.x1, c.y1, c.x2, c.y2);
    // The fill reaches well past every edge, so only the clip decides which pixels change.
    DrawRectangle(-10, -10, 20, 20, 0xFFFFFFFFu, true);
    EXPECT_EQ(Mask(), c.mask);
  }
}

// Each drawing call, under each blend mode, must change no pixel outside a 2 by 2 clip. With a
// zero-width clip it must change none at all.
TEST_F(RenderTest, NoDrawingLeavesTheClip) {
  const int32_t white = Filled(8, 8, 0xFFFFFFFFu);
  // Images copied, stretched past the edges and rotated, filled and outlined rectangles, and thin
  // and wide segments, so that each drawing path meets the clip.
  const std::function<void()> draws[] = {
      [&] { DrawPart(0, 0, 0, 0, 8, 8, white, true, false, false); },
      [&] { DrawPart(0, 0, 0, 0, 8, 8, white, false, true, true); },
      [&] { DrawStretched(-4, -4, 12, 12, white, true); },
      [&] { DrawPartRotated(4, 4, 0, 0, 8, 8, 3.0, 0.3, white, true, false, false); },
      [&] { DrawRectangle(-1, -1, 9, 9, 0xFFFFFFFFu, true); },
      [&] { DrawRectangle(2, 2, 6, 6, 0xFFFFFFFFu, false); },
      [&] { DrawSegment(0, 0, 8, 8, 0xFFFFFFFFu, 1); },
      [&] { DrawSegment(0, 4, 8, 4, 0xFFFFFFFFu, 9); },
  };
  // Only the '.' cells are checked, since a draw such as the outline need not cover the inside of
  // the clip.
  const Rows inner = {"........", "........", "........", "...##...",
                      "...##...", "........", "........", "........"};
  for (size_t i = 0; i < std::size(draws); ++i) {
    SCOPED_TRACE(i);
    // The parameter is 255 each time, so the clip is the only thing that can keep a pixel black.
    for (const int blend : {BlendNone, BlendAlpha, BlendAdd}) {
      SetBlend(blend, 255);
      ClearDrawTarget();
      SetClipRect(3, 3, 5, 5);
      draws[i]();
      const Rows mask = Mask();
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          if (inner[y][x] == '.') {
            EXPECT_EQ(mask[y][x], '.') << x << "," << y;
          }
        }
      }
      ClearDrawTarget();
      SetClipRect(3, 0, 3, 8);  // zero width: nothing at all
      draws[i]();
      EXPECT_EQ(Mask(), Rows(8, "........"));
    }
  }
}

// A clip persists across draws and clears until SetClipRect, ResetClipRect or a change of draw
// target replaces it.
TEST_F(RenderTest, ClipStaysUntilChangedAndDrawTargetResetsIt) {
  const int32_t other = MakeOffscreen(8, 8, false);
  graphs_.push_back(other);
  // With the exclusive corner this clip holds pixels 0 and 1 on each axis, so (1,1) turns white
  // and (2,2) stays black.
  SetClipRect(0, 0, 2, 2);
  SetBlend(BlendAlpha, 255);
  SetColourMultiply(255, 255, 255);
  DrawRectangle(0, 0, 8, 8, 0xFFFFFFFFu, true);
  EXPECT_EQ(At(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(At(2, 2), kBlack);
  // Clearing ignores the clip.
  ClearDrawTarget();
  // Switching away and back is enough to restore the whole-target clip, as the fill reaching (7,7)
  // shows.
  SetDrawTarget(other);
  SetDrawTarget(target_);  // the clip is the whole target again
  DrawRectangle(0, 0, 8, 8, 0xFFFFFFFFu, true);
  EXPECT_EQ(At(7, 7), 0xFFFFFFFFu);
  SetClipRect(0, 0, 1, 1);
  // Undoes the 1 by 1 clip just set, so the clear and the fill below cover the whole target.
  ResetClipRect();
  ClearDrawTarget();
  EXPECT_EQ(At(0, 0), kBlack);
  DrawRectangle(0, 0, 8, 8, 0xFFFFFFFFu, true);
  EXPECT_EQ(At(7, 7), 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// Source alpha, transparency and the colour key

TEST_F(RenderTest, TransparencyUsesSourceAlphaOrIgnoresIt) {
  // Alpha 0, 128 and 255 over a grey background of 100.
  const int32_t g = Graph(4, 1, {0x00FF0000u, 0x80C86432u, 0xFFC86432u, 0xFF000000u});
  // The expected row for each flag. When source alpha is used, the half-alpha pixel mixes with the
  // grey: red is round((200*128 + 100*127) / 255) = 150 and blue is round((50*128 + 100*127) /
  // 255) = 75. When alpha is ignored, each colour is copied whole and its alpha becomes 255.
  const struct {
    bool transparent;
    uint32_t want[4];
  } cases[] = {
      {true, {0xFF646464u, 0xFF96644Bu, 0xFFC86432u, 0xFF000000u}},
      {false, {0xFFFF0000u, 0xFFC86432u, 0xFFC86432u, 0xFF000000u}},
  };
  for (const auto& c : cases) {
    for (const int blend : {BlendNone, BlendAlpha}) {
      SCOPED_TRACE(testing::Message() << c.transparent << " " << blend);
      // Repaints the grey with BlendNone before each case, so no earlier draw shows through.
      SetBlend(BlendNone, 255);
      DrawRectangle(0, 0, 8, 8, 0xFF646464u, true);
      SetBlend(blend, 255);
      DrawPart(1, 2, 0, 0, 4, 1, g, c.transparent, false, false);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(At(1 + i, 2), c.want[i]) << i;
      EXPECT_EQ(At(0, 2), 0xFF646464u);
      EXPECT_EQ(At(5, 2), 0xFF646464u);
    }
  }
}

TEST_F(RenderTest, ColourKeyedPixelsOfLoadedImagesAreSkippedWhenTransparent) {
  // The gtest random seed goes into the name, so runs with different seeds write different files.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("quenda-render-key-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
       ".png");
  plat::Surface s;
  s.w = 4;
  s.h = 1;
  s.hasAlpha = false;
  s.px = {0xFF00FF00u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  ASSERT_TRUE(plat::WritePng(file.string(), s));
  SetTransparentColour(0, 255, 0);
  const int32_t g = LoadImageFile(file.string().c_str());
  // Removed before the ASSERT below, so a failed load still leaves no file behind.
  std::filesystem::remove(file);
  ASSERT_GT(g, 0);
  graphs_.push_back(g);
  DrawPart(0, 0, 0, 0, 4, 1, g, true, false, false);
  // Pixels of the key colour are skipped, so the cleared target shows at columns 0 and 2.
  EXPECT_EQ(At(0, 0), kBlack);
  EXPECT_EQ(At(1, 0), 0xFFFF0000u);
  EXPECT_EQ(At(2, 0), kBlack);
  EXPECT_EQ(At(3, 0), 0xFF0000FFu);
  // Without the transparency flag the key colour is drawn like any other.
  DrawPart(0, 1, 0, 0, 4, 1, g, false, false, false);
  EXPECT_EQ(At(0, 1), 0xFF00FF00u);
  EXPECT_EQ(At(2, 1), 0xFF00FF00u);
}

// ---------------------------------------------------------------------------
// Blending and colour multiply

TEST_F(RenderTest, BlendModesFollowThePixelRule) {
  // Source (200, 100, 50) over destination (40, 80, 120), worked out by hand.
  const struct {
    int mode, param;
    uint32_t src, dst, want;
  } cases[] = {
      {BlendNone, 0, 0xFFC86432u, 0xFF285078u, 0xFFC86432u},     // param unused
      {BlendAlpha, 0, 0xFFC86432u, 0xFF285078u, 0xFF285078u},    // nothing
      {BlendAlpha, -5, 0xFFC86432u, 0xFF285078u, 0xFF285078u},   // clamped to 0
      {BlendAlpha, 128, 0xFFC86432u, 0xFF285078u, 0xFF785A55u},  // 120, 90, 85
      {BlendAlpha, 255, 0xFFC86432u, 0xFF285078u, 0xFFC86432u},
      {BlendAlpha, 300, 0xFFC86432u, 0xFF285078u, 0xFFC86432u},  // clamped to 255
      {BlendAdd, 0, 0xFFC86432u, 0xFF285078u, 0xFF285078u},
      {BlendAdd, -5, 0xFFC86432u, 0xFF285078u, 0xFF285078u},
      {BlendAdd, 128, 0xFFC86432u, 0xFF285078u, 0xFF8C8291u},  // 40+100, 80+50, 120+25
      {BlendAdd, 255, 0xFFC86432u, 0xFF285078u, 0xFFF0B4AAu},
      {BlendAdd, 300, 0xFFC86432u, 0xFF285078u, 0xFFF0B4AAu},
      {BlendAdd, 255, 0xFFC86432u, 0xFF6414FAu, 0xFFFF78FFu},  // saturates at 255
      // Source alpha 128 under alpha 128: coverage round(128 * 128 / 255) = 64.
      {BlendAlpha, 128, 0x80C86432u, 0xFF285078u, 0xFF505566u},
      // Under blend none the coverage is the alpha itself.
      {BlendNone, 0, 0x80C86432u, 0xFF285078u, 0xFF785A55u},
      {BlendAdd, 128, 0x80C86432u, 0xFF285078u, 0xFF5A6985u},  // 40+50, 80+25, 120+13
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.param << " " << std::hex << c.src);
    const int32_t g = Filled(8, 8, c.src);
    // Lays the destination down with BlendNone, so it is copied exactly whatever the previous case
    // left.
    SetBlend(BlendNone, 255);
    DrawRectangle(0, 0, 8, 8, c.dst, true);
    SetBlend(c.mode, c.param);
    // Seven columns and then one: the wide path and the single pixel path.
    DrawPart(0, 0, 0, 0, 7, 8, g, true, false, false);
    DrawPart(7, 0, 0, 0, 1, 8, g, true, false, false);
    EXPECT_EQ(Pixels(), std::vector<uint32_t>(64, c.want));
    // Only opaque sources are repeated with a rectangle; the random test below expects a rectangle
    // whose top byte is cleared to blend as alpha 255.
    if (c.src >> 24 == 255) {
      // A rectangle of the colour blends the same way.
      SetBlend(BlendNone, 255);
      DrawRectangle(0, 0, 8, 8, c.dst, true);
      SetBlend(c.mode, c.param);
      DrawRectangle(0, 0, 8, 8, c.src, true);
      EXPECT_EQ(Pixels(), std::vector<uint32_t>(64, c.want));
    }
  }
}

// Multiply values are clamped to 0..255 and scale each source channel by round(s * m / 255); for
// example green 100 under 128 gives 50. The setting applies to images and rectangles alike and
// stays until it is set again.
TEST_F(RenderTest, ColourMultiplyScalesEachChannelAndStays) {
  const struct {
    int r, g, b, mode, param;
    uint32_t src, dst, want;
  } cases[] = {
      {255, 128, 0, BlendNone, 255, 0xFFC86432u, 0xFF285078u, 0xFFC83200u},  // 200, 50, 0
      {10, 20, 30, BlendNone, 255, 0xFFFFFFFFu, 0xFF285078u, 0xFF0A141Eu},
      {-4, 999, 255, BlendNone, 255, 0xFFC86432u, 0xFF285078u, 0xFF006432u},  // clamped
      // The outline pass: a black copy at half strength, round(d * 128 / 255).
      {0, 0, 0, BlendAlpha, 127, 0xFFC86432u, 0xFF285078u, 0xFF14283Cu},
      {128, 128, 128, BlendAdd, 255, 0xFFC86432u, 0xFF285078u, 0xFF8C8291u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    const int32_t g = Filled(8, 8, c.src);
    SetBlend(BlendNone, 255);
    SetColourMultiply(255, 255, 255);
    DrawRectangle(0, 0, 8, 8, c.dst, true);
    SetBlend(c.mode, c.param);
    SetColourMultiply(c.r, c.g, c.b);
    // Columns 0 to 4 take the image and columns 5 to 7 the rectangle; both must give the same
    // pixel.
    DrawPart(0, 0, 0, 0, 5, 8, g, true, false, false);
    DrawRectangle(5, 0, 8, 8, c.src, true);
    EXPECT_EQ(Pixels(), std::vector<uint32_t>(64, c.want));
  }
  // With the multiply back at white, BlendNone copies the colour exactly even at parameter 0,
  // since that mode ignores its parameter.
  SetColourMultiply(255, 255, 255);
  SetBlend(BlendNone, 0);
  DrawRectangle(0, 0, 8, 8, 0xFF123456u, true);
  EXPECT_EQ(At(3, 3), 0xFF123456u);
}

// The pixel rule written out plainly: x / 255 rounded half up is
// floor((2x + 255) / 510).
uint32_t Rounded(uint32_t x) { return (2 * x + 255) / 510; }

// The reference result of source s over destination d, worked straight from the rule. Coverage k
// is the source alpha under BlendNone and round(alpha * param / 255) otherwise. param is not
// clamped here, so callers keep it within 0..255.
uint32_t RulePixel(uint32_t d, uint32_t s, int mode, int param, uint32_t multiply) {
  const uint32_t a = s >> 24;
  const uint32_t k = mode == BlendNone ? a : Rounded(a * static_cast<uint32_t>(param));
  uint32_t out = 0;
  // At the alpha byte both the source and the multiply count as 255. BlendAdd then gives min(255,
  // da + k), and the mix gives round((255k + da(255 - k)) / 255): 255 on an opaque destination and
  // k on a clear one.
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t m = shift == 24 ? 255 : (multiply >> shift) & 255;
    // The source channel scaled by the multiply: 200 under 0x80 gives Rounded(25600) = (51200 +
    // 255) / 510 = 100.
    const uint32_t c = shift == 24 ? 255 : Rounded(((s >> shift) & 255) * m);
    const uint32_t dc = (d >> shift) & 255;
    // BlendAdd adds the covered source and saturates at 255; the other modes mix by k. For example
    // k = 128, c = 200, dc = 40 gives round(30680 / 255) = 120.
    const uint32_t r =
        mode == BlendAdd ? std::min(255u, dc + Rounded(c * k)) : Rounded(c * k + dc * (255 - k));
    out |= r << shift;
  }
  return out;
}

// Every instruction-set level of the span code (as far as this machine runs
// them), on images and on rectangles, opaque and alpha targets, and widths
// that leave partial groups of every vector size or are shorter than any.
TEST_F(RenderTest, EveryModeMatchesThePixelRuleOnRandomPixels) {
  // A fixed seed, so a failing pixel comes back on every run.
  std::mt19937 rng(12345);
  // Alphas come in runs of four: all 0, all 255, or mixed, so that every
  // shortcut of the span code is taken.
  auto sourcePixels = [&](int n) {
    // Pixels come in groups of four that share one kind: alpha 0, alpha 255, or a random alpha for
    // each pixel. A last group shorter than four stops at n.
    std::vector<uint32_t> px(n);
    for (int i = 0; i < n; i += 4) {
      const uint32_t kind = rng() % 3;
      for (int j = i; j < std::min(n, i + 4); ++j) {
        const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : rng() & 255;
        px[j] = a << 24 | (rng() & 0xFFFFFF);
      }
    }
    return px;
  };
  // The fixture's target and three offscreen targets of odd sizes; whether each one has alpha is
  // read back from its pixels below.
  const int32_t targets[] = {target_, MakeOffscreen(21, 3, false), MakeOffscreen(7, 5, true),
                             MakeOffscreen(3, 4, true)};
  for (size_t i = 1; i < std::size(targets); ++i) graphs_.push_back(targets[i]);
  // Packed as 0xRRGGBB: no change, all black, and a mix of full, half and small channels.
  const uint32_t multiplies[] = {0xFFFFFF, 0x000000, 0xFF8007};
  for (const int level : SpanLevels()) {
    plat::render::SetSpanLevel(level);
    for (const int32_t t : targets) {
      SetDrawTarget(t);
      const bool opaque = !inspect::GraphPixels(t)->hasAlpha;
      const int w = inspect::GraphPixels(t)->w, h = inspect::GraphPixels(t)->h;
      for (const int mode : {BlendNone, BlendAlpha, BlendAdd}) {
        // Kept within 1..255 because RulePixel does not clamp.
        for (const int param : {1, 64, 127, 128, 254, 255}) {
          for (const uint32_t m : multiplies) {
            SCOPED_TRACE(testing::Message()
                         << "level " << level << " target " << w << "x" << h << " mode " << mode
                         << " param " << param << " multiply " << std::hex << m);
            SetColourMultiply(static_cast<int>(m >> 16), static_cast<int>(m >> 8 & 255),
                              static_cast<int>(m & 255));
            SetBlend(mode, param);
            for (const bool rectangle : {false, true}) {
              // Random target pixels, written straight into the target.
              std::vector<uint32_t> before(static_cast<size_t>(w) * h);
              // Opaque targets get alpha 255, so the check below can demand that they stay opaque;
              // alpha targets get every byte random.
              for (uint32_t& p : before) p = opaque ? 0xFF000000u | (rng() & 0xFFFFFF) : rng();
              // Written straight into the surface, so the destination is exactly before and no
              // blending or clip takes part.
              plat::GraphSurface(t)->px = before;
              // For the rectangle, every entry is the one opaque colour it is drawn in; the image
              // case replaces these with random pixels.
              std::vector<uint32_t> src(before.size(), 0xFF000000u | (rng() & 0xFFFFFF));
              if (rectangle) {
                DrawRectangle(0, 0, w, h, src[0] & 0xFFFFFFu, true);
              } else {
                src = sourcePixels(w * h);
                DrawPart(0, 0, 0, 0, w, h, Graph(w, h, src), true, false, false);
              }
              const std::vector<uint32_t>& got = inspect::GraphPixels(t)->px;
              for (size_t i = 0; i < got.size(); ++i) {
                // An ASSERT, so the test stops at the first wrong pixel instead of reporting
                // thousands.
                ASSERT_EQ(got[i], RulePixel(before[i], src[i], mode, param, m))
                    << "pixel " << i << (rectangle ? " of the rectangle" : "");
                if (opaque) {
                  ASSERT_EQ(got[i] >> 24, 255u);  // opaque targets stay opaque
                }
              }
            }
          }
        }
      }
    }
  }
}

// An alpha target starts at zero in every byte. A draw onto a clear pixel leaves the coverage as
// its alpha, 0x80 here. An opaque rectangle replaces a pixel outright, and clearing fills with
// kBlack rather than with zero.
TEST_F(RenderTest, AlphaTargetsStartClearAndGainCoverage) {
  const int32_t t = MakeOffscreen(4, 4, true);
  graphs_.push_back(t);
  EXPECT_EQ(inspect::GraphPixels(t)->px, std::vector<uint32_t>(16, 0u));
  SetDrawTarget(t);
  const int32_t g = Filled(4, 4, 0x80C86432u);
  DrawPart(0, 0, 0, 0, 4, 4, g, true, false, false);
  // round(c * 128 / 255) with alpha 128: 100, 50, 25.
  EXPECT_EQ(inspect::GraphPixels(t)->px[5], 0x80643219u);
  DrawRectangle(0, 0, 1, 1, 0xFF112233u, true);
  EXPECT_EQ(inspect::GraphPixels(t)->px[0], 0xFF112233u);
  ClearDrawTarget();
  EXPECT_EQ(inspect::GraphPixels(t)->px, std::vector<uint32_t>(16, kBlack));
}

// A target used as its own source must be read as it stood before the call. Shifting right by one
// gives each column the column to its left, rather than smearing column 0 along the row.
TEST_F(RenderTest, DrawingATargetOntoItselfReadsItAsItWasBefore) {
  const int32_t g = Graph(8, 8, NumberedPixels(8, 8));
  DrawPart(0, 0, 0, 0, 8, 8, g, false, false, false);
  DrawPart(1, 0, 0, 0, 7, 8, target_, false, false, false);
  EXPECT_EQ(Pixels(), Mapped([](int x, int y) { return std::pair{x == 0 ? 0 : x - 1, y}; }));
  DrawPart(0, 0, 0, 0, 8, 8, g, false, false, false);
  // Corners 8,0 and 0,8 run right to left, so the copy is mirrored: column x gets column 7 - x.
  DrawStretched(8, 0, 0, 8, target_, false);
  EXPECT_EQ(Pixels(), Mapped([](int x, int y) { return std::pair{7 - x, y}; }));
  DrawPart(0, 0, 0, 0, 8, 8, g, false, false, false);
  // A half turn about the centre at scale 1 sends (x, y) to (7 - x, 7 - y).
  DrawPartRotated(4, 4, 0, 0, 8, 8, 1.0, kPi, target_, false, false, false);
  EXPECT_EQ(Pixels(), Mapped([](int x, int y) { return std::pair{7 - x, 7 - y}; }));
}

// ---------------------------------------------------------------------------
// Handles

TEST_F(RenderTest, InvalidAndReleasedHandlesDrawNothing) {
  // A handle releases only once: the first release returns 0, the second returns -1, and the
  // pixels are gone.
  const int32_t released = Filled(4, 4, 0xFFFFFFFFu);
  EXPECT_EQ(ReleaseHandle(released), 0);
  EXPECT_EQ(ReleaseHandle(released), -1);
  EXPECT_EQ(inspect::GraphPixels(released), nullptr);
  // The released handle, a negative one, zero, the back buffer and one never made. None may draw
  // as a source or report a size, and the output arguments keep their values.
  for (const int32_t h : {released, -1, 0, BackBuffer, 999999}) {
    SCOPED_TRACE(h);
    DrawPart(0, 0, 0, 0, 4, 4, h, false, false, false);
    DrawStretched(0, 0, 8, 8, h, false);
    DrawPartRotated(4, 4, 0, 0, 4, 4, 1.0, 0.5, h, false, false, false);
    EXPECT_EQ(Mask(), Rows(8, "........"));
    int w = 7, hh = 7;
    EXPECT_EQ(GetGraphSize(h, &w, &hh), -1);
    EXPECT_EQ(w, 7);
    // The back buffer is left out here because it is a draw target, as the last test shows when
    // the current target falls back to it.
    if (h != BackBuffer) {
      EXPECT_EQ(SetDrawTarget(h), -1);
      EXPECT_EQ(inspect::CurrentDrawTarget(), target_);
    }
  }
  int w = 0, h = 0;
  EXPECT_EQ(GetGraphSize(target_, &w, &h), 0);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  // Zero and negative sizes are refused, as is a pixel list whose length is not w * h.
  EXPECT_EQ(MakeOffscreen(0, 4, false), -1);
  EXPECT_EQ(MakeOffscreen(4, -1, true), -1);
  EXPECT_EQ(inspect::MakeGraphFromPixels(2, 2, {1, 2, 3}), -1);
}

// Three rounds make and release two handles each; all six must be positive and distinct.
TEST_F(RenderTest, HandlesAreNeverReused) {
  std::vector<int32_t> seen;
  for (int round = 0; round < 3; ++round) {
    const int32_t a = MakeOffscreen(2, 2, false);
    const int32_t b = inspect::MakeGraphFromPixels(1, 1, {kBlack});
    for (const int32_t h : {a, b}) {
      ASSERT_GT(h, 0);
      for (const int32_t old : seen) EXPECT_NE(h, old);
      seen.push_back(h);
    }
    EXPECT_EQ(ReleaseHandle(a), 0);
    EXPECT_EQ(ReleaseHandle(b), 0);
  }
}

// Releasing the current target makes the back buffer current, so later draws go there and not into
// the freed pixels.
TEST_F(RenderTest, ReleasingTheDrawTargetFallsBackToTheBackBuffer) {
  const int32_t t = MakeOffscreen(4, 4, false);
  ASSERT_EQ(SetDrawTarget(t), 0);
  EXPECT_EQ(inspect::CurrentDrawTarget(), t);
  EXPECT_EQ(ReleaseHandle(t), 0);
  EXPECT_EQ(inspect::CurrentDrawTarget(), BackBuffer);
  DrawRectangle(0, 0, 4, 4, 0xFFFFFFFFu, true);  // must not touch freed pixels
  EXPECT_EQ(SetDrawTarget(t), -1);
}

}  // namespace
