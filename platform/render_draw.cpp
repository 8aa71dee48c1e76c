// Drawing images: DrawPart, DrawStretched and DrawPartRotated. Each works out,
// row by row, which target pixels take which source pixel, and hands the row
// to the blender (render_blend.cpp).
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define QUENDA_X86_SIMD 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/probe.h"
#include "platform/render_internal.h"

namespace {

inspect::DrawPartWatch drawPartWatch = nullptr;

void Watch(int32_t handle, int sx, int sy, int w, int h, double x, double y) {
  if (drawPartWatch == nullptr || w <= 0 || h <= 0 || !std::isfinite(x) || !std::isfinite(y))
    return;
  const auto clamp = [](double v) {
    return static_cast<int>(std::clamp(std::floor(v), -1e9, 1e9));
  };
  drawPartWatch({handle, sx, sy, w, h, clamp(x), clamp(y)});
}

using plat::Surface;
using plat::render::Blender;
using plat::render::Rect;

constexpr uint32_t kOpaque = 0xFF000000u;

// Offsets i in [0, len) whose target pos + i lies in [c1, c2) and whose
// source column (s + i, or s + len - 1 - i when mirrored) lies in [0, srcLen).
void Offsets(int64_t pos, int64_t s, int64_t len, int64_t srcLen, bool mirror, int64_t c1,
             int64_t c2, int64_t* lo, int64_t* hi) {
  *lo = std::max<int64_t>(0, c1 - pos);
  *hi = std::min<int64_t>(len, c2 - pos);
  if (mirror) {
    *lo = std::max(*lo, s + len - srcLen);
    *hi = std::min(*hi, s + len);
  } else {
    *lo = std::max(*lo, -s);
    *hi = std::min(*hi, srcLen - s);
  }
}

// The alpha byte forced into source pixels when transparency is off.
uint32_t OpaqueMask(bool transparent) { return transparent ? 0u : kOpaque; }

// Quarter turns come out exact: cos(pi / 2) is 6e-17 in doubles, not 0.
double Snap(double v) {
  if (std::fabs(v) < 1e-12) return 0.0;
  if (std::fabs(v - 1.0) < 1e-12) return 1.0;
  if (std::fabs(v + 1.0) < 1e-12) return -1.0;
  return v;
}

// v rounded down and held within [lo, hi] (NaN gives lo).
int ClampDown(double v, int lo, int hi) {
  v = std::floor(v);
  if (!(v > lo)) return lo;
  return v < hi ? static_cast<int>(v) : hi;
}

// Narrows [lo, hi] to about the dx for which 0 <= base + dx * slope < len;
// the caller tests the ends exactly. False when no dx can qualify.
bool Narrow(double base, double slope, double len, double* lo, double* hi) {
  if (slope == 0.0) return base >= 0.0 && base < len;
  double a = -base / slope;
  double b = (len - base) / slope;
  if (a > b) std::swap(a, b);
  *lo = std::max(*lo, a);
  *hi = std::min(*hi, b);
  return *lo <= *hi + 2.0;
}

// One stretched row at a whole ratio r of 1 or 2: out[k] takes source column
// (first + k) / r.
void Widen(uint32_t* out, const uint32_t* s, int64_t first, int n, int r, uint32_t mask) {
  int k = 0;
  if (r == 1) {
    s += first;
    for (; k < n; ++k) out[k] = s[k] | mask;
    return;
  }
  int64_t c = first / 2;
  if (first & 1) out[k++] = s[c++] | mask;
#ifdef QUENDA_X86_SIMD
  const __m128i m = _mm_set1_epi32(static_cast<int>(mask));
  for (; k + 8 <= n; k += 8, c += 4) {
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + c)), m);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi32(v, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 4), _mm_unpackhi_epi32(v, v));
  }
#else
  (void)c;
#endif
  for (; k < n; ++k) out[k] = s[(first + k) / 2] | mask;
}

