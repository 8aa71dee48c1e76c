// Inside the renderer: the draw state shared by render.cpp and the drawing
// files, and the span kernels every drawing function ends in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/internal.h"

namespace plat::render {

// A half-open rectangle x1 <= x < x2, y1 <= y < y2.
struct Rect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool Empty() const { return x2 <= x1 || y2 <= y1; }
};

// How source pixels are written onto the target (see the pixel rules in
// platform.h). Spans take source pixels whose alpha byte is the coverage a.
struct PixelOp {
  int mode = BlendNone;          // BlendNone, BlendAlpha or BlendAdd
  int param = 255;               // 0..255, used by BlendAlpha and BlendAdd
  uint32_t multiply = 0xFFFFFF;  // 0x00RRGGBB
  bool White() const { return multiply == 0xFFFFFF; }
  // True when a source pixel of alpha 255 is simply copied (alpha forced 255):
  // blend none, whatever its parameter, and alpha blend at 255.
  bool OpaqueCopies() const {
    return (mode == BlendNone || (mode == BlendAlpha && param == 255)) && White();
  }
  // True when nothing at all can change the target.
  bool DrawsNothing() const { return mode != BlendNone && param == 0; }
};

// The rule for one pixel: d written over by s with coverage s >> 24.
uint32_t BlendPixel(uint32_t d, uint32_t s, const PixelOp& op);

// The rule for rows of pixels, with the kernel for one blend picked once.
class Blender {
 public:
  using SpanFn = void (*)(uint32_t*, ptrdiff_t, const uint32_t*, ptrdiff_t, int, int,
                          const PixelOp&);
  using FillFn = void (*)(uint32_t*, ptrdiff_t, int, int, uint32_t, int, bool);
  struct Kernel {
    SpanFn span = nullptr;  // null: one pixel at a time
    FillFn fill = nullptr;
  };

  explicit Blender(const PixelOp& op);
  // `rows` rows of n source pixels, coverage in their alpha byte, onto the
  // target; strides in pixels. Source and target must not overlap.
  void Rect(uint32_t* dst, ptrdiff_t dstStride, const uint32_t* src, ptrdiff_t srcStride, int n,
            int rows) const;
  void Span(uint32_t* dst, const uint32_t* src, int n) const { Rect(dst, 0, src, 0, n, 1); }
  // `rows` rows of n target pixels under one colour (alpha byte ignored) at
  // full coverage.
  void FillRect(uint32_t* dst, ptrdiff_t stride, int n, int rows, uint32_t colour) const;

 private:
  PixelOp op_;
  const Kernel* kernel_;
};

// The width of the vectors the kernels use: 0 none (one pixel at a time),
// 1 128 bits (any processor), 2 256 bits (AVX2), 3 512 bits (AVX-512); held
// to what the machine runs. The best one is chosen at start; tests compare
// them all. Returns the level in use.
int SetSpanLevel(int level);

// ---- draw state (render.cpp) ----
// The current target, or null when it has no pixels.
Surface* Target();
// The clip cut to the current target.
Rect Clip();
// The current blend and multiply.
const PixelOp& Op();
// The surface of a graph handle, or null. When it is the current target the
// pixels are first copied into `copy`, so a graph drawn onto itself reads its
// pixels as they were before the draw.
const Surface* Source(int32_t handle, Surface* copy);
// A scratch row of at least n pixels, reused between calls.
uint32_t* ScratchRow(size_t n);

// The back buffer drawn over whole by a picture scaled up by a whole factor
// (every windowed frame: the off-screen picture stretched onto it) is not
// written out: the renderer keeps a copy of the picture and the factor, and
// the window scales it (ScaledBackBuffer). The pixels are written only when
// something else reads or draws the back buffer, exactly as DrawStretched
// would have written them. Returns true when it took the draw that way:
// the back buffer is the target, the rectangle is the whole back buffer and
// the clip holds it, its sides are the same whole multiple of the picture's,
// and the picture's pixels are copied as they are (no blend, colour multiply
// or transparency at work).
bool DeferScaledBackBuffer(int x1, int y1, int x2, int y2, int32_t handle, bool transparent);
// The nearest-neighbour stretch of DrawStretched onto any surface.
void Stretch(Surface* dst, const Surface* src, const Rect& clip, const PixelOp& op, int x1, int y1,
             int x2, int y2, bool transparent);

}  // namespace plat::render
