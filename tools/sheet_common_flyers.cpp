// Placeholder sprites of the flying ghosts and the goal door, in the common
// sheet.
//
// Flying ghosts, 48 x 48, drawn facing right (the game mirrors them to fly
// left). The ghost's position is the cell's centre, and the ledge it carries
// is the solid platform the player can stand on: 32 pixels wide, its top 12
// pixels above the centre, so the brick plank's top row is the cell's row 12
// from column 8 to 39.
//   (192, 0), (192, 48)  flying: a green ghost with bat wings, frowning,
//                        gripping the plank, wings up and wings down
//   (240, 48)            turning (stood on): the ghost gone grey and calm,
//                        still under its plank; it alternates with (240, 0),
//                        the grey ghost without a plank (also the look of a
//                        car leaving the train), so the plank blinks before
//                        it goes
//
// The goal door, five cells of 96 x 128 at (96 k, 288), k = 0 closed to 4
// wide open. The doorway, where the player walks in, is the rectangle from
// (40, 8) to (80, 88) of the cell; a golden frame stands around it on a small
// cloud that carries the door. The red door panel, hinged at the doorway's
// left, turns open step by step (40, 28, 18, 9 and 3 pixels of it showing)
// and uncovers a bright light inside.
#include <algorithm>
#include <cmath>

#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr int kCell = 48;

// ---- flying ghosts ----

struct FlyerLook {
  uint32_t body, outline, shade;
  bool wings;
  bool frown;
};

constexpr FlyerLook kFlying = {Rgb(60, 200, 150), Rgb(12, 64, 48), Rgb(150, 240, 200), true, true};
constexpr FlyerLook kTurning = {Rgb(160, 160, 172), Rgb(56, 56, 66), Rgb(210, 210, 220), false,
                                false};

constexpr uint32_t kBrick = Rgb(214, 96, 52);
constexpr uint32_t kBrickLight = Rgb(250, 168, 110);
constexpr uint32_t kBrickDark = Rgb(96, 34, 14);

// The carried ledge: a one-tile-thick row of bricks like the stage's ledges,
// its walkable top at row 12 of the cell, columns 8 to 39.
void Plank(Canvas& c, int ox, int oy) {
  const int x = ox + 8, y = oy + 12, w = 32, h = 7;
  c.FillRect(x, y, w, h, kBrickDark);
  c.FillRect(x + 1, y + 1, w - 2, h - 2, kBrick);
  c.FillRect(x + 1, y + 1, w - 2, 1, kBrickLight);
  for (int k = 0; k < 4; ++k) c.FillRect(x + 4 + 8 * k, y + 2, 1, h - 3, kBrickDark);
}

// The ghost's silhouette, its dome centred at (cx, cy): a body with a hem of
// three soft teeth.
void FlyerShape(Canvas& c, double cx, double cy, uint32_t argb) {
  c.Disc(cx, cy, 11.0, argb);
  c.FillRect(static_cast<int>(cx) - 11, static_cast<int>(cy), 22, 10, argb);
  for (int tooth = 0; tooth < 3; ++tooth) c.Disc(cx - 7.0 + 7.0 * tooth, cy + 10.0, 3.6, argb);
}

// A bat wing from the shoulder at (x, y) out to one side, its tip raised or
// lowered, with a scalloped trailing edge.
void Wing(Canvas& c, int x, int y, bool left, bool up, uint32_t argb) {
  const int dir = left ? -1 : 1;
  const int tipY = up ? y - 10 : y + 6;
  for (int i = 0; i <= 10; ++i) {
    const int top = y + (tipY - y) * i / 10;
    const int bottom = std::max(top + 1, y + 6 - (i % 4 == 3 ? 3 : 0) + (tipY - y) * i / 20);
    c.FillRect(x + dir * i, top, 1, bottom - top + 1, argb);
  }
}

void DrawFlyer(Canvas& sheet, int ox, int oy, const FlyerLook& look, bool wingsUp, bool plank) {
  Canvas c(kCell, kCell);
  const double cx = 24.0, cy = 29.0;
  if (look.wings) {
    Wing(c, 12, 26, true, wingsUp, look.body);
    Wing(c, 35, 26, false, wingsUp, look.body);
  }
  FlyerShape(c, cx, cy, look.body);
  if (plank) {
    // Arms reaching up to hold the plank.
    for (int armX : {15, 31}) c.FillRect(armX, 17, 2, 6, look.body);
  }
  c.Outline(look.outline);
  c.Disc(cx - 5.0, cy - 6.0, 2.5, look.shade);
  // Eyes looking ahead (right); brows pulled down when it means harm.
  for (int eyeX : {20, 29}) {
    c.Disc(eyeX + 0.5, 28.5, 3.5, Rgb(250, 250, 250));
    c.Disc(eyeX + 2.0, 29.0, 1.8, Rgb(20, 20, 40));
  }
  if (look.frown) {
    for (int d = 0; d < 2; ++d) {
      c.Line(16, 22 + d, 22, 25 + d, look.outline);
      c.Line(27, 25 + d, 33, 22 + d, look.outline);
    }
    c.FillRect(21, 35, 7, 1, look.outline);
    c.FillRect(20, 36, 1, 1, look.outline);
    c.FillRect(28, 36, 1, 1, look.outline);
  } else {
    c.FillRect(22, 35, 4, 1, look.outline);
  }
  if (plank) Plank(c, 0, 0);
  sheet.Blit(c, 0, 0, kCell, kCell, ox, oy);
}

