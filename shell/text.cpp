#include "shell/text.h"

#include <cstdint>
#include <type_traits>

#include "platform/platform.h"
#include "shell/sheets.h"

namespace {

constexpr unsigned kFirstGlyph = 33;
constexpr unsigned kLastGlyph = 96;
constexpr int kCellsPerRow = 8;
// Font8Edge: the cells drawn above the pen stand in a second grid this far
// to the right in the sheet.
constexpr int kUpperGridOffset = 64;
constexpr int kCentredLimit = 160;

bool HasGlyph(unsigned code) { return code >= kFirstGlyph && code <= kLastGlyph; }

// Both drawers: `code(k)` gives the unsigned code of character k, 0 at the end.
template <class Text>
void DrawGlyphs(const Text* text, int x, int y, int font, int spacing) {
  const int cell = FontCellSize(font);
  if (text == nullptr || cell == 0) return;
  const int32_t sheet = FontSheet[font];
  const int advance = cell + spacing;
  using Code = std::make_unsigned_t<Text>;
  for (int k = 0; text[k] != 0; ++k) {
    const unsigned code = static_cast<Code>(text[k]);
    if (!HasGlyph(code)) continue;
    const int index = static_cast<int>(code - kFirstGlyph);
    DrawPart(x + k * advance, y, index % kCellsPerRow * cell, index / kCellsPerRow * cell, cell,
             cell, sheet, true, false, false);
  }
  if (font != Font8Edge) return;
  for (int k = 0; text[k] != 0; ++k) {
    const unsigned code = static_cast<Code>(text[k]);
    if (!HasGlyph(code)) continue;
    const int index = static_cast<int>(code - kFirstGlyph);
    DrawPart(x + k * advance, y - cell, kUpperGridOffset + index % kCellsPerRow * cell,
             index / kCellsPerRow * cell, cell, cell, sheet, true, false, false);
  }
}

}  // namespace

void DrawBitmapText(const char* text, int x, int y, int font, int spacing) {
  DrawGlyphs(text, x, y, font, spacing);
}

void DrawBitmapTextWide(const char16_t* text, int x, int y, int font, int spacing) {
  DrawGlyphs(text, x, y, font, spacing);
}

bool DrawCenteredText(const char16_t* text, int left, int right, int y, int font, int spacing) {
  int n = 0;
  if (text != nullptr)
    while (n < kCentredLimit && text[n] != 0) ++n;
  if (n >= kCentredLimit) return false;
  // Integer divisions truncate toward zero, also for negative spans.
  const int x = left + (right - left) / 2 - (n * (FontCellSize(font) + spacing)) / 2 + spacing / 2;
  DrawBitmapTextWide(text, x, y, font, spacing);
  return true;
}

void DrawPaddedNumber(int value, uint8_t digits, int x, int y, char pad, int font, int spacing) {
  char text[256 + 1];
  int64_t rest = value;
  // A value too wide for the positions is held at the largest that fits.
  int64_t limit = 1;
  for (int i = 0; i < digits && limit <= INT32_MAX; ++i) limit *= 10;
  if (rest >= limit) rest = limit - 1;
  bool leading = true;
  for (int i = 0; i < digits; ++i) {
    // 10 to the power (digits - 1 - i), held just above any int value.
    int64_t p = 1;
    for (int e = digits - 1 - i; e > 0 && p <= INT32_MAX; --e) p *= 10;
    if (rest < p) {
      text[i] = (leading && i != digits - 1) ? pad : '0';
    } else {
      const int64_t d = rest / p;
      text[i] = static_cast<char>('0' + d);
      rest -= d * p;
      leading = false;
    }
  }
  text[digits] = '\0';
  DrawBitmapText(text, x, y, font, spacing);
}
