// The collision layer's sheet ("vexo_col") and the decoration layer's sheet
// ("vexo_deco"): grass-topped ground, brick ledges, crates, spikes, grass.
#include <algorithm>
#include <string>

#include "tools/canvas.h"
#include "tools/map_build.h"
#include "tools/map_tiles.h"

namespace datagen {

namespace {

constexpr uint32_t kDirtColour = Rgb(150, 100, 60);
constexpr uint32_t kDirtDark = Rgb(112, 72, 42);
constexpr uint32_t kDirtLight = Rgb(176, 128, 84);
constexpr uint32_t kGrass = Rgb(70, 168, 62);
constexpr uint32_t kGrassLight = Rgb(128, 212, 96);
constexpr uint32_t kGrassDark = Rgb(38, 112, 44);
constexpr uint32_t kBrick = Rgb(188, 88, 58);
constexpr uint32_t kBrickDark = Rgb(116, 48, 30);
constexpr uint32_t kMortar = Rgb(226, 196, 164);
constexpr uint32_t kWood = Rgb(204, 152, 82);
constexpr uint32_t kWoodDark = Rgb(112, 70, 32);
constexpr uint32_t kWoodLight = Rgb(236, 196, 124);
constexpr uint32_t kMetal = Rgb(200, 202, 214);
constexpr uint32_t kMetalDark = Rgb(86, 88, 108);

// This uses the same tile-to-pixel mapping as the backdrop sheet: 16 tiles per sheet row.
int TileX(int t) { return kTile * (t % 16); }
int TileY(int t) { return kTile * (t / 16); }

// Dirt takes pixel coordinates rather than a tile number so that GrassTop can lay it under the
// grass. The side flags add a 2-pixel dark edge where the ground ends.
void Dirt(Canvas& s, int x, int y, bool leftSide, bool rightSide) {
  s.FillRect(x, y, kTile, kTile, kDirtColour);
  static constexpr int kSpecks[][2] = {{3, 4}, {11, 2}, {7, 9}, {13, 12}, {2, 13}, {9, 5}};
  for (const auto& p : kSpecks) s.FillRect(x + p[0], y + p[1], 2, 1, kDirtDark);
  s.Set(x + 5, y + 11, kDirtLight);
  s.Set(x + 12, y + 7, kDirtLight);
  if (leftSide) s.FillRect(x, y, 2, kTile, kDirtDark);
  if (rightSide) s.FillRect(x + kTile - 2, y, 2, kTile, kDirtDark);
}

void GrassTop(Canvas& s, int t, bool leftEnd, bool rightEnd) {
  const int x = TileX(t), y = TileY(t);
  Dirt(s, x, y, leftEnd, rightEnd);
  for (int px = 0; px < kTile; ++px) {
    // Grass is 6 rows deep in columns where px is a multiple of 3 (0, 3, 6, 9, 12, 15) and 5
    // elsewhere. The dark pixel under each column gives a ragged edge.
    const int band = 5 + (px * 5 % 3 == 0 ? 1 : 0);
    s.FillRect(x + px, y, 1, band, kGrass);
    s.Set(x + px, y + band, kGrassDark);
  }
  s.FillRect(x, y, kTile, 1, kGrassLight);
  // An open end gets a dark edge down the grass, and its top corner pixel is cleared to round it
  // off.
  if (leftEnd) {
    s.FillRect(x, y, 1, 6, kGrassDark);
    s.Set(x, y, kClear);
  }
  if (rightEnd) {
    s.FillRect(x + kTile - 1, y, 1, 6, kGrassDark);
    s.Set(x + kTile - 1, y, kClear);
  }
}

void ScorchedTop(Canvas& s, int t) {
  const int x = TileX(t), y = TileY(t);
  s.FillRect(x, y, kTile, kTile, Rgb(86, 62, 54));
  s.FillRect(x, y, kTile, 1, Rgb(120, 90, 80));
  s.Line(x + 1, y + 3, x + 6, y + 6, Rgb(206, 70, 40));
  s.Line(x + 6, y + 6, x + 9, y + 4, Rgb(206, 70, 40));
  s.Line(x + 10, y + 9, x + 14, y + 12, Rgb(180, 60, 36));
  s.Line(x + 3, y + 11, x + 6, y + 13, Rgb(180, 60, 36));
}

// Mortar rows at 0 and 7 split the tile into two courses. The upright joints are offset (x 4
// above, x 12 below) so the bricks are staggered, and row 15 is a dark shadow.
void Bricks(Canvas& s, int x, int y) {
  s.FillRect(x, y, kTile, kTile, kBrick);
  s.FillRect(x, y, kTile, 1, kMortar);
  s.FillRect(x, y + 7, kTile, 1, kMortar);
  s.FillRect(x, y + 15, kTile, 1, kBrickDark);
  s.FillRect(x + 4, y + 1, 1, 6, kMortar);
  s.FillRect(x + 12, y + 8, 1, 7, kMortar);
  s.FillRect(x + 1, y + 6, 3, 1, kBrickDark);
  s.FillRect(x + 5, y + 14, 6, 1, kBrickDark);
}

void Ledge(Canvas& s, int t, bool leftEnd, bool rightEnd) {
  const int x = TileX(t), y = TileY(t);
  Bricks(s, x, y);
  // A ledge end gets a dark side, and both of its corners are cleared. A single ledge gets this on
  // both sides.
  if (leftEnd) {
    s.FillRect(x, y, 1, kTile, kBrickDark);
    s.Set(x, y, kClear);
    s.Set(x, y + 15, kClear);
  }
  if (rightEnd) {
    s.FillRect(x + 15, y, 1, kTile, kBrickDark);
    s.Set(x + 15, y, kClear);
    s.Set(x + 15, y + 15, kClear);
  }
}

void Crate(Canvas& s, int t, bool lid) {
  const int x = TileX(t), y = TileY(t);
  s.FillRect(x, y, kTile, kTile, kWood);
  s.FillRect(x + 2, y + 5, 12, 1, kWoodDark);
  s.FillRect(x + 2, y + 10, 12, 1, kWoodDark);
  s.Line(x + 2, y + 13, x + 13, y + 2, kWoodDark);
  // The 2-pixel frame is drawn after the planks and covers their ends. The lid variant then
  // lightens the top row between the corners.
  s.Frame(x, y, kTile, kTile, kWoodDark, 2);
  if (lid) s.FillRect(x + 1, y, 14, 1, kWoodLight);
}

void Spikes(Canvas& s, int t, int glow) {
  // Two spikes from y 2 down to a base plate on the floor, their tips
  // glowing red by frame.
  const int x = TileX(t), y = TileY(t);
  // The glow index picks the tip colour: 0 is plain metal and 2 is the brightest red.
  const uint32_t tips[] = {kMetal, Rgb(236, 150, 130), Rgb(255, 80, 56), Rgb(236, 150, 130)};
  for (int k = 0; k < 2; ++k) {
    const int mid = x + 8 * k + 4;  // the spike's axis lies between mid - 1 and mid
    for (int row = 0; row < 11; ++row) {
      // The half-width (integer) is 1 for rows 0..3, 2 for rows 4..6, 3 for rows 7..9 and 4 for
      // row 10. Each spike widens from 2 to 8 pixels, and the two meet at x 8 in their bottom row,
      // y + 12. The light half lies left of the axis and the dark half right.
      const int half = 1 + row * 3 / 10;
      for (int px = mid - half; px < mid + half; ++px)
        s.Set(px, y + 2 + row, row < 4 ? tips[glow] : px < mid ? kMetal : kMetalDark);
    }
  }
  // The plate fills rows 13..15, just under the spikes' last row at 12.
  s.FillRect(x, y + 13, kTile, 3, kMetalDark);
  s.FillRect(x, y + 13, kTile, 1, Rgb(140, 142, 160));
}

void Tuft(Canvas& s, int t, int height, bool flowers) {
  const int x = TileX(t), y = TileY(t);
  // Each entry is an x position and a height offset. A blade leans (x % 3) - 1 pixels, and odd x
  // gets the dark green. For example, with height 6 the blade at x 4 rises 8 pixels straight up.
  static constexpr int kBlades[][2] = {{2, 0}, {4, 2}, {6, -1}, {9, 1}, {11, 0}, {13, 2}};
  for (const auto& b : kBlades) {
    const int h = height + b[1];
    s.Line(x + b[0], y + 15, x + b[0] + (b[0] % 3) - 1, y + 15 - h, b[0] % 2 ? kGrassDark : kGrass);
  }
  if (flowers) {
    s.Disc(x + 4.5, y + 15.5 - height, 1.5, Rgb(250, 230, 90));
    s.Disc(x + 11.5, y + 14.5 - height, 1.5, Rgb(250, 250, 250));
  }
}

void Flower(Canvas& s, int t, int sway) {
  const int x = TileX(t), y = TileY(t);
  // `sway` moves the top of the stem and the head sideways, while the stem's foot and the leaf
  // stay put.
  s.Line(x + 8, y + 15, x + 8 + sway, y + 7, kGrassDark);
  s.Line(x + 8, y + 12, x + 11, y + 10, kGrass);
  s.Disc(x + 8.5 + sway, y + 5.5, 3.5, Rgb(240, 110, 170));
  s.Disc(x + 8.5 + sway, y + 5.5, 1.5, Rgb(252, 220, 80));
}

void DangerSign(Canvas& s, int t) {
  const int x = TileX(t), y = TileY(t);
  s.FillRect(x + 7, y + 9, 2, 7, kWoodDark);
  // Row `row` starts at x 7 - row * 3 / 4 and is 2 + row * 3 / 2 wide. Row 0 covers x 7..8 and row
  // 8 covers x 1..14, giving the triangle. The red bar and dot below form an exclamation mark.
  for (int row = 0; row < 9; ++row)
    s.FillRect(x + 7 - row * 3 / 4, y + 1 + row, 2 + row * 3 / 2, 1, Rgb(250, 206, 40));
  s.Line(x + 7, y + 1, x + 1, y + 9, kBlack);
  s.Line(x + 8, y + 1, x + 14, y + 9, kBlack);
  s.FillRect(x + 1, y + 9, 14, 1, kBlack);
  s.FillRect(x + 7, y + 3, 2, 3, Rgb(200, 30, 30));
  s.FillRect(x + 7, y + 7, 2, 1, Rgb(200, 30, 30));
}

}  // namespace

void DrawGroundChips(Canvas& s) {
  using namespace ground;
  GrassTop(s, kGrassTop, false, false);
  GrassTop(s, kGrassTopLeftEnd, true, false);
  GrassTop(s, kGrassTopRightEnd, false, true);
  GrassTop(s, kGrassTopBothEnds, true, true);
  ScorchedTop(s, kScorchedTop);
  Ledge(s, kLedgeLeft, true, false);
  Ledge(s, kLedgeMiddle, false, false);
  Ledge(s, kLedgeRight, false, true);
  Ledge(s, kLedgeSingle, true, true);
  Crate(s, kCrate, false);
  Crate(s, kCrateTop, true);
  Dirt(s, TileX(kDirt), TileY(kDirt), false, false);
  Dirt(s, TileX(kDirtLeftSide), TileY(kDirtLeftSide), true, false);
  Dirt(s, TileX(kDirtRightSide), TileY(kDirtRightSide), false, true);
  Dirt(s, TileX(kDirtBothSides), TileY(kDirtBothSides), true, true);
  Dirt(s, TileX(kDirtPebbles), TileY(kDirtPebbles), false, false);
  // The pebbles are drawn over a plain dirt tile.
  s.Disc(TileX(kDirtPebbles) + 4.5, TileY(kDirtPebbles) + 6.5, 2.0, Rgb(178, 160, 140));
  s.Disc(TileX(kDirtPebbles) + 11.5, TileY(kDirtPebbles) + 11.5, 2.5, Rgb(160, 146, 128));
  // A type-4 stone block keeps these two from the layer file: they match
  // the stone art around them.
  DrawStoneCell(s, TileX(kStoneFill), TileY(kStoneFill), 4, 4);
  DrawStoneCell(s, TileX(kStoneBottom), TileY(kStoneBottom), 4, 7);
  // Tile 16 stays clear: the stone layers draw the cells the loader converts.
  // Unconverted stone corners only show as a marked block.
  for (int type = 0; type < 16; ++type) {
    // Each of the 16 stone types has its own corner tile, labelled with the type's number, so a
    // stray corner shows which type it came from.
    const int t = StoneCorner(type);
    DrawPlaceholder(s, TileX(t), TileY(t), kTile, kTile, Rgb(150, 150, 160), std::to_string(type));
  }
}

void DrawDecorationChips(Canvas& s) {
  using namespace deco;
  // The trigger tiles kTriggerA, kTriggerB and kTriggerC stay clear.
  Tuft(s, kTuftShort, 3, false);
  Tuft(s, kTuftTall, 6, false);
  Tuft(s, kTuftFlowers, 5, true);
  DangerSign(s, kDangerSign);
  // The frames go plain, pink, red, pink, so looping them makes the tips glow and fade.
  static constexpr int kGlow[kSpikeFrames] = {0, 1, 2, 1};
  for (int f = 0; f < kSpikeFrames; ++f) Spikes(s, kSpikes + f, kGlow[f]);
  // Frame 0 stands upright; every later frame leans one pixel.
  for (int f = 0; f < kFlowerFrames; ++f) Flower(s, kFlower + f, f == 0 ? 0 : 1);
}

}  // namespace datagen
