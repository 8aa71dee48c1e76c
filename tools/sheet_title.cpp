// Placeholder sprites of the title menu, records page and pause menu, at the
// source rectangles those screens cut from the title sheet:
//   (0, 0) 240 x 64        the logo
//   (16 k, 64) 16 x 16     k = 0..6: the animated cursor (title and pause menus)
//   (16, 80) 48 x 8        the "VERSION" label
//   (72, 80) 24 x 8        the "NEW" label
//   (0, 96) 48 x 48        a locked medal
//   (48, 96) 48 x 48       an earned medal; (96, 96) the earned sixth medal
//   (192, 64 + 32 i) 64 x 32   i = 0..5: the achievement captions
// The option menu's arrows (0, 80), (8, 80) and its hint (0, 88) 88 x 8 are
// left clear.
#include <array>
#include <cmath>
#include <string_view>

#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Whether the point lies inside the polygon (even-odd rule).
template <size_t N>
bool InsidePolygon(const std::array<double, 2 * N>& p, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = N - 1; i < N; j = i++) {
    const double xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// A five-pointed star, point up, centred on (cx, cy).
void Star(Canvas& c, double cx, double cy, double outer, double inner, uint32_t argb) {
  std::array<double, 20> p{};
  for (int k = 0; k < 10; ++k) {
    const double r = k % 2 == 0 ? outer : inner;
    const double a = -kPi / 2 + k * kPi / 5;
    p[2 * k] = cx + r * std::cos(a);
    p[2 * k + 1] = cy + r * std::sin(a);
  }
  const int x1 = static_cast<int>(cx - outer), x2 = static_cast<int>(cx + outer) + 1;
  const int y1 = static_cast<int>(cy - outer), y2 = static_cast<int>(cy + outer) + 1;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (InsidePolygon<10>(p, x + 0.5, y + 0.5)) c.Set(x, y, argb);
}

// Text centred horizontally in the band [x, x + w).
void CentredText(Canvas& c, int x, int w, int y, std::string_view text, uint32_t argb,
                 int scale = 1) {
  c.Text(x + (w - Canvas::TextWidth(text, scale)) / 2, y, text, argb, scale);
}

void DrawLogo(Canvas& c) {
  constexpr int kW = 240, kH = 64;
  c.FillRect(2, 2, kW - 4, kH - 4, Rgb(40, 20, 90));
  c.Frame(0, 0, kW, kH, Rgb(250, 200, 40), 2);
  c.Frame(3, 3, kW - 6, kH - 6, Rgb(120, 80, 200));
  // A row of dots along the bottom, as the player collects them.
  for (int x = 14; x < kW - 10; x += 12) c.Disc(x, 52, 1.6, Rgb(255, 220, 150));
  constexpr std::string_view kName = "QUENDA-VOX";
  const int nameX = (kW - Canvas::TextWidth(kName, 3)) / 2;
  c.Text(nameX + 2, 12, kName, Rgb(20, 10, 40), 3);  // shadow
  c.Text(nameX, 10, kName, Rgb(255, 230, 60), 3);
  CentredText(c, 0, kW, 36, "SCORE ATTACK", Rgb(200, 200, 255));
}

// Seven frames of a right-pointing arrow that slides right and back while its
// colour brightens.
void DrawCursorFrames(Canvas& c) {
  constexpr int kFrames = 7;
  constexpr int kShift[kFrames] = {0, 1, 2, 3, 2, 1, 0};
  for (int k = 0; k < kFrames; ++k) {
    const int ox = 16 * k + 2 + kShift[k], oy = 64;
    const int glow = 150 + 15 * kShift[k] * 2;
    for (int col = 0; col < 11; ++col) {
      const int top = 3 + col / 2, bottom = 12 - col / 2;
      for (int row = top; row <= bottom; ++row) {
        const bool edge = row == top || row == bottom || col == 0;
        c.Set(ox + col, oy + row, edge ? Rgb(120, 50, 0) : Rgb(255, glow, 40));
      }
    }
  }
}

void DrawLabels(Canvas& c) {
  // "VERSION", drawn tinted on the records page, so plain white.
  CentredText(c, 16, 48, 80, "VERSION", kWhite);
  // "NEW": white on red.
  c.FillRect(72, 80, 24, 8, Rgb(220, 30, 40));
  CentredText(c, 72, 24, 80, "NEW", kWhite);
}

void Medal(Canvas& c, int x, int y, uint32_t rim, uint32_t face) {
  c.Disc(x + 24, y + 24, 23, rim);
  c.Disc(x + 24, y + 24, 19, face);
}

void DrawMedals(Canvas& c) {
  // Locked: a grey medal with a question mark.
  Medal(c, 0, 96, Rgb(70, 70, 80), Rgb(130, 130, 140));
  CentredText(c, 0, 48, 96 + 14, "?", Rgb(60, 60, 70), 3);
  // Earned: a gold medal with a star.
  Medal(c, 48, 96, Rgb(180, 110, 20), Rgb(250, 200, 50));
  Star(c, 48 + 24, 96 + 25, 15, 6.5, Rgb(255, 250, 210));
  // The sixth, the hardest: a violet medal with a white star and a ring.
  Medal(c, 96, 96, Rgb(90, 30, 150), Rgb(190, 110, 250));
  c.Disc(96 + 24, 96 + 24, 17, Rgb(240, 200, 255));
  c.Disc(96 + 24, 96 + 24, 15, Rgb(190, 110, 250));
  Star(c, 96 + 24, 96 + 25, 14, 6, kWhite);
}

void DrawCaptions(Canvas& c) {
  struct Caption {
    std::string_view line1, line2;
  };
  constexpr Caption kCaptions[6] = {
      {"STAGE 7", "REACHED"}, {"NO MISS", "TO ST. 4"}, {"8 GHOSTS", "IN STAGE"},
      {"3000000", "POINTS"},  {"5000000", "POINTS"},   {"10000000", "POINTS"},
  };
  for (int i = 0; i < 6; ++i) {
    const int y = 64 + 32 * i;
    c.FillRect(192, y, 64, 32, Rgb(20, 30, 70));
    c.Frame(192, y, 64, 32, Rgb(90, 110, 190));
    CentredText(c, 192, 64, y + 6, kCaptions[i].line1, kWhite);
    CentredText(c, 192, 64, y + 18, kCaptions[i].line2, Rgb(255, 220, 120));
  }
}

}  // namespace

void DrawTitleScreens(Canvas& title) {
  DrawLogo(title);
  DrawCursorFrames(title);
  DrawLabels(title);
  DrawMedals(title);
  DrawCaptions(title);
}

}  // namespace datagen