// n source pixels of a turned row: u and v in 32.32 fixed point, stepped by
// du and dv, all within the rectangle.
template <bool kMirrorX>
void Sample(uint32_t* out, int n, const uint32_t* const* rows, int64_t u, int64_t du, int64_t v,
            int64_t dv, uint32_t mask) {
  for (int k = 0; k < n; ++k, u += du, v += dv) {
    const int64_t col = u >> 32;
    out[k] = rows[v >> 32][kMirrorX ? -col : col] | mask;
  }
}

}  // namespace

void DrawPart(int x, int y, int sx, int sy, int w, int h, int32_t handle, bool transparent,
              bool mirrorX, bool mirrorY) {
  Watch(handle, sx, sy, w, h, x, y);
  Surface* dst = plat::render::Target();
  const Blender blender(plat::render::Op());
  if (!dst || w <= 0 || h <= 0 || plat::render::Op().DrawsNothing()) return;
  Surface copy;
  const Surface* src = plat::render::Source(handle, &copy);
  const Rect clip = plat::render::Clip();
  if (!src || clip.Empty()) return;
  int64_t i0, i1, j0, j1;
  Offsets(x, sx, w, src->w, mirrorX, clip.x1, clip.x2, &i0, &i1);
  Offsets(y, sy, h, src->h, mirrorY, clip.y1, clip.y2, &j0, &j1);
  if (i0 >= i1 || j0 >= j1) return;
  const int n = static_cast<int>(i1 - i0);
  const int rows = static_cast<int>(j1 - j0);
  const int64_t col = mirrorX ? int64_t{sx} + w - 1 - i0 : sx + i0;
  const int64_t srcY = mirrorY ? int64_t{sy} + h - 1 - j0 : sy + j0;
  const ptrdiff_t srcStride = mirrorY ? -ptrdiff_t{src->w} : src->w;
  const uint32_t* s = src->Row(static_cast<int>(srcY)) + col;
  uint32_t* d = dst->Row(static_cast<int>(y + j0)) + (x + i0);
  // A source whose alpha already counts is read in place; otherwise each row
  // is first copied (reversed when mirrored, alpha forced when opaque).
  if (!mirrorX && (transparent || !src->hasAlpha)) {
    blender.Rect(d, dst->w, s, srcStride, n, rows);
    return;
  }
  const uint32_t mask = OpaqueMask(transparent);
  uint32_t* row = plat::render::ScratchRow(n);
  for (int r = 0; r < rows; ++r) {
    const uint32_t* const from = s + r * srcStride;
    if (mirrorX) {
      for (int k = 0; k < n; ++k) row[k] = from[-k] | mask;
    } else {
      for (int k = 0; k < n; ++k) row[k] = from[k] | mask;
    }
    blender.Span(d + ptrdiff_t{r} * dst->w, row, n);
  }
}

