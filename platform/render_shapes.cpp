// Drawing shapes in one colour: DrawRectangle and DrawSegment.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/render_internal.h"

namespace {

using plat::Surface;
using plat::render::Blender;
using plat::render::Op;
using plat::render::PixelOp;
using plat::render::Rect;

// Segments with an end point further out than this draw nothing: it keeps the
// exact integer tests below within 128 bits.
constexpr int64_t kSegmentLimit = int64_t{1} << 24;

Rect Cut(Rect r, const Rect& by) {
  r.x1 = std::max(r.x1, by.x1);
  r.y1 = std::max(r.y1, by.y1);
  r.x2 = std::min(r.x2, by.x2);
  r.y2 = std::min(r.y2, by.y2);
  return r;
}

void Fill(Surface* dst, const Rect& r, const Rect& clip, uint32_t s, const Blender& blender) {
  const Rect c = Cut(r, clip);
  if (c.Empty()) return;
  blender.FillRect(dst->Row(c.y1) + c.x1, dst->w, c.x2 - c.x1, c.y2 - c.y1, s);
}

// The thick segment from a to a + (dx, dy), both ends at pixel centres: is the
// pixel q away from a (whole pixels) within the band? Along the segment the
// band is half-open like a rectangle; across it, the signed distance e of the
// centre from the axis must satisfy -t/2 <= e < t/2. All in exact integers.
struct Band {
  int64_t dx, dy, len2, t;
  bool Contains(int64_t qx, int64_t qy) const {
    const int64_t along = qx * dx + qy * dy;
    if (along < 0 || along >= len2) return false;
    const int64_t cross = qx * dy - qy * dx;  // e = cross / length
    const __int128 lhs = static_cast<__int128>(4) * cross * cross;
    const __int128 rhs = static_cast<__int128>(t) * t * len2;
    return cross >= 0 ? lhs < rhs : lhs <= rhs;
  }
};

void ThickSegment(Surface* dst, const Rect& clip, int x1, int y1, int x2, int y2, uint32_t s,
                  int thickness, const Blender& blender) {
  const Band band{int64_t{x2} - x1, int64_t{y2} - y1,
                  (int64_t{x2} - x1) * (x2 - x1) + (int64_t{y2} - y1) * (y2 - y1), thickness};
  if (band.len2 == 0) return;
  const double length = std::sqrt(static_cast<double>(band.len2));
  const double halfT = thickness / 2.0;
  const int64_t reach = thickness / 2 + 2;
  const int64_t top = std::max<int64_t>(clip.y1, std::min(y1, y2) - reach);
  const int64_t bottom = std::min<int64_t>(clip.y2, std::max(y1, y2) + reach);
  for (int64_t y = top; y < bottom; ++y) {
    const int64_t qy = y - y1;
    // The candidate columns: where the band's two pairs of edges cross this
    // row, worked out in doubles and widened; the exact test decides.
    double lo = static_cast<double>(clip.x1 - x1) - 2;
    double hi = static_cast<double>(clip.x2 - x1) + 2;
    if (band.dx != 0) {
      double a = -static_cast<double>(qy * band.dy) / band.dx;
      double b = static_cast<double>(band.len2 - qy * band.dy) / band.dx;
      lo = std::max(lo, std::min(a, b));
      hi = std::min(hi, std::max(a, b));
    }
    if (band.dy != 0) {
      const double base = static_cast<double>(qy * band.dx);
      double a = (base - halfT * length) / band.dy;
      double b = (base + halfT * length) / band.dy;
      lo = std::max(lo, std::min(a, b));
      hi = std::min(hi, std::max(a, b));
    }
    if (lo > hi + 4) continue;
    int64_t first = std::max<int64_t>(clip.x1, x1 + static_cast<int64_t>(std::floor(lo)) - 2);
    int64_t last = std::min<int64_t>(clip.x2 - 1, x1 + static_cast<int64_t>(std::ceil(hi)) + 2);
    while (first <= last && !band.Contains(first - x1, qy)) ++first;
    while (last >= first && !band.Contains(last - x1, qy)) --last;
    if (first <= last) {
      blender.FillRect(dst->Row(static_cast<int>(y)) + first, 0, static_cast<int>(last + 1 - first),
                       1, s);
    }
  }
}

// The classic integer Bresenham line, the end point left out.
void ThinSegment(Surface* dst, const Rect& clip, int x1, int y1, int x2, int y2, uint32_t s,
                 const PixelOp& op) {
  const int64_t dx = std::abs(int64_t{x2} - x1);
  const int64_t dy = -std::abs(int64_t{y2} - y1);
  const int stepX = x1 < x2 ? 1 : -1;
  const int stepY = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  int x = x1, y = y1;
  while (x != x2 || y != y2) {
    if (x >= clip.x1 && x < clip.x2 && y >= clip.y1 && y < clip.y2) {
      uint32_t& d = dst->Row(y)[x];
      d = plat::render::BlendPixel(d, s, op);
    }
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += stepX;
    }
    if (e2 <= dx) {
      err += dx;
      y += stepY;
    }
  }
}

}  // namespace

void DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, bool filled) {
  Surface* dst = plat::render::Target();
  const PixelOp& op = Op();
  const Rect r{x1, y1, x2, y2};
  if (!dst || r.Empty() || op.DrawsNothing()) return;
  const Rect clip = plat::render::Clip();
  const Blender blender(op);
  if (filled) {
    Fill(dst, r, clip, colour, blender);
    return;
  }
  // The border, each pixel once.
  Fill(dst, {x1, y1, x2, y1 + 1}, clip, colour, blender);
  if (y2 - 1 > y1) Fill(dst, {x1, y2 - 1, x2, y2}, clip, colour, blender);
  Fill(dst, {x1, y1 + 1, x1 + 1, y2 - 1}, clip, colour, blender);
  if (x2 - 1 > x1) Fill(dst, {x2 - 1, y1 + 1, x2, y2 - 1}, clip, colour, blender);
}

void DrawSegment(int x1, int y1, int x2, int y2, uint32_t colour, int thickness) {
  Surface* dst = plat::render::Target();
  const PixelOp& op = Op();
  const Rect clip = plat::render::Clip();
  if (!dst || clip.Empty() || op.DrawsNothing()) return;
  for (const int v : {x1, y1, x2, y2}) {
    if (std::abs(int64_t{v}) > kSegmentLimit) return;
  }
  const uint32_t s = colour | 0xFF000000u;
  if (thickness <= 1) {
    ThinSegment(dst, clip, x1, y1, x2, y2, s, op);
  } else {
    ThickSegment(dst, clip, x1, y1, x2, y2, s, thickness, Blender(op));
  }
}
