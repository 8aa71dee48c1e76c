// Bitmap-font text on the real font sheets of the generated data. Every check
// compares the drawn target with a picture built from the sheet's own cells, so
// the tests hold whatever the glyphs look like.
#include "shell/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/sheets.h"
#include "tests/support/harness.h"

namespace {

// The offscreen target the text is drawn into. Text that runs past its edges is clipped both there
// and in PaintRect.
constexpr int kW = 512;
constexpr int kH = 64;
// The pixel value both Blank and DrawnIsBlank use for a cleared target: alpha 0xFF, colour zero.
constexpr uint32_t kBlack = 0xFF000000u;

// Indexed by font number, in the order that CellSizes checks: 8, 16, 16, 8, 24, 24.
const char* const kFontFiles[kFontCount] = {
    QUENDA_DATA_DIR "/graphics/font8.png",       QUENDA_DATA_DIR "/graphics/font16.png",
    QUENDA_DATA_DIR "/graphics/font16_edge.png", QUENDA_DATA_DIR "/graphics/font8_edge.png",
    QUENDA_DATA_DIR "/graphics/font24.png",      QUENDA_DATA_DIR "/graphics/font24_edge.png",
};

// One channel of a source pixel written over a destination with coverage k
// (blend none, white multiply), rounded half up as the renderer does.
uint32_t Over(uint32_t d, uint32_t s, uint32_t k) {
  // Computes floor(x / 255 + 0.5) in integers, with x = s * k + d * (255 - k). k = 255 gives s and
  // k = 0 gives d.
  return (2 * (s * k + d * (255 - k)) + 255) / 510;
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inspect::UseHeadless(true);
    // The screen mode is set before PlatformInit.
    SetScreenMode(1024, 576, 32, 60);
    ASSERT_EQ(PlatformInit(), 0);
    // Clears the sheet handles before the fonts load, so FontSheet holds only the handles loaded
    // here.
    ResetSheetState();
    for (int f = 0; f < kFontCount; ++f) {
      FontSheet[f] = LoadImageFile(kFontFiles[f]);
      ASSERT_GT(FontSheet[f], 0) << kFontFiles[f];
    }
    // The last argument is false, which gives an offscreen without alpha.
    target_ = MakeOffscreen(kW, kH, false);
    ASSERT_EQ(SetDrawTarget(target_), 0);
    ClearDrawTarget();
    expected_ = Blank();
  }
  void TearDown() override {
    ResetSheetState();
    PlatformEnd();
  }

  static plat::Surface Blank() {
    plat::Surface s;
    s.w = kW;
    s.h = kH;
    s.hasAlpha = false;
    s.px.assign(kW * kH, kBlack);
    return s;
  }
  const plat::Surface& Drawn() const { return *inspect::GraphPixels(target_); }

  // Paints the sheet rectangle (sx, sy, size, size) of `font` into expected_
  // with its top-left at (x, y).
  void PaintRect(int x, int y, int font, int sx, int sy, int size) {
    const plat::Surface& sheet = *inspect::GraphPixels(FontSheet[font]);
    for (int v = 0; v < size; ++v) {
      for (int u = 0; u < size; ++u) {
        const int dx = x + u, dy = y + v;
        // Pixels outside the target are skipped, so glyphs that cross an edge still compare.
        if (dx < 0 || dy < 0 || dx >= kW || dy >= kH) continue;
        const uint32_t s = sheet.Row(sy + v)[sx + u];
        uint32_t& d = expected_.Row(dy)[dx];
        // The sheet pixel's alpha is the coverage. The result keeps alpha 0xFF because the target
        // has none.
        const uint32_t k = s >> 24;
        uint32_t out = kBlack;
        for (int shift = 0; shift < 24; shift += 8)
          out |= Over((d >> shift) & 0xFF, (s >> shift) & 0xFF, k) << shift;
        d = out;
      }
    }
  }
  // Paints the glyph of `code` (its cell in the grid of 8 per row).
  void PaintGlyph(int x, int y, int font, int code) {
    // Cells start at code 33, eight per row. For 'H' (72), i = 39: column 7, row 4, so the cell is
    // at (7s, 4s).
    const int s = FontCellSize(font), i = code - 33;
    // A cell with no ink would let the comparison pass even if nothing were drawn.
    ASSERT_TRUE(HasInk(font, i % 8 * s, i / 8 * s, s)) << "no ink for code " << code;
    PaintRect(x, y, font, i % 8 * s, i / 8 * s, s);
  }
  bool HasInk(int font, int sx, int sy, int size) const {
    const plat::Surface& sheet = *inspect::GraphPixels(FontSheet[font]);
    for (int v = 0; v < size; ++v)
      for (int u = 0; u < size; ++u)
        if ((sheet.Row(sy + v)[sx + u] >> 24) != 0) return true;
    return false;
  }

