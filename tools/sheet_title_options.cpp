// Placeholder sprites of the option settings, in the title sheet:
//   (0, 80) 8 x 8    the arrow left of the value under the cursor
//   (8, 80) 8 x 8    the arrow right of it
//   (0, 88) 88 x 8   the hint under a screen mode waiting to be applied
// (The cursor is the title menu's.)
#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr uint32_t kArrowRim = Rgb(140, 60, 0);
constexpr uint32_t kArrowFill = Rgb(255, 190, 60);

// An 8 x 8 triangle pointing left or right, its tip in the middle rows.
void Arrow(Canvas& c, int x, int y, bool right) {
  for (int i = 0; i < 8; ++i) {
    const int col = right ? x + 7 - i : x + i;  // i = 0 is the tip
    const int half = i / 2;                     // rows 3 - half .. 4 + half
    c.FillRect(col, y + 3 - half, 1, 2 + 2 * half, kArrowRim);
    if (i >= 2 && i <= 6) c.FillRect(col, y + 4 - half, 1, 2 * half, kArrowFill);
  }
}

void Hint(Canvas& c) {
  constexpr int kX = 0, kY = 88, kW = 88, kH = 8;
  c.FillRect(kX, kY, kW, kH, Rgb(150, 40, 0));
  c.Text(kX + (kW - Canvas::TextWidth("PRESS Z: APPLY")) / 2, kY + 1, "PRESS Z: APPLY",
         Rgb(255, 230, 180));
}

}  // namespace

void DrawOptionScreens(Canvas& title) {
  Arrow(title, 0, 80, false);
  Arrow(title, 8, 80, true);
  Hint(title);
}

}  // namespace datagen