void DrawFlyingGhosts(Canvas& c) {
  DrawFlyer(c, 192, 0, kFlying, true, true);
  DrawFlyer(c, 192, kCell, kFlying, false, true);
  DrawFlyer(c, 240, kCell, kTurning, false, true);
}

// ---- the goal door ----

constexpr int kDoorY = 288;
constexpr int kDoorW = 96, kDoorH = 128;
constexpr int kWayX = 40, kWayY = 8, kWayW = 40, kWayH = 80;  // the doorway in the cell
constexpr int kCloudBottom = 117;  // the lowest row the cloud under the door paints
static_assert(kCloudBottom < kDoorH, "the door's cloud stays inside its cell");

constexpr uint32_t kGold = Rgb(250, 200, 60);
constexpr uint32_t kGoldLight = Rgb(255, 240, 160);
constexpr uint32_t kGoldDark = Rgb(120, 70, 10);
constexpr uint32_t kPanel = Rgb(190, 40, 50);
constexpr uint32_t kPanelDark = Rgb(90, 14, 24);
constexpr uint32_t kPanelLight = Rgb(236, 110, 110);

void Cloud(Canvas& c, int ox, int oy) {
  const uint32_t rim = Rgb(120, 150, 200), puff = Rgb(250, 252, 255), shade = Rgb(210, 226, 246);
  static constexpr double kPuffs[5][3] = {
      {36, 104, 12}, {54, 100, 15}, {72, 104, 12}, {26, 110, 8}, {84, 110, 8}};
  for (const auto& p : kPuffs) c.Disc(ox + p[0], oy + p[1], p[2] + 1.0, rim);
  for (const auto& p : kPuffs) c.Disc(ox + p[0], oy + p[1], p[2], puff);
  c.FillRect(ox + 26, oy + 112, 60, 4, shade);
  c.FillRect(ox + 24, oy + kCloudBottom - 1, 64, 1, rim);
}

// The frame: two posts and a lintel around the doorway, and a star on top.
void Frame(Canvas& c, int ox, int oy) {
  const int x = ox + kWayX - 6, y = oy + kWayY - 6, w = kWayW + 12, h = kWayH + 10;
  c.FillRect(x, y, w, h, kGoldDark);
  c.FillRect(x + 1, y + 1, w - 2, h - 2, kGold);
  c.FillRect(x + 1, y + 1, w - 2, 1, kGoldLight);
  c.FillRect(x + 1, y + 1, 1, h - 2, kGoldLight);
  // The doorstep.
  c.FillRect(x - 3, oy + kWayY + kWayH + 2, w + 6, 5, kGoldDark);
  c.FillRect(x - 2, oy + kWayY + kWayH + 3, w + 4, 3, kGold);
  // A small star on the lintel.
  const int sx = ox + kWayX + kWayW / 2, sy = y + 2;
  c.FillRect(sx - 1, sy - 1, 3, 5, Rgb(255, 255, 255));
  c.FillRect(sx - 2, sy + 1, 5, 1, Rgb(255, 255, 255));
}

// The light behind the door: white in the middle, warm yellow at the sides.
void Light(Canvas& c, int ox, int oy) {
  const int x = ox + kWayX, y = oy + kWayY;
  for (int i = 0; i < kWayW; ++i) {
    const double t = std::fabs(i - (kWayW - 1) / 2.0) / (kWayW / 2.0);  // 0 middle .. 1 sides
    const int g = static_cast<int>(250 - 60 * t), b = static_cast<int>(230 - 170 * t);
    c.FillRect(x + i, y, 1, kWayH, Rgb(255, g, b));
  }
  c.Frame(x, y, kWayW, kWayH, kGoldDark);
}

// The panel turned so that `shown` pixels of it remain between the hinge
// and its outer edge.
void Panel(Canvas& c, int ox, int oy, int shown) {
  const int x = ox + kWayX, y = oy + kWayY;
  c.FillRect(x, y, shown, kWayH, kPanelDark);
  if (shown >= 3) c.FillRect(x + 1, y + 1, shown - 2, kWayH - 2, kPanel);
  if (shown >= 12) {
    // Two raised boards and a knob, squeezed with the panel.
    const int inset = std::max(2, shown / 8);
    for (const int top : {6, 44}) {
      c.Frame(x + inset + 1, y + top, shown - 2 * inset - 2, 30, kPanelDark);
      c.FillRect(x + inset + 2, y + top + 1, shown - 2 * inset - 4, 1, kPanelLight);
    }
    c.Disc(x + shown - inset - 3.5, y + 42.5, 2.0, kGold);
  } else if (shown >= 3) {
    c.FillRect(x + 1, y + 1, 1, kWayH - 2, kPanelLight);
  }
}

void DrawDoor(Canvas& c, int k) {
  static constexpr int kShown[5] = {40, 28, 18, 9, 3};
  const int ox = kDoorW * k, oy = kDoorY;
  Cloud(c, ox, oy);
  Frame(c, ox, oy);
  Light(c, ox, oy);
  Panel(c, ox, oy, kShown[k]);
  if (k == 4) {
    // Wide open: a glow spills out over the step.
    for (int i = 0; i < 5; ++i)
      c.FillRect(ox + kWayX + 8 + 6 * i, oy + kWayY + kWayH + 1, 3, 1, Rgb(255, 255, 200));
  }
}

}  // namespace

void DrawFlyersAndDoor(Canvas& common) {
  DrawFlyingGhosts(common);
  for (int k = 0; k < 5; ++k) DrawDoor(common, k);
}

}  // namespace datagen