  // The drawn target equals expected_, pixel for pixel.
  void ExpectDrawn(const std::string& what) {
    const plat::Surface& got = Drawn();
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (got.Row(y)[x] != expected_.Row(y)[x] && differ++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(differ, 0) << what << ": first difference at (" << firstX << ", " << firstY << ")";
  }
  bool DrawnIsBlank() const {
    for (uint32_t p : Drawn().px)
      if (p != kBlack) return false;
    return true;
  }
  void Restart() {
    ClearDrawTarget();
    expected_ = Blank();
  }

  int32_t target_ = 0;
  plat::Surface expected_;
};

TEST_F(TextTest, HiScoreCellsAreFourteenApartWithSpacingMinusTwo) {
  // Font16 cells are 16 wide, so spacing -2 puts the pens 14 apart starting at 100.
  DrawBitmapText("HI-SCORE", 100, 28, Font16, -2);
  inspect::SavePng(harness::OutputDir() + "/text_hiscore.png", Drawn());
  const struct {
    char c;
    int x;
  } cells[] = {{'H', 100}, {'I', 114}, {'-', 128}, {'S', 142},
               {'C', 156}, {'O', 170}, {'R', 184}, {'E', 198}};
  for (const auto& cell : cells) PaintGlyph(cell.x, 28, Font16, cell.c);
  ExpectDrawn("HI-SCORE");
}

TEST_F(TextTest, CharactersWithoutGlyphLeaveEmptyCells) {
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<std::pair<char, int>> cells;  // glyph and its x
  };
  const Case cases[] = {
      {"lower-case middle", u"AbC", {{'A', 10}, {'C', 26}}},
      {"range ends", u"! `", {{'!', 10}, {'`', 26}}},
      {"just outside", u" a{\x7f", {}},
      // 0x141 would be "A" if only its low 8 bits were looked at.
      {"wide beyond 8 bits", u"A\u0141C\uffff", {{'A', 10}, {'C', 26}}},
  };
  for (const Case& c : cases) {
    Restart();
    // The wide version is drawn first, then the 8-bit string built from the same characters is
    // checked against the same picture.
    DrawBitmapTextWide(c.text.c_str(), 10, 20, Font8, 0);
    for (const auto& [glyph, x] : c.cells) PaintGlyph(x, 20, Font8, glyph);
    ExpectDrawn(std::string("wide ") + c.name);
    bool narrowable = true;
    std::string narrow;
    for (char16_t ch : c.text) {
      // The narrow check runs only if every character is below 0x100, so no bits are lost in the
      // cast.
      narrowable = narrowable && ch < 0x100;
      narrow += static_cast<char>(ch);
    }
    if (!narrowable) continue;
    ClearDrawTarget();
    DrawBitmapText(narrow.c_str(), 10, 20, Font8, 0);
    ExpectDrawn(std::string("narrow ") + c.name);
  }
  // 8-bit characters above 127 have no glyph either.
  Restart();
  DrawBitmapText("\xc1\xe0\xff", 10, 20, Font8, 0);
  EXPECT_TRUE(DrawnIsBlank());
}

