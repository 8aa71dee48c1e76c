/*
 * Draws into an ARGB surface that starts all kClear and is later written out as PNG. Every drawing
 * call clips to the surface, through Set's bounds check or through FillRect's clamped rectangle,
 * so coordinates off the canvas are dropped rather than treated as errors. Outline, Blit and Text
 * build on these primitives. DrawPlaceholder combines a fill, a darker frame and a centred label.
 */
#include "tools/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/datagen.h"
#include "tools/font_table.h"

namespace datagen {

Canvas::Canvas(int w, int h) {
  if (w <= 0 || h <= 0) throw Error("canvas size must be positive");
  surface_.w = w;
  surface_.h = h;
  surface_.hasAlpha = true;
  surface_.px.assign(static_cast<size_t>(w) * h, kClear);
}

uint32_t Canvas::At(int x, int y) const {
  // Reads outside the surface return kClear, so Outline treats the border as empty neighbours.
  if (x < 0 || y < 0 || x >= surface_.w || y >= surface_.h) return kClear;
  return surface_.Row(y)[x];
}

void Canvas::Set(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= surface_.w || y >= surface_.h) return;
  surface_.Row(y)[x] = argb;
}

void Canvas::FillRect(int x, int y, int w, int h, uint32_t argb) {
  const int x1 = std::max(x, 0), x2 = std::min(x + w, surface_.w);
  const int y1 = std::max(y, 0), y2 = std::min(y + h, surface_.h);
  for (int py = y1; py < y2; ++py) std::fill(surface_.Row(py) + x1, surface_.Row(py) + x2, argb);
}

void Canvas::Frame(int x, int y, int w, int h, uint32_t argb, int thickness) {
  // The thickness is capped at half the size, rounded up, so a 3-wide frame asked for thickness 5
  // gets t = 2. Side strips whose height comes out negative fill nothing.
  const int t = std::min({thickness, (w + 1) / 2, (h + 1) / 2});
  if (t <= 0) return;
  FillRect(x, y, w, t, argb);
  FillRect(x, y + h - t, w, t, argb);
  FillRect(x, y + t, t, h - 2 * t, argb);
  FillRect(x + w - t, y + t, t, h - 2 * t, argb);
}

void Canvas::Disc(double cx, double cy, double r, uint32_t argb) {
  const int x1 = static_cast<int>(std::floor(cx - r)), x2 = static_cast<int>(std::ceil(cx + r));
  const int y1 = static_cast<int>(std::floor(cy - r)), y2 = static_cast<int>(std::ceil(cy + r));
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      // Tests each pixel's centre against the disc. A disc at (2, 2) with r = 1 takes the four
      // pixels (1..2, 1..2), since each centre lies √0.5 away.
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy <= r * r) Set(x, y, argb);
    }
  }
}

void Canvas::Outline(uint32_t argb) {
  // Neighbours are read from this copy, so outline pixels set during the pass never count as
  // filled and the ring stays one pixel wide.
  const Canvas before = *this;
  for (int y = 0; y < surface_.h; ++y) {
    for (int x = 0; x < surface_.w; ++x) {
      if (before.At(x, y) != kClear) continue;
      if (before.At(x - 1, y) != kClear || before.At(x + 1, y) != kClear ||
          before.At(x, y - 1) != kClear || before.At(x, y + 1) != kClear)
        Set(x, y, argb);
    }
  }
}

void Canvas::Line(int x1, int y1, int x2, int y2, uint32_t argb) {
  // Bresenham's error walk, with dy kept negative. Both end points are drawn.
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Set(x1, y1, argb);
    if (x1 == x2 && y1 == y2) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void Canvas::Blit(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (sx + x < 0 || sy + y < 0 || sx + x >= src.Width() || sy + y >= src.Height()) continue;
      const uint32_t p = src.At(sx + x, sy + y);
      // Any pixel with nonzero alpha overwrites the destination without blending. Fully
      // transparent pixels leave it as it is.
      if ((p >> 24) != 0) Set(dx + x, dy + y, p);
    }
  }
}

int Canvas::Text(int x, int y, std::string_view text, uint32_t argb, int scale) {
  int penX = x;
  for (const char ch : text) {
    int code = static_cast<unsigned char>(ch);
    // Lowercase letters are folded to uppercase before the glyph lookup.
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    for (int gy = 0; gy < kGlyphHeight; ++gy)
      for (int gx = 0; gx < kGlyphWidth; ++gx)
        if (GlyphPixel(code, gx, gy))
          FillRect(penX + gx * scale, y + gy * scale, scale, scale, argb);
    penX += kLabelAdvance * scale;
  }
  return TextWidth(text, scale);
}

int Canvas::TextWidth(std::string_view text, int scale) {
  if (text.empty()) return 0;
  // One column less than n advances, times scale: the gap after the last glyph is not counted.
  return (static_cast<int>(text.size()) * kLabelAdvance - 1) * scale;
}

void Canvas::Save(const std::filesystem::path& path) const {
  for (size_t i = 0; i < surface_.px.size(); ++i) {
    const uint32_t p = surface_.px[i];
    // Only opaque pure green fails. Its position is i % w, i / w.
    if ((p >> 24) != 0 && (p & 0xFFFFFFu) == 0x00FF00u) {
      throw Error(path.string() + ": opaque pure green at (" +
                  std::to_string(i % static_cast<size_t>(surface_.w)) + ", " +
                  std::to_string(i / static_cast<size_t>(surface_.w)) +
                  "), the loader's transparent colour");
    }
  }
  if (!plat::WritePng(path.string(), surface_)) throw Error(path.string() + ": cannot write PNG");
}

void DrawPlaceholder(Canvas& canvas, int x, int y, int w, int h, uint32_t fill,
                     std::string_view label) {
  const int r = (fill >> 16) & 255, g = (fill >> 8) & 255, b = fill & 255;
  canvas.FillRect(x, y, w, h, fill);
  // The frame keeps the fill's alpha and takes 3/5 of each channel, so 200 becomes 120.
  canvas.Frame(x, y, w, h, Argb(fill >> 24, r * 3 / 5, g * 3 / 5, b * 3 / 5));
  const int textW = Canvas::TextWidth(label);
  if (label.empty() || textW > w - 2 || kGlyphHeight > h - 2) return;
  // Luma weights that sum to 1000, compared with 140 of 255. A fill of (150, 150, 150) gives
  // 150000 > 140000, so its label is black.
  const bool light = r * 299 + g * 587 + b * 114 > 140 * 1000;
  canvas.Text(x + (w - textW) / 2, y + (h - kGlyphHeight) / 2, label, light ? kBlack : kWhite);
}

}  // namespace datagen
