// Placeholder sprites of the ready prompt and the other screens.
//
// The ready prompt's still ghost is the first cell of a ghost in the train, so
// it is drawn here as a proper ghost: a domed body with a pointed hem, a dark
// outline and two eyes looking ahead.
#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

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

// ---- the status display, the results and the game-over screen ----
// Labels in a tiny 3 x 5 font with a dark shadow, so that they read over the
// stage: "TIME" (48, 496), "STAGE" (72, 496), "SCORE" (48, 504); the boxed
// labels "NEW RECORD" (64, 488) and "RANDOM" (112, 488); the icons 16 x 16: a
// life, the player's orange ball marked "1P" (32, 464); a chaser ghost, pink
// (112, 496), and frightened, blue (96, 496). The time label
// keeps its last four columns clear: the time digits start over them.

constexpr uint32_t kHudText = Rgb(255, 222, 96);
constexpr uint32_t kHudShadow = Rgb(56, 28, 0);
constexpr int kTinyAdvance = 4;  // 3 pixels and a gap

// Rows of the tiny glyphs, "#" set; only the letters the labels use.
struct TinyGlyph {
  char ch;
  const char* rows[5];
};
constexpr TinyGlyph kTinyGlyphs[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'C', {"###", "#..", "#..", "#..", "###"}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}}, {'E', {"###", "#..", "##.", "#..", "###"}},
    {'G', {"###", "#..", "#.#", "#.#", "###"}}, {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'M', {"#.#", "###", "#.#", "#.#", "#.#"}}, {'N', {"###", "#.#", "#.#", "#.#", "#.#"}},
    {'O', {"###", "#.#", "#.#", "#.#", "###"}}, {'P', {"###", "#.#", "###", "#..", "#.."}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}}, {'S', {"###", "#..", "###", "..#", "###"}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}}, {'W', {"#.#", "#.#", "#.#", "###", "#.#"}},
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
};

void TinyText(Canvas& c, int x, int y, std::string_view text, uint32_t argb) {
  for (size_t k = 0; k < text.size(); ++k) {
    for (const TinyGlyph& g : kTinyGlyphs) {
      if (g.ch != text[k]) continue;
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (g.rows[row][col] == '#')
            c.Set(x + static_cast<int>(k) * kTinyAdvance + col, y + row, argb);
    }
  }
}

int TinyWidth(std::string_view text) { return static_cast<int>(text.size()) * kTinyAdvance - 1; }

// A bar label: the text one pixel in from the left, rows 1..5, shadow below right.
void HudLabel(Canvas& c, int x, int y, std::string_view text) {
  TinyText(c, x + 2, y + 2, text, kHudShadow);
  TinyText(c, x + 1, y + 1, text, kHudText);
}

// A 48 x 8 box with a frame and the text centred in it.
void HudBoxLabel(Canvas& c, int x, int y, std::string_view text, uint32_t fill, uint32_t frame,
                 uint32_t ink) {
  c.FillRect(x, y, 48, 8, fill);
  c.Frame(x, y, 48, 8, frame);
  TinyText(c, x + (48 - TinyWidth(text)) / 2, y + 2, text, ink);
}

void LifeIcon(Canvas& c, int x, int y) {
  c.Disc(x + 8.0, y + 8.0, 7.5, kGhostOutline);
  c.Disc(x + 8.0, y + 8.0, 6.5, Rgb(244, 140, 44));
  c.Disc(x + 10.0, y + 4.5, 2.0, kEyeWhite);
  TinyText(c, x + 5, y + 8, "1P", Rgb(80, 30, 0));
}

// A ghost of 16 x 16: dome, body, a hem of three teeth and two eyes.
void GhostIcon(Canvas& c, int x, int y, uint32_t body, uint32_t outline) {
  c.Disc(x + 8.0, y + 7.0, 7.0, outline);
  c.FillRect(x + 1, y + 7, 14, 7, outline);
  c.Disc(x + 8.0, y + 7.0, 6.0, body);
  c.FillRect(x + 2, y + 7, 12, 7, body);
  for (int tooth = 0; tooth < 3; ++tooth) {
    c.FillRect(x + 2 + 4 * tooth, y + 14, 3, 1, body);
    c.FillRect(x + 3 + 4 * tooth, y + 15, 1, 1, body);
  }
  c.FillRect(x + 4, y + 4, 3, 4, kEyeWhite);
  c.FillRect(x + 9, y + 4, 3, 4, kEyeWhite);
  c.FillRect(x + 5, y + 6, 2, 2, kPupil);
  c.FillRect(x + 10, y + 6, 2, 2, kPupil);
}

void DrawHudArt(Canvas& c) {
  HudLabel(c, 48, 496, "TIME");
  HudLabel(c, 72, 496, "STAGE");
  HudLabel(c, 48, 504, "SCORE");
  HudBoxLabel(c, 64, 488, "NEW RECORD", Rgb(210, 30, 40), Rgb(120, 10, 20), kWhite);
  HudBoxLabel(c, 112, 488, "RANDOM", Rgb(24, 40, 120), Rgb(90, 120, 220), Rgb(120, 240, 255));
  LifeIcon(c, 32, 464);
  GhostIcon(c, 112, 496, kGhostBody, kGhostOutline);
  GhostIcon(c, 96, 496, Rgb(50, 70, 220), Rgb(16, 20, 90));
}

}  // namespace

void DrawCommonScreens(Canvas& common) {
  DrawGhost(common, kGhostCellX, kGhostCellY);
  DrawHudArt(common);
}

}  // namespace datagen