TEST_F(TextTest, Font8EdgeDrawsTheUpperCellEightPixelsAbove) {
  DrawBitmapText("A", 100, 50, Font8Edge, 0);
  // 'A' is code 65, so i = 32: column 0, row 4, at (0, 32). The upper cell is 64 pixels to the
  // right, at (64, 32), and is drawn 8 pixels higher.
  PaintRect(100, 50, Font8Edge, 0, 32, 8);
  PaintRect(100, 42, Font8Edge, 64, 32, 8);
  ASSERT_TRUE(HasInk(Font8Edge, 64, 32, 8));
  ExpectDrawn("A");

  // The second pass uses the pen positions of the first, spacing included.
  Restart();
  // Spacing 2 steps the pen by 10 at each character, the space included, so 'B' lands at 120. 'B'
  // has i = 33, at (8, 32), with its upper cell at (72, 32).
  DrawBitmapTextWide(u"A B", 100, 50, Font8Edge, 2);
  PaintRect(100, 50, Font8Edge, 0, 32, 8);
  PaintRect(120, 50, Font8Edge, 8, 32, 8);
  PaintRect(100, 42, Font8Edge, 64, 32, 8);
  PaintRect(120, 42, Font8Edge, 72, 32, 8);
  inspect::SavePng(harness::OutputDir() + "/text_font8edge.png", Drawn());
  ExpectDrawn("A B");
}

TEST_F(TextTest, EveryFontUsesItsCellSizeAndNarrowEqualsWide) {
  const int spacings[] = {0, -2, 3};
  for (int font = 0; font < kFontCount; ++font) {
    for (int spacing : spacings) {
      Restart();
      DrawBitmapTextWide(u"0Z?", 4, 30, font, spacing);
      const int s = FontCellSize(font);
      const std::string what =
          "font " + std::to_string(font) + " spacing " + std::to_string(spacing);
      // The pen steps by the cell size plus the spacing.
      for (int k = 0; k < 3; ++k) PaintGlyph(4 + k * (s + spacing), 30, font, "0Z?"[k]);
      if (font == Font8Edge) {
        for (int k = 0; k < 3; ++k) {
          const int i = "0Z?"[k] - 33;
          // Font8Edge's upper cells are 8 pixels, drawn 8 pixels above the line.
          PaintRect(4 + k * (8 + spacing), 22, font, 64 + i % 8 * 8, i / 8 * 8, 8);
        }
      }
      ExpectDrawn(what);
      ClearDrawTarget();
      DrawBitmapText("0Z?", 4, 30, font, spacing);
      ExpectDrawn(what + " narrow");
    }
  }
}

TEST_F(TextTest, CellSizes) {
  const int sizes[kFontCount] = {8, 16, 16, 8, 24, 24};
  for (int font = 0; font < kFontCount; ++font) EXPECT_EQ(FontCellSize(font), sizes[font]) << font;
  // An unknown font has no cells, so text in it draws nothing.
  for (int font : {-1, kFontCount}) EXPECT_EQ(FontCellSize(font), 0) << font;
}

TEST_F(TextTest, CentredTextStartsWhereTheTruncatingFormulaSays) {
  const struct {
    const char16_t* text;
    int left, right, font, spacing, penX;
  } cases[] = {
      {u"GO", 0, 512, Font16, 0, 240},
      {u"READY", 0, 512, Font16, 0, 216},
      {u"READY", 0, 512, Font16, -2, 256 - 35 - 1},  // 5 * 14 / 2, then -2 / 2
      {u"A", 0, 511, Font8, -3, 255 - 2 - 1},        // 5 / 2 and -3 / 2 truncate toward 0
      {u"123", 100, 100, Font24, 0, 100 - 36},
      {u"GO", 300, 100, Font8, 1, 300 - 100 - 9},  // (100 - 300) / 2 is -100
  };
  for (const auto& c : cases) {
    Restart();
    // The formula is left + (right - left) / 2 - n * (size + spacing) / 2 + spacing / 2, in
    // truncating integers. For GO in Font16 that is 256 - 16 + 0 = 240.
    EXPECT_TRUE(DrawCenteredText(c.text, c.left, c.right, 8, c.font, c.spacing));
    expected_ = Drawn();
    ClearDrawTarget();
    DrawBitmapTextWide(c.text, c.penX, 8, c.font, c.spacing);
    ExpectDrawn("pen x " + std::to_string(c.penX));
  }
}

