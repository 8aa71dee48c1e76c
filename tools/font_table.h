// The placeholder bitmap font: 5 x 7 glyphs for the character codes 33 ("!")
// to 96 ("`"), i.e. digits, upper-case letters and the punctuation between
// them. The font sheets and the labels of placeholder sprites are drawn from it.
#pragma once

namespace datagen {

constexpr int kFirstGlyphCode = 33;
constexpr int kLastGlyphCode = 96;
constexpr int kGlyphCount = kLastGlyphCode - kFirstGlyphCode + 1;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// Whether the code has a glyph (33..96).
bool HasGlyph(int code);
// Whether pixel (x, y) of the glyph of `code` is set; x 0..4 from the left,
// y 0..6 from the top. False outside the glyph or for codes without one.
bool GlyphPixel(int code, int x, int y);

}  // namespace datagen