namespace plat::render {

void Stretch(Surface* dst, const Surface* src, const Rect& clip, const PixelOp& op, int x1, int y1,
             int x2, int y2, bool transparent) {
  if (!dst || !src || clip.Empty() || x1 == x2 || y1 == y2 || op.DrawsNothing()) return;
  const int px0 = std::max(std::min(x1, x2), clip.x1);
  const int px1 = std::min(std::max(x1, x2), clip.x2);
  const int py0 = std::max(std::min(y1, y2), clip.y1);
  const int py1 = std::min(std::max(y1, y2), clip.y2);
  if (px0 >= px1 || py0 >= py1) return;
  // Target centre p maps to floor((p + 0.5 - x1) * srcW / (x2 - x1)),
  // computed as (2 (p - x1) + 1) srcW / (2 (x2 - x1)): both signs agree, so
  // the quotient is never negative and truncation is the floor. A whole
  // ratio r = (x2 - x1) / srcW gives simply (p - x1) / r.
  const int n = px1 - px0;
  const int64_t spanX = int64_t{x2} - x1;
  const int ratio = spanX > 0 && spanX % src->w == 0 && spanX / src->w <= 2
                        ? static_cast<int>(spanX / src->w)
                        : 0;
  static std::vector<int> columns;
  if (ratio == 0) {
    columns.resize(n);
    for (int k = 0; k < n; ++k) {
      const int64_t num = (2 * (int64_t{px0} + k - x1) + 1) * src->w;
      columns[k] = static_cast<int>(num / (2 * spanX));
    }
  }
  // With nothing to blend, rows are written straight into the target, and a
  // row that samples the same source row as the one above is copied from it.
  const bool copies = op.OpaqueCopies() && (!transparent || !src->hasAlpha);
  const uint32_t mask = copies ? kOpaque : OpaqueMask(transparent);
  const Blender blender(op);
  uint32_t* row = copies ? nullptr : ScratchRow(n);
  int lastSrcY = -1;
  for (int py = py0; py < py1; ++py) {
    const int64_t num = (2 * (int64_t{py} - y1) + 1) * src->h;
    const int srcY = static_cast<int>(num / (2 * (int64_t{y2} - y1)));
    uint32_t* d = dst->Row(py) + px0;
    if (copies && srcY == lastSrcY) {
      std::memcpy(d, d - dst->w, sizeof(uint32_t) * n);
      continue;
    }
    lastSrcY = srcY;
    const uint32_t* s = src->Row(srcY);
    uint32_t* out = copies ? d : row;
    if (ratio != 0) {
      Widen(out, s, px0 - int64_t{x1}, n, ratio, mask);
    } else {
      for (int k = 0; k < n; ++k) out[k] = s[columns[k]] | mask;
    }
    if (!copies) blender.Span(d, row, n);
  }
}

}  // namespace plat::render

void DrawStretched(int x1, int y1, int x2, int y2, int32_t handle, bool transparent) {
  // The whole back buffer as a picture scaled up by a whole factor is kept
  // as that picture, for the window to scale (render.cpp).
  if (plat::render::DeferScaledBackBuffer(x1, y1, x2, y2, handle, transparent)) return;
  Surface* dst = plat::render::Target();
  const plat::render::PixelOp& op = plat::render::Op();
  if (!dst || x1 == x2 || y1 == y2 || op.DrawsNothing()) return;
  Surface copy;
  const Surface* src = plat::render::Source(handle, &copy);
  plat::render::Stretch(dst, src, plat::render::Clip(), op, x1, y1, x2, y2, transparent);
}