TEST_F(TextTest, CentredTextRefusesOneHundredSixtyCharacters) {
  const struct {
    size_t length;
    bool drawn;
  } cases[] = {{0, true}, {1, true}, {159, true}, {160, false}, {161, false}, {400, false}};
  for (const auto& c : cases) {
    const std::u16string text(c.length, u'7');
    Restart();
    EXPECT_EQ(DrawCenteredText(text.c_str(), 0, 512, 8, Font8, 0), c.drawn) << c.length;
    if (!c.drawn || c.length == 0) {
      EXPECT_TRUE(DrawnIsBlank()) << c.length;
      continue;
    }
    EXPECT_FALSE(DrawnIsBlank()) << c.length;
    expected_ = Drawn();
    ClearDrawTarget();
    // The expected pen is 256 - length * 4. It is negative for long strings, and clipping hides
    // what falls off the left edge.
    DrawBitmapTextWide(text.c_str(), 256 - static_cast<int>(c.length) * 8 / 2, 8, Font8, 0);
    ExpectDrawn("length " + std::to_string(c.length));
  }
}

TEST_F(TextTest, PaddedNumbers) {
  const struct {
    int value;
    int digits;
    char pad;
    const char* shown;
  } cases[] = {
      {7, 3, ' ', "  7"},
      {0, 3, ' ', "  0"},
      {1005, 6, '0', "001005"},
      {1005, 6, ' ', "  1005"},
      {-5, 2, ' ', " 0"},
      {-5, 2, '0', "00"},
      {0, 1, ' ', "0"},
      {12345678, 8, ' ', "12345678"},
      // A digit equal to the power of its position: the 1 of 100 is a digit.
      {100, 3, ' ', "100"},
      {1000, 8, '0', "00001000"},
      {10, 2, ' ', "10"},
      {2147483647, 12, '-', "--2147483647"},
      // Wider than the positions: held at the largest number that fits.
      {1234, 2, ' ', "99"},
      {100, 2, '0', "99"},
      {5, 0, ' ', ""},
  };
  for (const auto& c : cases) {
    Restart();
    // Each case is checked against plain text of the expected string, drawn at the same pen with
    // the same font and spacing.
    DrawPaddedNumber(c.value, static_cast<uint8_t>(c.digits), 20, 24, c.pad, Font16, -2);
    expected_ = Drawn();
    ClearDrawTarget();
    DrawBitmapText(c.shown, 20, 24, Font16, -2);
    ExpectDrawn(std::to_string(c.value) + " in " + std::to_string(c.digits) + " as \"" + c.shown +
                "\"");
  }
}

TEST_F(TextTest, GreyLeadingZerosUnderTheCallersColourAndBlend) {
  // The callers' two passes: grey zeros, then the significant digits in white.
  SetColourMultiply(120, 120, 120);
  // 1005 in eight zero-padded digits is 00001005. Cells 0 to 3 are the pads, drawn grey by the
  // multiplier 120, which is 0x78.
  DrawPaddedNumber(1005, 8, 0, 0, '0', Font8, 0);
  SetColourMultiply(255, 255, 255);
  // With a space as pad, the pads draw nothing, so the grey zeros stay. The digits 1005 in cells 4
  // to 7 are drawn again in white.
  DrawPaddedNumber(1005, 8, 0, 0, ' ', Font8, 0);
  inspect::SavePng(harness::OutputDir() + "/text_grey_zeros.png", Drawn());
  const plat::Surface& got = Drawn();
  for (int cell = 0; cell < 8; ++cell) {
    const uint32_t ink = cell < 4 ? 0xFF787878u : 0xFFFFFFFFu;
    int inked = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = cell * 8; x < cell * 8 + 8; ++x) {
        const uint32_t p = got.Row(y)[x];
        if (p == kBlack) continue;
        ++inked;
        EXPECT_EQ(p, ink) << "cell " << cell << " at " << x << ", " << y;
      }
    }
    EXPECT_GT(inked, 0) << "cell " << cell;
  }

  // Text leaves the blend and the multiplier as it found them.
  SetBlend(BlendAlpha, 128);
  SetColourMultiply(255, 0, 0);
  DrawBitmapText("8", 100, 0, Font8, 0);
  DrawCenteredText(u"8", 100, 120, 0, Font8, 0);
  DrawRectangle(200, 0, 201, 1, MakeColour(255, 255, 255), true);
  SetBlend(BlendNone, 0);
  SetColourMultiply(255, 255, 255);
  // The rectangle pixel shows red at half level over black, 0xFF800000. So the alpha-128 blend and
  // the red multiplier set before the text were still in force after it.
  EXPECT_EQ(got.Row(0)[200], 0xFF800000u);
}

}  // namespace
