// Placeholder sprites of the player and the other actors.
//
// The player is a round orange runner with one big eye, looking right (the
// game mirrors it to face left), 48 x 48 per cell, its feet on the cell's
// bottom row:
//   row 0    four run cells (cell 0 is also the still picture)
//   row 48   the air cell (also the first pounce cell) and the other two
//            pounce cells (the middle one is also the spinning miss picture)
//   row 96   the lit copies of row 0, added on top while invincible
//   row 144  the lit copies of row 48
//   row 192  the power-mode overlay trailing behind the player: cell 0 the
//            steady glow, cells 1 to 3 the puffs after a jump
// and at (352, 480) the 32 x 32 yellow revive circle.
//
// The chaser ghosts of the train are domed ghosts with a pointed hem, 48 x 48:
//   (384, 0), (384, 48)  a ghost in the train, pink, the hem's teeth moved
//                        between the two; the first is also the ready
//                        prompt's still ghost
//   (432, 0), (432, 48)  frightened: deep blue and pale blue, a wavy mouth
//   (336, 48)            joining the train: violet
//   (240, 0)             cut off and leaving: grey, looking up
#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr int kCell = 48;
constexpr int kLitRow = 96;  // the lit copies lie this much lower
constexpr int kOverlayRow = 192;
constexpr int kReviveX = 352, kReviveY = 480, kReviveSize = 32;

struct Palette {
  uint32_t outline, body, belly, legs, eye, pupil;
};

constexpr Palette kPlain = {Rgb(92, 40, 12), Rgb(244, 140, 44),  Rgb(255, 222, 160),
                            Rgb(92, 40, 12), Rgb(250, 250, 250), Rgb(20, 20, 60)};
// Added on top of the plain cell: light greys that wash the sprite out.
constexpr Palette kLit = {Rgb(90, 90, 90), Rgb(150, 150, 150), Rgb(110, 110, 110),
                          Rgb(90, 90, 90), Rgb(70, 70, 70),    Rgb(60, 60, 60)};

// Cell coordinates of the feet (the bottom middle of each foot), how far the
// body is raised, and the extras of a pose.
struct Pose {
  int frontX, frontY;
  int backX, backY;
  int lift;
  bool armsUp;
  bool streaks;  // speed lines behind: the dash of the pounce
};

constexpr Pose kRunPoses[4] = {
    {30, 47, 18, 47, 0, false, false},  // standing, feet apart
    {36, 45, 12, 46, 1, false, false},  // long stride
    {28, 47, 21, 42, 0, false, false},  // passing, back foot up
    {19, 46, 33, 46, 1, false, false},  // stride, the other leg ahead
};
constexpr Pose kAirPoses[3] = {
    {31, 41, 18, 43, 3, true, false},  // jump: knees up, arms up
    {16, 39, 10, 43, 2, false, true},  // dash, legs trailing
    {40, 37, 12, 41, 2, true, true},   // dash, reaching ahead
};

void ThickLine(Canvas& c, int x1, int y1, int x2, int y2, uint32_t argb) {
  for (int d = -1; d <= 1; ++d) {
    c.Line(x1 + d, y1, x2 + d, y2, argb);
    c.Line(x1, y1 + d, x2, y2 + d, argb);
  }
}

void DrawRunner(Canvas& c, int ox, int oy, const Pose& pose, const Palette& p) {
  const int cy = 24 - pose.lift;
  // Legs and feet behind the body.
  const int hipY = oy + cy + 10;
  ThickLine(c, ox + 20, hipY, ox + pose.backX, oy + pose.backY - 2, p.legs);
  ThickLine(c, ox + 28, hipY, ox + pose.frontX, oy + pose.frontY - 2, p.legs);
  c.FillRect(ox + pose.backX - 2, oy + pose.backY - 2, 6, 3, p.legs);
  c.FillRect(ox + pose.frontX - 2, oy + pose.frontY - 2, 6, 3, p.legs);
  if (pose.streaks) {
    for (int i = 0; i < 3; ++i) c.FillRect(ox + 1, oy + cy - 6 + 6 * i, 8 - 2 * (i % 2), 2, p.legs);
  }
  // Ear, body with its outline, belly.
  for (int i = 0; i < 6; ++i) c.FillRect(ox + 17 + i / 2, oy + cy - 17 + i, 8 - i, 1, p.outline);
  c.Disc(ox + 24.0, oy + cy, 14.5, p.outline);
  c.Disc(ox + 24.0, oy + cy, 13.0, p.body);
  c.Disc(ox + 27.0, oy + cy + 5.0, 7.0, p.belly);
  // Arms: stubs at the sides, raised in the air poses.
  const int armY = pose.armsUp ? cy - 8 : cy + 4;
  ThickLine(c, ox + 37, oy + cy + 1, ox + 42, oy + armY, p.outline);
  // One big eye looking ahead, and a mouth.
  c.Disc(ox + 30.0, oy + cy - 5.0, 4.5, p.eye);
  c.Disc(ox + 32.0, oy + cy - 5.0, 2.0, p.pupil);
  c.FillRect(ox + 33, oy + cy + 3, 4, 1, p.outline);
}

// The overlay stands 16 pixels behind the player, so its picture sits in the
// cell's left part: cell 0 a steady glow with sparkles, cells 1 to 3 a puff
// of dust that shrinks.
void Sparkle(Canvas& c, int x, int y, uint32_t argb) {
  c.FillRect(x - 1, y, 3, 1, argb);
  c.FillRect(x, y - 1, 1, 3, argb);
}

