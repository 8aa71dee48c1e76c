// The pixel rule of platform.h for one pixel, and the same rule for spans of
// pixels with SSE2, AVX2 or AVX-512 (chosen at run time). All compute exactly
// the same integers: x / 255 rounded is ((x + 128) * 257) >> 16 for every x
// from 0 to 255 * 255, which fits 16-bit lanes.
#if defined(__x86_64__) || defined(__i386__)
#define QUENDA_X86_SIMD 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstddef>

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

#ifdef QUENDA_X86_SIMD
namespace sse2 {
using V = __m128i;
constexpr int kLanes = 4;
inline V Zero() { return _mm_setzero_si128(); }
inline V Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
inline V Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
inline V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
inline V Or(V a, V b) { return _mm_or_si128(a, b); }
template <int N>
V Srli32(V a) {
  return _mm_srli_epi32(a, N);
}
template <int N>
V Slli32(V a) {
  return _mm_slli_epi32(a, N);
}
inline V Add16(V a, V b) { return _mm_add_epi16(a, b); }
inline V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
inline V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
inline V Mulhi16u(V a, V b) { return _mm_mulhi_epu16(a, b); }
inline V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
inline V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
inline V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
inline V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
inline V PackUs16(V a, V b) { return _mm_packus_epi16(a, b); }
inline V AddSat8(V a, V b) { return _mm_adds_epu8(a, b); }
inline bool AllEqual32(V a, V b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF; }
inline V LoadPart(const uint32_t* p, int n) {
  alignas(16) uint32_t t[kLanes] = {};
  for (int i = 0; i < n; ++i) t[i] = p[i];
  return _mm_load_si128(reinterpret_cast<const V*>(t));
}
inline void StorePart(uint32_t* p, V v, int n) {
  alignas(16) uint32_t t[kLanes];
  _mm_store_si128(reinterpret_cast<V*>(t), v);
  for (int i = 0; i < n; ++i) p[i] = t[i];
}
#include "platform/render_span.inc"
}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
using V = __m256i;
constexpr int kLanes = 8;
inline V Zero() { return _mm256_setzero_si256(); }
inline V Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
inline V Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
inline V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
inline V Or(V a, V b) { return _mm256_or_si256(a, b); }
template <int N>
V Srli32(V a) {
  return _mm256_srli_epi32(a, N);
}
template <int N>
V Slli32(V a) {
  return _mm256_slli_epi32(a, N);
}
inline V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
inline V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
inline V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
inline V Mulhi16u(V a, V b) { return _mm256_mulhi_epu16(a, b); }
inline V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
inline V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
inline V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
inline V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
inline V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }
inline V AddSat8(V a, V b) { return _mm256_adds_epu8(a, b); }
inline bool AllEqual32(V a, V b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }
inline V FirstLanes(int n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
inline V LoadPart(const uint32_t* p, int n) {
  return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), FirstLanes(n));
}
inline void StorePart(uint32_t* p, V v, int n) {
  _mm256_maskstore_epi32(reinterpret_cast<int*>(p), FirstLanes(n), v);
}
#include "platform/render_span.inc"
}  // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
namespace avx512 {
using V = __m512i;
constexpr int kLanes = 16;
inline V Zero() { return _mm512_setzero_si512(); }
inline V Set32(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
inline V Set16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
inline V Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
inline void Store(uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
inline V Or(V a, V b) { return _mm512_or_si512(a, b); }
// The zero-masked forms: GCC 12 warns about the plain ones' undefined inputs.
template <int N>
V Srli32(V a) {
  return _mm512_maskz_srli_epi32(0xFFFF, a, N);
}
template <int N>
V Slli32(V a) {
  return _mm512_maskz_slli_epi32(0xFFFF, a, N);
}
inline V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
inline V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
inline V Mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
inline V Mulhi16u(V a, V b) { return _mm512_mulhi_epu16(a, b); }
inline V UnpackLo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
inline V UnpackHi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
inline V UnpackLo32(V a, V b) { return _mm512_maskz_unpacklo_epi32(0xFFFF, a, b); }
inline V UnpackHi32(V a, V b) { return _mm512_maskz_unpackhi_epi32(0xFFFF, a, b); }
inline V PackUs16(V a, V b) { return _mm512_packus_epi16(a, b); }
inline V AddSat8(V a, V b) { return _mm512_adds_epu8(a, b); }
inline bool AllEqual32(V a, V b) { return _mm512_cmpeq_epi32_mask(a, b) == 0xFFFF; }
inline __mmask16 FirstLanes(int n) { return static_cast<__mmask16>((1u << n) - 1); }
inline V LoadPart(const uint32_t* p, int n) { return _mm512_maskz_loadu_epi32(FirstLanes(n), p); }
inline void StorePart(uint32_t* p, V v, int n) { _mm512_mask_storeu_epi32(p, FirstLanes(n), v); }
#include "platform/render_span.inc"
}  // namespace avx512
#pragma GCC pop_options
#endif  // QUENDA_X86_SIMD

int Detected() {
#ifdef QUENDA_X86_SIMD
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return 3;
  if (__builtin_cpu_supports("avx2")) return 2;
  return 1;
#else
  return 0;  // other processors blend one pixel at a time
#endif
}

// The kernel of every blend at the level in use: [additive][scaled][colour].
Blender::Kernel g_kernels[2][2][3];

void Choose(int level) {
  Kernels table;  // level 0: none, one pixel at a time
#ifdef QUENDA_X86_SIMD
  if (level == 1) table = sse2::Table();
  if (level == 2) table = avx2::Table();
  if (level == 3) table = avx512::Table();
#else
  (void)level;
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
