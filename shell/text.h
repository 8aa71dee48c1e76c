// Bitmap-font text: every glyph is a cell cut from a font sheet (FontSheet)
// with one DrawPart call. The font covers the codes 33 ("!") to 96 ("`");
// any other character is an empty cell that still moves the pen.
//
// None of these sets a blend mode or a colour: they draw under whatever the
// caller has set with SetBlend and SetColourMultiply.
#pragma once

#include <cstdint>

// Draws a zero-terminated narrow text with the pen's top-left at (x, y). The
// pen moves by the font's cell size plus `spacing` per character. Font8Edge
// also draws each glyph's upper edge cell (64 px to the right in its sheet)
// 8 px above the pen.
void DrawBitmapText(const char* text, int x, int y, int font, int spacing);
// The same for a zero-terminated 16-bit text.
void DrawBitmapTextWide(const char16_t* text, int x, int y, int font, int spacing);
// Draws a 16-bit text centred between the x positions left and right, its top
// at y. Texts of 160 characters or more are refused: false, nothing drawn.
bool DrawCenteredText(const char16_t* text, int left, int right, int y, int font, int spacing);
// Draws value right-aligned in exactly `digits` character positions, leading
// zeros written as `pad` (the last position always shows a digit). A value
// with more digits than positions shows as all nines.
void DrawPaddedNumber(int value, uint8_t digits, int x, int y, char pad, int font, int spacing);
