// The backdrop sheet ("vexo_back"), shared by the scenery, hills, far and
// sky layers. Scenery is drawn in soft colours so it does not read as
// something to stand on. Pictures wider than a tile are drawn whole on a
// scratch canvas and cut into their tiles.
#include <algorithm>
#include <cmath>

#include "tools/canvas.h"
#include "tools/map_build.h"
#include "tools/map_tiles.h"

namespace datagen {

namespace {

constexpr uint32_t kLeaf = Rgb(58, 124, 78);
constexpr uint32_t kLeafLight = Rgb(92, 158, 98);
constexpr uint32_t kBark = Rgb(112, 82, 60);
constexpr uint32_t kPost = Rgb(170, 136, 100);
constexpr uint32_t kPostDark = Rgb(118, 90, 64);

// Tile t of a sheet sits at column t % 16 and row t / 16, in tiles kTile pixels wide. For example,
// t = 37 starts at pixel (5 * kTile, 2 * kTile).
int TileX(int t) { return kTile * (t % 16); }
int TileY(int t) { return kTile * (t / 16); }

// Copies a picture of cols x rows tiles into consecutive tiles from `first`
// (rows 16 tiles apart).
void CutInto(Canvas& sheet, const Canvas& picture, int first, int cols, int rows) {
  // Picture tile (k, j) goes to sheet tile first + 16 * j + k. A 2 x 3 picture at `first` = T
  // therefore fills T, T+1, T+16, T+17, T+32 and T+33. If first % 16 + cols exceeds 16, a row's
  // tiles spill onto the next sheet row.
  for (int j = 0; j < rows; ++j)
    for (int k = 0; k < cols; ++k) {
      const int t = first + 16 * j + k;
      sheet.Blit(picture, kTile * k, kTile * j, kTile, kTile, TileX(t), TileY(t));
    }
}

void Tree(Canvas& sheet) {
  // The picture is 32 x 48, which is the 2 x 3 tiles cut below. The trunk is drawn first, so the
  // leaf discs cover its top.
  Canvas p(32, 48);
  p.FillRect(13, 20, 6, 28, kBark);
  p.FillRect(13, 20, 2, 28, Rgb(138, 104, 78));
  p.Disc(16, 14, 13, kLeaf);
  p.Disc(10, 17, 8, kLeaf);
  p.Disc(22, 17, 8, kLeaf);
  // The lighter discs go last so that they paint over the leaves as highlights.
  p.Disc(12, 9, 5, kLeafLight);
  p.Disc(20, 12, 3, kLeafLight);
  CutInto(sheet, p, back::kTreeTopLeft, 2, 3);
}

void Bush(Canvas& sheet) {
  Canvas p(32, 16);
  p.Disc(9, 11, 7, kLeaf);
  p.Disc(21, 10, 8, kLeaf);
  p.Disc(15, 8, 6, kLeaf);
  p.Disc(13, 6, 2.5, kLeafLight);
  p.Disc(22, 6, 2.5, kLeafLight);
  CutInto(sheet, p, back::kBushLeft, 2, 1);
}

void Fence(Canvas& sheet, int t, bool end) {
  const int x = TileX(t), y = TileY(t);
  // An end piece stops its rails at 13 pixels and adds a second post at x + 11, which closes the
  // run. A middle piece runs its rails across the whole tile so that they join the next fence
  // tile.
  sheet.FillRect(x, y + 6, end ? 13 : kTile, 2, kPost);
  sheet.FillRect(x, y + 11, end ? 13 : kTile, 2, kPost);
  sheet.FillRect(x + 2, y + 3, 3, 13, kPostDark);
  if (end) sheet.FillRect(x + 11, y + 3, 3, 13, kPostDark);
}

void Cactus(Canvas& sheet) {
  Canvas p(16, 32);
  const uint32_t body = Rgb(64, 150, 96), dark = Rgb(40, 104, 66);
  // The body is 5 pixels wide with a disc rounding its top. Each arm is an upright bar joined to
  // the body by a short crossbar.
  p.FillRect(6, 3, 5, 29, body);
  p.Disc(8.5, 3.5, 2.5, body);
  p.FillRect(1, 11, 3, 7, body);
  p.FillRect(1, 17, 6, 3, body);
  p.FillRect(13, 7, 3, 7, body);
  p.FillRect(10, 13, 6, 3, body);
  p.FillRect(9, 4, 1, 28, dark);
  p.Set(7, 8, Rgb(240, 240, 220));
  p.Set(7, 16, Rgb(240, 240, 220));
  p.Set(7, 24, Rgb(240, 240, 220));
  CutInto(sheet, p, back::kCactusTop, 1, 2);
}

void Flag(Canvas& sheet) {
  Canvas p(16, 32);
  p.FillRect(3, 0, 2, 32, Rgb(190, 190, 200));
  p.Disc(4, 1, 2, Rgb(250, 210, 70));
  // The pennant's row width is 10 - 2 * |row - 4|. Rows 0 and 8 are 2 pixels wide and row 4 is 10,
  // so the flag points right at its middle row.
  for (int row = 0; row < 9; ++row)
    p.FillRect(5, 3 + row, 10 - std::abs(row - 4) * 2, 1, Rgb(226, 60, 60));
  CutInto(sheet, p, back::kFlagTop, 1, 2);
}

void Banner(Canvas& sheet) {
  Canvas p(48, 32);
  p.FillRect(4, 14, 3, 18, kPostDark);
  p.FillRect(41, 14, 3, 18, kPostDark);
  p.FillRect(0, 1, 48, 18, Rgb(236, 220, 150));
  p.Frame(0, 1, 48, 18, kPostDark, 2);
  p.Text(1, 3, "GOAL", Rgb(200, 40, 40), 2);
  CutInto(sheet, p, back::kBannerTopLeft, 3, 2);
}

void Rock(Canvas& sheet) {
  // The rock fits in one tile, so it is drawn straight onto the sheet without a scratch canvas.
  const int x = TileX(back::kRock), y = TileY(back::kRock);
  sheet.Disc(x + 8, y + 13, 7, Rgb(138, 134, 128));
  sheet.Disc(x + 6, y + 11, 3, Rgb(170, 166, 160));
}

void Sign(Canvas& sheet) {
  Canvas p(16, 32);
  p.FillRect(7, 12, 2, 20, kPostDark);
  p.FillRect(1, 3, 12, 9, kPost);
  p.Frame(1, 3, 12, 9, kPostDark);
  // Columns 12..15 shrink by one pixel at the top and bottom each step, which gives the board a
  // pointed right end. The lines below draw an arrow with its head at (9, 7).
  for (int k = 0; k < 4; ++k) p.FillRect(12 + k, 3 + k, 1, 9 - 2 * k, kPost);
  p.FillRect(3, 7, 7, 1, kPostDark);
  p.Line(7, 5, 9, 7, kPostDark);
  p.Line(7, 9, 9, 7, kPostDark);
  CutInto(sheet, p, back::kSignTop, 1, 2);
}

// The filled part of a ridge tile: rise (the ground climbs to the right),
// fall, peak, flat top or fill.
bool RidgeInk(uint8_t shape, int px, int py) {
  // Shape 1 fills where py >= 15 - px. Column 0 holds only the bottom pixel and column 15 is full,
  // so the ground climbs to the right. Shape 2 mirrors it. The default case, used for the fill and
  // flat top, fills the whole tile.
  switch (shape) {
    case 1:
      return py >= 15 - px;
    case 2:
      return py >= px;
    case 3:  // both neighbours lie a row lower: the slopes meet halfway up
      return 2 * py >= 15 + std::abs(2 * px - 15);
    default:
      return true;
  }
}

void RidgeTiles(Canvas& sheet, uint8_t fill, uint8_t top, uint8_t rise, uint8_t fall, uint8_t peak,
                uint32_t body, uint32_t rim, uint32_t crest) {
  const uint8_t tiles[] = {fill, top, rise, fall, peak};
  for (uint8_t shape = 0; shape < 5; ++shape) {
    const int x = TileX(tiles[shape]), y = TileY(tiles[shape]);
    // Fill and flat top both use RidgeInk's full tile (kind 0). Rise, fall and peak map to kinds
    // 1, 2 and 3.
    const uint8_t kind = shape == 0 || shape == 1 ? 0 : shape - 1;
    for (int py = 0; py < kTile; ++py) {
      for (int px = 0; px < kTile; ++px) {
        if (!RidgeInk(kind, px, py)) continue;
        // A pixel gets the rim colour if it is in the top row or if the pixel two rows above is
        // outside the shape. On a slope this gives a two-pixel rim; on a flat top, one row. Fill
        // tiles never get a rim, so they stack without lines.
        const bool edge = shape != 0 && (py == 0 || !RidgeInk(kind, px, py - 2));
        uint32_t c = edge ? rim : body;
        // Only the peak tile is recoloured above row 12. The hills pass 0 to skip this.
        if (crest != 0 && shape == 4 && py < 12) c = crest;
        // This scatters rim-coloured specks where (7 px + 3 py) is a multiple of 23, for example
        // px = 2, py = 3. The pattern is the same on every run.
        if (!edge && (px * 7 + py * 3) % 23 == 0) c = rim;
        sheet.Set(x + px, y + py, c);
      }
    }
  }
}

void Cloud(Canvas& sheet) {
  // The shade discs sit 2 pixels lower than the white ones, so they show as a shadow under the
  // cloud. The rectangle flattens its base.
  Canvas p(48, 32);
  const uint32_t white = Rgb(250, 252, 255), shade = Rgb(212, 224, 240);
  p.Disc(12, 20, 8, shade);
  p.Disc(24, 15, 11, shade);
  p.Disc(36, 20, 8, shade);
  p.Disc(12, 18, 7.5, white);
  p.Disc(24, 13, 10, white);
  p.Disc(36, 18, 7.5, white);
  p.FillRect(10, 20, 28, 5, white);
  CutInto(sheet, p, back::kCloudTopLeft, 3, 2);
}

uint32_t SkyColour(int shade) {
  // The colour runs linearly from (70, 132, 222) at shade 0 to (190, 226, 252) at shade 15, so the
  // top row is the deepest blue.
  const double f = shade / 15.0;
  return Rgb(static_cast<int>(70 + 120 * f), static_cast<int>(132 + 94 * f),
             static_cast<int>(222 + 30 * f));
}

void Sky(Canvas& sheet) {
  for (int shade = 0; shade < 16; ++shade) {
    // There is one solid tile per shade, in the order BuildSky reads them: row r uses kSkyRow0 +
    // min(r, 15).
    const int t = back::kSkyRow0 + shade;
    sheet.FillRect(TileX(t), TileY(t), kTile, kTile, SkyColour(shade));
  }
  Canvas sun(32, 32);
  // The sun's background halves take the shades of rows kSunRow and kSunRow + 1, where BuildSky
  // places it. This makes its tiles match the sky tiles around them.
  sun.FillRect(0, 0, 32, 16, SkyColour(back::kSunRow));
  sun.FillRect(0, 16, 32, 16, SkyColour(back::kSunRow + 1));
  sun.Disc(16, 16, 12, Rgb(252, 236, 150));
  sun.Disc(16, 16, 10, Rgb(255, 214, 80));
  sun.Disc(13, 13, 4, Rgb(255, 240, 170));
  CutInto(sheet, sun, back::kSunTopLeft, 2, 2);
}

}  // namespace

void DrawBackdropChips(Canvas& sheet) {
  using namespace back;
  Tree(sheet);
  Bush(sheet);
  Fence(sheet, kFence, false);
  Fence(sheet, kFenceEnd, true);
  Cactus(sheet);
  Flag(sheet);
  Banner(sheet);
  Rock(sheet);
  Sign(sheet);
  // Hills and mountains share RidgeTiles and differ only in tiles and colours. Only the mountains
  // get a crest colour.
  RidgeTiles(sheet, kHillFill, kHillTop, kHillRise, kHillFall, kHillPeak, Rgb(112, 178, 104),
             Rgb(146, 204, 126), 0);
  RidgeTiles(sheet, kMountainFill, kMountainTop, kMountainRise, kMountainFall, kMountainPeak,
             Rgb(124, 136, 176), Rgb(150, 162, 198), Rgb(236, 240, 250));
  Cloud(sheet);
  Sky(sheet);
}

}  // namespace datagen
