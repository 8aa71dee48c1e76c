// Placeholder sprites of the speed gauge and the scroll-direction sign, in the
// common sheet. The gauge's frame pieces, in play at s = 0 (white and blue)
// and after the time-out at s = 176 (gold):
//   (s, 480) 16 x 16       the frame beside the centre (mirrored on the left)
//   (s + 16, 480) 16 x 16  the frame repeated along the bar (a notch on top)
//   (s + 32, 480) 20 x 16  the rounded end (mirrored on the left)
//   (s + 56, 480) 4 x 16   a gear's tick
//   (s, 464) 32 x 16       the centre piece with its needle
//   (0, 496) 48 x 16       the blinking "TOP" badge of the top gear
// The frame pieces are clear between their top and bottom edges, so the
// purple range and the yellow fill drawn under them show through.
// The sign's two pictures each, 64 x 32, alternating every 8 frames:
//   (448, 448), (448, 480)  "GO" with an arrow to the right
//   (384, 448), (384, 480)  "GO" with an arrow to the left (power mode)
#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr int kPieceH = 16;
constexpr int kFrameY = 480;
constexpr int kCentreY = 464;
constexpr int kTimeUpX = 176;

struct GaugeLook {
  uint32_t edge, shade, tick, needle;
};
constexpr GaugeLook kInPlay = {Rgb(235, 240, 255), Rgb(70, 90, 200), Rgb(255, 255, 255),
                               Rgb(30, 30, 60)};
constexpr GaugeLook kTimeUp = {Rgb(255, 214, 90), Rgb(170, 100, 20), Rgb(255, 240, 190),
                               Rgb(90, 50, 10)};

// The top and bottom edges of a frame piece: a light line with a dark line
// inside it, leaving rows 2 .. 13 clear.
void Edges(Canvas& c, int x, int y, int w, const GaugeLook& look) {
  c.FillRect(x, y, w, 1, look.edge);
  c.FillRect(x, y + 1, w, 1, look.shade);
  c.FillRect(x, y + kPieceH - 2, w, 1, look.shade);
  c.FillRect(x, y + kPieceH - 1, w, 1, look.edge);
}

void DrawGaugePieces(Canvas& c, int s, const GaugeLook& look) {
  // Beside the centre, and the repeated piece with a notch to show its joins.
  Edges(c, s, kFrameY, 16, look);
  Edges(c, s + 16, kFrameY, 16, look);
  c.FillRect(s + 16 + 7, kFrameY + 2, 2, 2, look.edge);
  // The right end: the edges run 16 pixels, then a rounded wall closes the bar.
  Edges(c, s + 32, kFrameY, 16, look);
  c.FillRect(s + 32 + 16, kFrameY, 2, kPieceH, look.edge);
  c.FillRect(s + 32 + 18, kFrameY + 1, 1, kPieceH - 2, look.shade);
  c.FillRect(s + 32 + 19, kFrameY + 3, 1, kPieceH - 6, look.edge);
  // A tick: a two-pixel line, clear at its sides.
  c.FillRect(s + 56 + 1, kFrameY + 2, 2, kPieceH - 4, look.tick);
  // The centre: edges, and a needle over the gap from which the fill grows.
  Edges(c, s, kCentreY, 32, look);
  c.FillRect(s + 13, kCentreY, 6, kPieceH, look.edge);
  c.FillRect(s + 14, kCentreY + 1, 4, kPieceH - 2, look.needle);
}

void DrawTopGearBadge(Canvas& c) {
  constexpr int kX = 0, kY = 496, kW = 48;
  c.FillRect(kX + 1, kY, kW - 2, kPieceH, Rgb(120, 20, 10));
  c.FillRect(kX, kY + 1, kW, kPieceH - 2, Rgb(120, 20, 10));
  c.FillRect(kX + 2, kY + 2, kW - 4, kPieceH - 4, Rgb(255, 90, 30));
  c.Text(kX + (kW - Canvas::TextWidth("TOP")) / 2, kY + 4, "TOP", Rgb(255, 250, 210));
}

// One picture of the sign: a board with "GO" and an arrow; the second picture
// is brighter with the arrow pushed 4 pixels further its way.
void DrawSign(Canvas& c, int x, int y, bool right, bool second) {
  constexpr int kW = 64, kH = 32;
  const uint32_t rim = right ? Rgb(120, 70, 0) : Rgb(90, 20, 110);
  const uint32_t board = right ? (second ? Rgb(255, 236, 120) : Rgb(250, 200, 40))
                               : (second ? Rgb(250, 170, 250) : Rgb(210, 100, 220));
  c.FillRect(x + 2, y + 2, kW - 4, kH - 4, rim);
  c.FillRect(x + 3, y + 1, kW - 6, kH - 2, rim);
  c.FillRect(x + 4, y + 4, kW - 8, kH - 8, board);
  const int push = second ? 4 : 0;
  // The arrow: a shaft and a head, pointing the way to go.
  const int shaftX = right ? x + 26 + push : x + 18 - push;
  c.FillRect(shaftX, y + 13, 20, 6, rim);
  for (int i = 0; i < 10; ++i) {
    const int col = right ? shaftX + 20 + i : shaftX - 1 - i;
    c.FillRect(col, y + 6 + i, 1, kH - 12 - 2 * i, rim);
  }
  c.Text(right ? x + 8 : x + 44, y + 13, "GO", rim);
}

}  // namespace

void DrawGaugeAndSign(Canvas& common) {
  DrawGaugePieces(common, 0, kInPlay);
  DrawGaugePieces(common, kTimeUpX, kTimeUp);
  DrawTopGearBadge(common);
  DrawSign(common, 448, 448, true, false);
  DrawSign(common, 448, 480, true, true);
  DrawSign(common, 384, 448, false, false);
  DrawSign(common, 384, 480, false, true);
}

}  // namespace datagen
