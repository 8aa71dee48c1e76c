// A small RGBA drawing surface for the placeholder pictures: rectangles,
// discs, lines, copies and labels in the placeholder font, saved as PNG.
// Colours are 0xAARRGGBB; every operation overwrites the pixels it covers and
// clips to the canvas.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/internal.h"

namespace datagen {

constexpr uint32_t Argb(int a, int r, int g, int b) {
  return (static_cast<uint32_t>(a & 255) << 24) | (static_cast<uint32_t>(r & 255) << 16) |
         (static_cast<uint32_t>(g & 255) << 8) | static_cast<uint32_t>(b & 255);
}
constexpr uint32_t Rgb(int r, int g, int b) { return Argb(255, r, g, b); }
constexpr uint32_t kClear = 0;
constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kBlack = Rgb(0, 0, 0);

// Placeholder labels: glyph advance in pixels at scale 1 (5 wide, 1 gap).
constexpr int kLabelAdvance = 6;

class Canvas {
 public:
  // A fully transparent canvas.
  Canvas(int w, int h);

  int Width() const { return surface_.w; }
  int Height() const { return surface_.h; }
  const plat::Surface& Pixels() const { return surface_; }

  // The pixel, or 0 (transparent) outside the canvas.
  uint32_t At(int x, int y) const;
  void Set(int x, int y, uint32_t argb);

  void FillRect(int x, int y, int w, int h, uint32_t argb);
  // The border of the rectangle, `thickness` pixels wide, inside it.
  void Frame(int x, int y, int w, int h, uint32_t argb, int thickness = 1);
  // Every pixel whose centre lies within r of (cx, cy); (8, 8) with r 8 fills
  // a 16 x 16 cell at the origin.
  void Disc(double cx, double cy, double r, uint32_t argb);
  // Bresenham line, both ends included.
  void Line(int x1, int y1, int x2, int y2, uint32_t argb);
  // A one-pixel outline around everything drawn: every transparent pixel
  // with a drawn pixel beside it (left, right, above or below) takes argb.
  void Outline(uint32_t argb);
  // Copies the rectangle (sx, sy, w, h) of src to (dx, dy); source pixels with
  // alpha 0 are skipped.
  void Blit(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy);
  // Draws text with the placeholder font at the top-left (x, y), each font
  // pixel a scale x scale block. Lower-case letters are drawn upper-case;
  // characters without a glyph leave a gap. Returns the width drawn.
  int Text(int x, int y, std::string_view text, uint32_t argb, int scale = 1);
  static int TextWidth(std::string_view text, int scale = 1);

  // Writes the canvas as an RGBA PNG. Throws Error when it cannot be written,
  // or when an opaque pixel is pure green: the game's loader turns that
  // colour transparent.
  void Save(const std::filesystem::path& path) const;

 private:
  plat::Surface surface_;
};

// A labelled placeholder sprite: a filled box with a darker one-pixel frame
// and the label centred in it when it fits (in black or white, whichever
// reads better on the fill).
void DrawPlaceholder(Canvas& canvas, int x, int y, int w, int h, uint32_t fill,
                     std::string_view label);

}  // namespace datagen
