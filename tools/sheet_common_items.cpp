// Placeholder sprites of the items the player collects, in the common sheet:
//   (0, 432)        the dot, a small yellow pellet in a 16 x 32 cell
//   (16 f, 432)     fruit f = 1..6, each its own colour and shape
//   (64, 464) and (88, 464)    the speed-up item's two blinking cells, "UP"
//   (240, 464) and (264, 464)  the train-slow item's two cells, "SL"
//   (288, 448) and (288, 480)  the power ball's two 64 x 32 cells, "POWER"
//   (240, 488) and (264, 488)  the 1UP ball's two 24 x 24 cells, "1UP"
// Items are drawn centred on their position, so each picture sits in the
// middle of its cell.
#include <string>

#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr int kRowY = 432;
constexpr int kItemW = 16, kItemH = 32;
constexpr int kSpecialY = 464, kSpecialSize = 24;

struct FruitLook {
  uint32_t skin, shine, stalk;
  bool tall;  // an upright oval rather than a round fruit
};

constexpr FruitLook kFruits[6] = {
    {Rgb(220, 30, 40), Rgb(255, 170, 170), Rgb(60, 140, 40), false},    // 1 cherry red
    {Rgb(255, 150, 20), Rgb(255, 220, 150), Rgb(60, 140, 40), false},   // 2 orange
    {Rgb(250, 220, 40), Rgb(255, 250, 190), Rgb(120, 90, 30), true},    // 3 lemon
    {Rgb(140, 60, 200), Rgb(220, 180, 250), Rgb(60, 140, 40), false},   // 4 plum
    {Rgb(110, 200, 60), Rgb(210, 250, 180), Rgb(120, 90, 30), true},    // 5 pear
    {Rgb(240, 110, 160), Rgb(255, 210, 230), Rgb(60, 140, 40), false},  // 6 peach
};

void DrawDot(Canvas& c) {
  const double cx = kItemW / 2.0, cy = kRowY + kItemH / 2.0;
  c.Disc(cx, cy, 4.0, Rgb(150, 110, 20));
  c.Disc(cx, cy, 3.0, Rgb(255, 230, 120));
}

void DrawFruit(Canvas& sheet, int f) {
  const FruitLook& look = kFruits[f - 1];
  Canvas c(kItemW, kItemH);
  const double cx = kItemW / 2.0, cy = kItemH / 2.0 + 2;
  if (look.tall) {
    c.Disc(cx, cy - 3, 5.5, look.skin);
    c.Disc(cx, cy + 2, 6.5, look.skin);
  } else {
    c.Disc(cx, cy, 7.0, look.skin);
  }
  c.Line(8, 6, 10, 11, look.stalk);
  c.FillRect(10, 6, 3, 2, look.stalk);
  c.Outline(Rgb(40, 24, 16));
  c.Disc(cx - 3, cy - 3, 1.6, look.shine);
  sheet.Blit(c, 0, 0, kItemW, kItemH, kItemW * f, kRowY);
}

// A round badge with an arrow (up for speed-up, down for train-slow); the
// second cell of each is a brighter copy, so the item blinks.
void DrawSpecial(Canvas& c, int x, bool up, bool bright, const char* label) {
  const uint32_t rim = up ? Rgb(20, 90, 200) : Rgb(150, 40, 160);
  const uint32_t fill = bright ? (up ? Rgb(150, 220, 255) : Rgb(250, 170, 250))
                               : (up ? Rgb(60, 150, 240) : Rgb(200, 90, 210));
  const double mid = kSpecialSize / 2.0;
  c.Disc(x + mid, kSpecialY + mid, 11.5, rim);
  c.Disc(x + mid, kSpecialY + mid, 10.0, fill);
  for (int i = 0; i < 5; ++i) {
    const int row = up ? kSpecialY + 4 + i : kSpecialY + 19 - i;
    c.FillRect(x + 12 - i, row, 1 + 2 * i, 1, kWhite);
  }
  c.Text(x + 6, kSpecialY + 10, label, kBlack);
}

// A glowing orb with the word on it; the second cell is brighter, so it blinks.
void DrawPowerBall(Canvas& c, int y, bool bright) {
  const int x = 288;
  c.Disc(x + 32.0, y + 16.0, 15.5, bright ? Argb(150, 255, 120, 230) : Argb(110, 230, 80, 200));
  c.Disc(x + 32.0, y + 16.0, 12.0, bright ? Rgb(255, 150, 240) : Rgb(220, 90, 200));
  c.Disc(x + 28.0, y + 12.0, 3.0, Rgb(255, 230, 255));
  c.Text(x + 32 - Canvas::TextWidth("POWER") / 2, y + 24, "POWER",
         bright ? kWhite : Rgb(60, 0, 50));
}

void DrawOneUpBall(Canvas& c, int x, bool bright) {
  const int y = 488;
  c.Disc(x + 12.0, y + 12.0, 11.0, Rgb(20, 120, 40));
  c.Disc(x + 12.0, y + 12.0, 9.5, bright ? Rgb(140, 255, 140) : Rgb(60, 200, 80));
  c.Text(x + 12 - Canvas::TextWidth("1UP") / 2, y + 9, "1UP", kBlack);
}

}  // namespace

void DrawCommonItems(Canvas& common) {
  DrawDot(common);
  for (int f = 1; f <= 6; ++f) DrawFruit(common, f);
  DrawSpecial(common, 64, true, false, "UP");
  DrawSpecial(common, 88, true, true, "UP");
  DrawSpecial(common, 240, false, false, "SL");
  DrawSpecial(common, 264, false, true, "SL");
  DrawPowerBall(common, 448, false);
  DrawPowerBall(common, 480, true);
  DrawOneUpBall(common, 240, false);
  DrawOneUpBall(common, 264, true);
}

}  // namespace datagen
