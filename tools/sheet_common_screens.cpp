// Placeholder sprites of the ready prompt and the other screens.
//
// The ready prompt's still ghost is the first cell of a ghost in the train, so
// it is drawn here as a proper ghost: a domed body with a pointed hem, a dark
// outline and two eyes looking ahead.
#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr int kCell = 48;
constexpr int kGhostCellX = 384;
constexpr int kGhostCellY = 0;

constexpr uint32_t kGhostBody = Rgb(236, 72, 120);
constexpr uint32_t kGhostLight = Rgb(252, 150, 182);
constexpr uint32_t kGhostOutline = Rgb(80, 16, 44);
constexpr uint32_t kEyeWhite = Rgb(248, 248, 248);
constexpr uint32_t kPupil = Rgb(28, 36, 150);

// The ghost's silhouette with its top-left at (x, y): a dome, a straight
// body and a hem of four pointed teeth, 44 pixels tall in all.
void GhostShape(Canvas& c, int x, int y, uint32_t argb) {
  c.Disc(x + 24.0, y + 20.0, 16.0, argb);
  c.FillRect(x + 8, y + 20, 32, 16, argb);
  for (int i = 0; i < 32; ++i) {
    const int t = i % 8;
    const int depth = t < 4 ? t : 7 - t;  // 0, 1, 2, 3, 3, 2, 1, 0
    c.FillRect(x + 8 + i, y + 36, 1, 1 + 2 * depth, argb);
  }
}

void DrawGhost(Canvas& c, int x, int y) {
  // A one-pixel outline: the silhouette moved one pixel each way, under it.
  static constexpr int kShifts[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& s : kShifts) GhostShape(c, x + s[0], y + s[1], kGhostOutline);
  GhostShape(c, x, y, kGhostBody);
  c.Disc(x + 16.0, y + 10.0, 3.0, kGhostLight);
  // Eyes: white, each a little taller than wide, pupils looking ahead (right).
  for (int eyeX : {17, 30}) {
    c.Disc(x + eyeX + 0.5, y + 18.5, 4.5, kEyeWhite);
    c.Disc(x + eyeX + 0.5, y + 21.5, 4.5, kEyeWhite);
    c.Disc(x + eyeX + 2.0, y + 21.0, 2.5, kPupil);
  }
}

}  // namespace

void DrawCommonScreens(Canvas& common) { DrawGhost(common, kGhostCellX, kGhostCellY); }

}  // namespace datagen
