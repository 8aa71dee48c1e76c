// The pixel rule of platform.h for one pixel, and the same rule for spans of
// pixels in vectors: 128 bits on any processor (SSE2 on x86, NEON on ARM), 256
// bits (AVX2) or 512 bits (AVX-512) where the processor has them, chosen at
// run time. The span code is one source, render_span.inc, written with the
// compilers' vector extensions and compiled once per width. All compute
// exactly the same integers: x / 255 rounded is ((x + 128) * 257) >> 16 for
// every x from 0 to 255 * 255, which fits 16-bit lanes.
#if defined(__x86_64__) || defined(__i386__)
#define QUENDA_X86_SIMD 1
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>  // render_span.inc: memcpy
#include <utility>  // render_span.inc: index_sequence

#include "platform/render_internal.h"

namespace plat::render {

namespace {

using SpanFn = Blender::SpanFn;
using FillFn = Blender::FillFn;

struct Kernels {
  SpanFn span[2][2][3] = {};  // [additive][scaled coverage][colour kind]
  FillFn fill = nullptr;
};

inline uint32_t Div255(uint32_t x) { return ((x + 128) * 257) >> 16; }

// The span code at each vector width. The 128-bit one needs nothing beyond
// the baseline of the processor (SSE2 on x86, NEON on ARM); the wider ones
// are compiled for AVX2 and AVX-512 whatever the build's own target.
namespace v128 {
constexpr int kBytes = 16;
#define QUENDA_SPAN_TARGET
#include "platform/render_span.inc"
#undef QUENDA_SPAN_TARGET
}  // namespace v128

#ifdef QUENDA_X86_SIMD
namespace v256 {
constexpr int kBytes = 32;
#define QUENDA_SPAN_TARGET __attribute__((target("avx2")))
#include "platform/render_span.inc"
#undef QUENDA_SPAN_TARGET
}  // namespace v256

namespace v512 {
constexpr int kBytes = 64;
#define QUENDA_SPAN_TARGET __attribute__((target("avx512f,avx512bw")))
#include "platform/render_span.inc"
#undef QUENDA_SPAN_TARGET
}  // namespace v512
#endif  // QUENDA_X86_SIMD

int Detected() {
#ifdef QUENDA_X86_SIMD
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return 3;
  if (__builtin_cpu_supports("avx2")) return 2;
  return 1;
#else
  return 1;  // other processors: the 128-bit vectors
#endif
}

// The kernel of every blend at the level in use: [additive][scaled][colour].
Blender::Kernel g_kernels[2][2][3];

void Choose(int level) {
  Kernels table;  // level 0: none, one pixel at a time
  if (level == 1) table = v128::Table();
#ifdef QUENDA_X86_SIMD
  if (level == 2) table = v256::Table();
  if (level == 3) table = v512::Table();
#endif
  for (int add = 0; add < 2; ++add) {
    for (int scaled = 0; scaled < 2; ++scaled) {
      for (int colour = 0; colour < 3; ++colour) {
        g_kernels[add][scaled][colour] = {table.span[add][scaled][colour], table.fill};
      }
    }
  }
}

// Picks the best level before main. (Until then every blend works one pixel
// at a time, which gives the same result.)
struct ChooseAtStart {
  ChooseAtStart() { Choose(Detected()); }
} g_chooseAtStart;

}  // namespace

uint32_t BlendPixel(uint32_t d, uint32_t s, const PixelOp& op) {
  const uint32_t a = s >> 24;
  const uint32_t k = op.mode == BlendNone ? a : Div255(a * static_cast<uint32_t>(op.param));
  if (k == 0) return d;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The alpha byte is written as if the source's were 255: opaque targets
    // stay opaque and alpha targets gain coverage.
    const uint32_t c =
        shift == 24 ? 255u : Div255(((s >> shift) & 255u) * ((op.multiply >> shift) & 255u));
    const uint32_t dc = (d >> shift) & 255u;
    const uint32_t r =
        op.mode == BlendAdd ? std::min(255u, dc + Div255(c * k)) : Div255(c * k + dc * (255u - k));
    out |= r << shift;
  }
  return out;
}

int SetSpanLevel(int level) {
  level = std::clamp(level, 0, Detected());
  Choose(level);
  return level;
}

Blender::Blender(const PixelOp& op)
    : op_(op),
      kernel_(&g_kernels[op.mode == BlendAdd][op.mode != BlendNone && op.param != 255]
                        [op.White()         ? 0
                         : op.multiply == 0 ? 2
                                            : 1]) {}

void Blender::Rect(uint32_t* dst, ptrdiff_t dstStride, const uint32_t* src, ptrdiff_t srcStride,
                   int n, int rows) const {
  if (op_.DrawsNothing() || n <= 0 || rows <= 0) return;
  if (kernel_->span) {
    kernel_->span(dst, dstStride, src, srcStride, n, rows, op_);
    return;
  }
  for (int r = 0; r < rows; ++r) {
    uint32_t* const d = dst + r * dstStride;
    const uint32_t* const s = src + r * srcStride;
    for (int i = 0; i < n; ++i) {
      if (s[i] >> 24) d[i] = BlendPixel(d[i], s[i], op_);
    }
  }
}

void Blender::FillRect(uint32_t* dst, ptrdiff_t stride, int n, int rows, uint32_t colour) const {
  if (op_.DrawsNothing() || n <= 0 || rows <= 0) return;
  colour |= 0xFF000000u;
  if (!kernel_->fill) {
    for (int r = 0; r < rows; ++r) {
      uint32_t* const d = dst + r * stride;
      for (int i = 0; i < n; ++i) d[i] = BlendPixel(d[i], colour, op_);
    }
    return;
  }
  uint32_t c = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    c |= Div255(((colour >> shift) & 255u) * ((op_.multiply >> shift) & 255u)) << shift;
  }
  const int coverage = op_.mode == BlendNone ? 255 : op_.param;
  kernel_->fill(dst, stride, n, rows, c, coverage, op_.mode == BlendAdd);
}

}  // namespace plat::render
