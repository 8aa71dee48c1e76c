// The stone sheet ("stones"): for each stone type s (0 .. 4) its nine-slice
// in rows 0 .. 2, columns 3s + 1 .. 3s + 3, and its centre ornaments in rows
// 3 .. 5, columns 3s .. 3s + 2 (one cell, two side by side, two stacked, two
// by two). A block reads as a framed slab: dark rim, light top and left,
// shaded bottom and right, a faint stone texture inside; the ornament is an
// emblem of the type's shape, with clear pixels around it for the outline
// that the ornament layer is drawn with.
#include <cmath>

#include "tools/canvas.h"
#include "tools/map_build.h"

namespace datagen {

namespace {

constexpr int kStoneTypes = 5;

struct StoneColours {
  uint32_t base, light, dark, emblem, core;
};

constexpr StoneColours kColours[kStoneTypes] = {
    {Rgb(150, 150, 162), Rgb(204, 204, 216), Rgb(78, 78, 94), Rgb(236, 206, 84),
     Rgb(255, 246, 190)},
    {Rgb(204, 172, 112), Rgb(236, 214, 160), Rgb(128, 98, 58), Rgb(236, 120, 60),
     Rgb(255, 214, 160)},
    {Rgb(92, 132, 200), Rgb(150, 188, 240), Rgb(40, 60, 120), Rgb(120, 236, 250),
     Rgb(230, 252, 255)},
    {Rgb(188, 92, 82), Rgb(230, 150, 132), Rgb(108, 40, 40), Rgb(250, 200, 90), Rgb(255, 240, 200)},
    {Rgb(140, 102, 178), Rgb(190, 160, 222), Rgb(70, 42, 100), Rgb(240, 140, 230),
     Rgb(255, 220, 250)},
};

// Whether (px, py), relative to the centre of an emblem with half sizes
// (a, b), lies inside the type's shape.
bool EmblemInk(int type, double px, double py, double a, double b) {
  const double u = std::abs(px) / a, v = std::abs(py) / b;
  switch (type) {
    case 0:  // diamond
      return u + v <= 1.0;
    case 1:  // disc
      return u * u + v * v <= 1.0;
    case 2:  // cross
      return (u <= 0.36 && v <= 1.0) || (v <= 0.36 && u <= 1.0);
    case 3:  // ring
      return u * u + v * v <= 1.0 && u * u + v * v >= 0.3;
    default:  // star: a diamond with a disc core
      return u + v <= 1.0 || u * u + v * v <= 0.45;
  }
}

void DrawOrnament(Canvas& sheet, int type, int cols, int rows, int cellX, int cellY) {
  const StoneColours& k = kColours[type];
  const int w = cols * kTile, h = rows * kTile;
  const double a = w / 2.0 - 3.0, b = h / 2.0 - 3.0;
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      const double dx = px + 0.5 - w / 2.0, dy = py + 0.5 - h / 2.0;
      if (!EmblemInk(type, dx, dy, a, b)) continue;
      const bool inner = EmblemInk(type, dx, dy, a - 2.0, b - 2.0);
      sheet.Set(cellX + px, cellY + py, inner ? (dy < -b / 4 ? k.core : k.emblem) : k.dark);
    }
  }
}

}  // namespace

void DrawStoneCell(Canvas& sheet, int x, int y, int type, int position) {
  const StoneColours& k = kColours[type];
  const int col = position % 3, row = position / 3;
  sheet.FillRect(x, y, kTile, kTile, k.base);
  // Texture: the same few chips in every cell, so interiors tile seamlessly.
  sheet.FillRect(x + 3, y + 5, 3, 1, k.dark);
  sheet.FillRect(x + 10, y + 11, 3, 1, k.dark);
  sheet.Set(x + 12, y + 3, k.light);
  sheet.Set(x + 5, y + 12, k.light);
  if (row == 0) {
    sheet.FillRect(x, y + 1, kTile, 2, k.light);
    sheet.FillRect(x, y, kTile, 1, k.dark);
  }
  if (row == 2) {
    sheet.FillRect(x, y + 13, kTile, 2, k.dark);
    sheet.FillRect(x, y + 15, kTile, 1, kBlack);
  }
  if (col == 0) {
    sheet.FillRect(x + 1, y + (row == 0 ? 1 : 0), 2,
                   kTile - (row == 0 ? 1 : 0) - (row == 2 ? 3 : 0), k.light);
    sheet.FillRect(x, y, 1, kTile, k.dark);
  }
  if (col == 2) {
    sheet.FillRect(x + 13, y + (row == 0 ? 3 : 0), 2, kTile - (row == 0 ? 3 : 0), k.dark);
    sheet.FillRect(x + 15, y, 1, kTile, kBlack);
  }
  // Rounded outer corners.
  if (row == 0 && col == 0) sheet.Set(x, y, kClear);
  if (row == 0 && col == 2) sheet.Set(x + 15, y, kClear);
  if (row == 2 && col == 0) sheet.Set(x, y + 15, kClear);
  if (row == 2 && col == 2) sheet.Set(x + 15, y + 15, kClear);
}

void DrawStoneChips(Canvas& sheet) {
  for (int s = 0; s < kStoneTypes; ++s) {
    for (int p = 0; p < 9; ++p)
      DrawStoneCell(sheet, kTile * (3 * s + 1 + p % 3), kTile * (p / 3), s, p);
    const int x = kTile * 3 * s;
    DrawOrnament(sheet, s, 1, 1, x, 3 * kTile);          // b + 48
    DrawOrnament(sheet, s, 2, 1, x + kTile, 3 * kTile);  // b + 49, b + 50
    DrawOrnament(sheet, s, 1, 2, x, 4 * kTile);          // b + 64 over b + 80
    DrawOrnament(sheet, s, 2, 2, x + kTile, 4 * kTile);  // b + 65, 66 over 81, 82
  }
}

}  // namespace datagen