void DrawPartRotated(double cx, double cy, int sx, int sy, int w, int h, double scale, double angle,
                     int32_t handle, bool transparent, bool mirrorX, bool mirrorY) {
  Watch(handle, sx, sy, w, h, cx - w / 2.0, cy - h / 2.0);
  Surface* dst = plat::render::Target();
  const plat::render::PixelOp& op = plat::render::Op();
  if (!dst || w <= 0 || h <= 0 || op.DrawsNothing()) return;
  if (!(scale > 0.0) || !std::isfinite(scale) || !std::isfinite(cx) || !std::isfinite(cy) ||
      !std::isfinite(angle)) {
    return;
  }
  Surface copy;
  const Surface* src = plat::render::Source(handle, &copy);
  const Rect clip = plat::render::Clip();
  if (!src || clip.Empty()) return;
  const double c = Snap(std::cos(angle));
  const double s = Snap(std::sin(angle));
  // u = w/2 + dx cu + dy su,  v = h/2 - dx su + dy cu.
  const double cu = c / scale;
  const double su = s / scale;
  const double extX = (std::fabs(c) * w + std::fabs(s) * h) * scale / 2 + 1;
  const double extY = (std::fabs(s) * w + std::fabs(c) * h) * scale / 2 + 1;
  const int py0 = ClampDown(cy - extY, clip.y1, clip.y2);
  const int py1 = ClampDown(cy + extY + 1, clip.y1, clip.y2);
  // Along a row u and v change linearly, so after the exact test at its ends
  // a row is stepped in 32.32 fixed point, unless the steps are too large
  // for it (a tiny scale) or the source rectangle is not wholly inside the
  // image; those rows work out every pixel in doubles.
  constexpr double kOne = 4294967296.0;
  const bool stepped = std::fabs(cu) < 1048576.0 && std::fabs(su) < 1048576.0 && sx >= 0 &&
                       sy >= 0 && int64_t{sx} + w <= src->w && int64_t{sy} + h <= src->h;
  const int64_t du = stepped ? std::llround(cu * kOne) : 0;
  const int64_t dv = stepped ? std::llround(-su * kOne) : 0;
  // Source row v of the rectangle (mirrored), pointing at column 0 of it (or
  // at column w - 1 when mirrored, read backwards).
  static std::vector<const uint32_t*> rows;
  rows.clear();
  for (int64_t iv = 0; stepped && iv < h; ++iv) {
    rows.push_back(src->Row(static_cast<int>(sy + (mirrorY ? h - 1 - iv : iv))) + sx +
                   (mirrorX ? w - 1 : 0));
  }
  const uint32_t mask = OpaqueMask(transparent);
  const Blender blender(op);
  uint32_t* row = plat::render::ScratchRow(clip.x2 - clip.x1);
  for (int py = py0; py < py1; ++py) {
    const double dy = py + 0.5 - cy;
    const double u0 = w * 0.5 + dy * su;
    const double v0 = h * 0.5 + dy * cu;
    double lo = -extX, hi = extX;
    if (!Narrow(u0, cu, w, &lo, &hi) || !Narrow(v0, -su, h, &lo, &hi)) continue;
    auto u = [&](int px) { return u0 + (px + 0.5 - cx) * cu; };
    auto v = [&](int px) { return v0 - (px + 0.5 - cx) * su; };
    auto inside = [&](int px) {
      const double pu = u(px), pv = v(px);
      return pu >= 0.0 && pu < w && pv >= 0.0 && pv < h;
    };
    // u and v are monotonic along the row, so the pixels inside form one run.
    int first = ClampDown(cx + lo - 1.5, clip.x1, clip.x2);
    int last = ClampDown(cx + hi + 1.5, clip.x1, clip.x2) - 1;
    while (first <= last && !inside(first)) ++first;
    while (last >= first && !inside(last)) --last;
    if (first > last) continue;
    const int n = last - first + 1;
    bool done = false;
    if (stepped) {
      int64_t fu = static_cast<int64_t>(std::floor(u(first) * kOne));
      int64_t fv = static_cast<int64_t>(std::floor(v(first) * kOne));
      const int64_t endU = (fu + (n - 1) * du) >> 32, endV = (fv + (n - 1) * dv) >> 32;
      if (endU >= 0 && endU < w && endV >= 0 && endV < h) {
        if (mirrorX) {
          Sample<true>(row, n, rows.data(), fu, du, fv, dv, mask);
        } else {
          Sample<false>(row, n, rows.data(), fu, du, fv, dv, mask);
        }
        done = true;
      }
    }
    for (int k = 0; !done && k < n; ++k) {
      const int64_t iu = std::clamp<int64_t>(static_cast<int64_t>(u(first + k)), 0, w - 1);
      const int64_t iv = std::clamp<int64_t>(static_cast<int64_t>(v(first + k)), 0, h - 1);
      const int64_t srcX = sx + (mirrorX ? w - 1 - iu : iu);
      const int64_t srcY = sy + (mirrorY ? h - 1 - iv : iv);
      const bool there = srcX >= 0 && srcX < src->w && srcY >= 0 && srcY < src->h;
      row[k] = there ? src->Row(static_cast<int>(srcY))[srcX] | mask : 0u;
    }
    blender.Span(dst->Row(py) + first, row, n);
  }
}

namespace inspect {

void WatchDrawPart(DrawPartWatch watch) { drawPartWatch = watch; }

}  // namespace inspect