void DrawOverlay(Canvas& c, int cell) {
  const int ox = kCell * cell, oy = kOverlayRow;
  if (cell == 0) {
    c.Disc(ox + 22.0, oy + 24.0, 13.0, Argb(90, 255, 120, 230));
    Sparkle(c, ox + 14, oy + 18, Rgb(255, 220, 250));
    Sparkle(c, ox + 10, oy + 30, Rgb(255, 200, 245));
    Sparkle(c, ox + 19, oy + 37, Rgb(255, 235, 252));
  } else {
    const double r = 16.0 - 4.0 * cell;
    const uint32_t rim = Rgb(150, 170, 200), puff = Rgb(236, 244, 255);
    c.Disc(ox + 20.0, oy + 40.0 - r / 2, r + 1.0, rim);
    c.Disc(ox + 12.0, oy + 42.0 - r / 3, r * 0.6 + 1.0, rim);
    c.Disc(ox + 20.0, oy + 40.0 - r / 2, r, puff);
    c.Disc(ox + 12.0, oy + 42.0 - r / 3, r * 0.6, puff);
  }
}

void DrawReviveCircle(Canvas& c) {
  const double mid = kReviveSize / 2.0;
  c.Disc(kReviveX + mid, kReviveY + mid, 15.0, Rgb(220, 150, 20));
  c.Disc(kReviveX + mid, kReviveY + mid, 13.0, Rgb(255, 226, 40));
  c.Disc(kReviveX + mid - 4, kReviveY + mid - 4, 4.0, Rgb(255, 250, 190));
}

struct GhostLook {
  int x, y;  // the cell's top-left corner
  uint32_t body, outline;
  int hemShift;     // the hem's teeth moved this far to the right
  bool frightened;  // small eyes and a wavy mouth instead of looking eyes
  int lookY;        // the pupils' offset downwards (negative: looking up)
};

constexpr GhostLook kGhostLooks[] = {
    {384, 0, Rgb(236, 72, 120), Rgb(80, 16, 44), 0, false, 0},
    {384, 48, Rgb(236, 72, 120), Rgb(80, 16, 44), 4, false, 0},
    {432, 0, Rgb(40, 56, 200), Rgb(12, 16, 80), 0, true, 0},
    {432, 48, Rgb(150, 176, 255), Rgb(40, 56, 160), 4, true, 0},
    {336, 48, Rgb(168, 104, 232), Rgb(60, 24, 100), 0, false, 0},
    {240, 0, Rgb(150, 150, 162), Rgb(56, 56, 66), 2, false, -3},
};

// A dome, a straight body and a hem of four pointed teeth, 44 pixels tall,
// with its top-left at (x, y).
void GhostBody(Canvas& c, int x, int y, int hemShift, uint32_t argb) {
  c.Disc(x + 24.0, y + 20.0, 16.0, argb);
  c.FillRect(x + 8, y + 20, 32, 16, argb);
  for (int i = 0; i < 32; ++i) {
    const int t = (i + hemShift) % 8;
    const int depth = t < 4 ? t : 7 - t;  // 0, 1, 2, 3, 3, 2, 1, 0
    c.FillRect(x + 8 + i, y + 36, 1, 1 + 2 * depth, argb);
  }
}

void DrawChaserGhost(Canvas& c, const GhostLook& g) {
  c.FillRect(g.x, g.y, kCell, kCell, kClear);
  const int x = g.x, y = g.y + 2;
  static constexpr int kShifts[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& s : kShifts) GhostBody(c, x + s[0], y + s[1], g.hemShift, g.outline);
  GhostBody(c, x, y, g.hemShift, g.body);
  if (g.frightened) {
    for (int eyeX : {18, 30}) c.FillRect(x + eyeX, y + 16, 3, 4, Rgb(250, 230, 200));
    for (int i = 0; i < 20; ++i)
      c.FillRect(x + 14 + i, y + 27 + (i / 3) % 2, 1, 1, Rgb(250, 230, 200));
  } else {
    for (int eyeX : {17, 30}) {
      c.Disc(x + eyeX + 0.5, y + 18.5, 4.5, Rgb(248, 248, 248));
      c.Disc(x + eyeX + 0.5, y + 21.5, 4.5, Rgb(248, 248, 248));
      c.Disc(x + eyeX + 2.0, y + 21.0 + g.lookY, 2.5, Rgb(28, 36, 150));
    }
  }
}

// Every cell the chaser ghosts draw. The ready prompt shows the first as its ghost.
void DrawChaserGhosts(Canvas& common) {
  for (const GhostLook& look : kGhostLooks) DrawChaserGhost(common, look);
}

}  // namespace

void DrawCommonActors(Canvas& common) {
  for (int i = 0; i < 4; ++i) {
    DrawRunner(common, kCell * i, 0, kRunPoses[i], kPlain);
    DrawRunner(common, kCell * i, kLitRow, kRunPoses[i], kLit);
  }
  for (int i = 0; i < 3; ++i) {
    DrawRunner(common, kCell * i, kCell, kAirPoses[i], kPlain);
    DrawRunner(common, kCell * i, kCell + kLitRow, kAirPoses[i], kLit);
  }
  for (int i = 0; i < 4; ++i) DrawOverlay(common, i);
  DrawReviveCircle(common);
  DrawChaserGhosts(common);
}

}  // namespace datagen
