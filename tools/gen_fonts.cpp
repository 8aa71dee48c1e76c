// The six font sheets. Each font has 64 glyphs (codes 33..96) in square cells
// of s = 8, 16 or 24 pixels, 8 cells to a row in code order. Glyph pixels are
// opaque white (the game tints them by colour multiply), the rest is clear.
//
// The 16 and 24 fonts are the 5 x 7 design with every pixel a 2 x 2 or 3 x 3
// block: crisp and unambiguous (smoothing upscalers made "B" look like "8").
// An edge sheet holds the one-pixel ring around each glyph (8-neighbourhood),
// on the same grid, so that drawing it in black over the base font outlines
// the text.
//
// The 8-pixel glyph stands in columns 1..5 and rows 0..6 of its cell: its ring
// covers columns 0..6 and rows -1..7. Row -1 belongs to the cell above the pen
// position, which font8_edge.png holds in a second grid 64 pixels to the right
// (the game draws that cell 8 pixels above the pen). The larger glyphs leave a
// margin, so their rings fit inside the cell.
#include <filesystem>
#include <string>

#include "tools/canvas.h"
#include "tools/datagen.h"
#include "tools/font_table.h"

namespace datagen {

namespace {

constexpr int kCellsPerRow = 8;
constexpr int kGridCells = kGlyphCount / kCellsPerRow;  // rows of the grid

struct FontLayout {
  const char* baseFile;
  const char* edgeFile;
  int cell;    // cell size in pixels
  int scale;   // glyph pixel size
  int glyphX;  // glyph position inside the cell
  int glyphY;
  bool upperGrid;  // the edge sheet also holds the cells above (8-pixel font)
};

constexpr FontLayout kFonts[] = {
    {"font8.png", "font8_edge.png", 8, 1, 1, 0, true},
    {"font16.png", "font16_edge.png", 16, 2, 2, 1, false},
    {"font24.png", "font24_edge.png", 24, 3, 3, 1, false},
};

// The glyph of `code` as drawn in its cell, by pixel position relative to the
// cell's top-left (also outside the cell, where it is simply clear).
bool Ink(const FontLayout& f, int code, int x, int y) {
  const int gx = x - f.glyphX, gy = y - f.glyphY;
  if (gx < 0 || gy < 0) return false;
  return GlyphPixel(code, gx / f.scale, gy / f.scale);
}

bool Ring(const FontLayout& f, int code, int x, int y) {
  if (Ink(f, code, x, y)) return false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (Ink(f, code, x + dx, y + dy)) return true;
  return false;
}

void CheckFits(const FontLayout& f) {
  // Glyph and ring inside the cell (the ring may use the row above only when
  // the sheet has the upper grid).
  const int right = f.glyphX + kGlyphWidth * f.scale;  // one past the glyph
  const int bottom = f.glyphY + kGlyphHeight * f.scale;
  const int top = f.upperGrid ? -f.cell : 0;
  if (f.glyphX < 1 || right + 1 > f.cell || f.glyphY - 1 < top || bottom + 1 > f.cell)
    throw Error(std::string(f.baseFile) + ": glyph and edge do not fit the cell");
}

void WriteFont(const std::filesystem::path& dir, const FontLayout& f) {
  CheckFits(f);
  const int size = kCellsPerRow * f.cell;
  Canvas base(size, kGridCells * f.cell);
  Canvas edge(f.upperGrid ? 2 * size : size, kGridCells * f.cell);
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    const int index = code - kFirstGlyphCode;
    const int cellX = index % kCellsPerRow * f.cell, cellY = index / kCellsPerRow * f.cell;
    for (int y = 0; y < f.cell; ++y) {
      for (int x = 0; x < f.cell; ++x) {
        if (Ink(f, code, x, y)) base.Set(cellX + x, cellY + y, kWhite);
        if (Ring(f, code, x, y)) edge.Set(cellX + x, cellY + y, kWhite);
        // The upper grid's cell stands directly above the pen's cell.
        if (f.upperGrid && Ring(f, code, x, y - f.cell))
          edge.Set(size + cellX + x, cellY + y, kWhite);
      }
    }
  }
  base.Save(dir / f.baseFile);
  edge.Save(dir / f.edgeFile);
}

}  // namespace

void GenerateFonts(const std::filesystem::path& dataDir) {
  for (const FontLayout& f : kFonts) WriteFont(dataDir / "graphics", f);
}

}  // namespace datagen
