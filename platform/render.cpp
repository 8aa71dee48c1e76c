// The renderer's state: the graph registry, the back buffer, the draw target,
// the clip, the blend and the colour multiply; images loaded from PNG files;
// the test access to pixels. The drawing itself is in render_draw.cpp.
#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>

#include "platform/internal.h"
#include "platform/probe.h"
#include "platform/render_internal.h"

namespace plat {

namespace {

// Off-screen targets larger than this in either direction are refused.
constexpr int kMaxGraphSide = 16384;
// Stored by SetTransparentColour to mean "no key". A masked 24-bit pixel can never equal it,
// because its top byte is set.
constexpr uint32_t kNoKey = 0xFFFFFFFFu;

// The renderer's single global state. Graphs are held by unique_ptr, so a Surface keeps its
// address when the map rehashes. cachedSurface and targetSurface stay valid until that graph is
// erased.
struct State {
  std::unordered_map<int32_t, std::unique_ptr<Surface>> graphs;
  // The last graph looked up: tiles and glyphs come from one sheet in a row.
  int32_t cachedHandle = 0;
  // Meaningful only while non-null; Forget and DiscardAllGraphs clear it before the surface is
  // freed.
  Surface* cachedSurface = nullptr;
  Surface back;
  // What the back buffer's pixels stand for until they are written out.
  enum class Back { Pixels, Black, Scaled } backState = Back::Pixels;
  // Opaque copy of the graph whose scaled image stands in for the back buffer while backState is
  // Scaled; scale is its whole-number factor.
  Surface scaledPicture;
  int scale = 0;
  int32_t target = BackBuffer;
  Surface* targetSurface = &back;
  // Kept cut to the target's bounds when set; Clip() cuts it again against the current target.
  render::Rect clip;
  render::PixelOp op;
  uint32_t key = 0x00FF00;
  // Reused row buffer that only grows.
  std::vector<uint32_t> scratch;
};

State g_state;
State& S() { return g_state; }

// Null for a handle that is neither the back buffer nor a live graph.
Surface* TargetSurfaceOf(int32_t handle) {
  return handle == BackBuffer ? &S().back : GraphSurface(handle);
}

render::Rect WholeOf(const Surface* s) {
  return s ? render::Rect{0, 0, s->w, s->h} : render::Rect{};
}

// Intersection of two rectangles. For example, {10,10,20,20} cut by {0,0,8,8} gives x1 10 and x2
// 8, which is empty, so the default Rect is returned.
render::Rect Cut(render::Rect r, const render::Rect& by) {
  r.x1 = std::max(r.x1, by.x1);
  r.y1 = std::max(r.y1, by.y1);
  r.x2 = std::min(r.x2, by.x2);
  r.y2 = std::min(r.y2, by.y2);
  if (r.Empty()) r = {};
  return r;
}

void ResetTarget() {
  State& s = S();
  s.target = BackBuffer;
  s.targetSurface = &s.back;
  s.clip = WholeOf(&s.back);
}

// A graph is going: drop it from the cache and stop drawing onto it.
void Forget(int32_t handle) {
  State& s = S();
  if (s.cachedHandle == handle) {
    s.cachedHandle = 0;
    s.cachedSurface = nullptr;
  }
  if (s.target == handle) ResetTarget();
}

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Writes out what the back buffer stands for.
void MaterialiseBackBuffer() {
  State& s = S();
  if (s.backState == State::Back::Black) {
    std::fill(s.back.px.begin(), s.back.px.end(), 0xFF000000u);
  } else if (s.backState == State::Back::Scaled) {
    render::Stretch(&s.back, &s.scaledPicture, WholeOf(&s.back), render::PixelOp{}, 0, 0, s.back.w,
                    s.back.h, false);
  }
  s.backState = State::Back::Pixels;
}

}  // namespace

// Takes ownership. An opaque surface gets alpha 0xFF forced into every pixel, so its top byte
// agrees with hasAlpha.
int32_t AdoptGraph(Surface&& surface) {
  if (!surface.hasAlpha) {
    for (uint32_t& p : surface.px) p |= 0xFF000000u;
  }
  const int32_t handle = NewHandle(HandleKind::Graph);
  S().graphs[handle] = std::make_unique<Surface>(std::move(surface));
  return handle;
}

// One-entry cache in front of the map lookup; a miss that finds the handle replaces the cached
// entry.
Surface* GraphSurface(int32_t handle) {
  State& s = S();
  if (handle == s.cachedHandle && s.cachedSurface) return s.cachedSurface;
  auto it = s.graphs.find(handle);
  if (it == s.graphs.end()) return nullptr;
  s.cachedHandle = handle;
  s.cachedSurface = it->second.get();
  return s.cachedSurface;
}

// Returns -1 for a handle that is not a live graph, and 0 after the graph is freed and its handle
// retired.
int ReleaseGraph(int32_t handle) {
  State& s = S();
  auto it = s.graphs.find(handle);
  if (it == s.graphs.end()) return -1;
  Forget(handle);
  s.graphs.erase(it);
  RetireHandle(handle);
  return 0;
}

// Every handle is retired before the map is cleared; a graph target falls back to the back buffer.
void DiscardAllGraphs() {
  State& s = S();
  for (auto& [handle, surface] : s.graphs) RetireHandle(handle);
  s.graphs.clear();
  s.cachedHandle = 0;
  s.cachedSurface = nullptr;
  if (s.target != BackBuffer) ResetTarget();
}

Surface& BackBufferSurface() {
  MaterialiseBackBuffer();
  return S().back;
}

// Lets the presenter show the small picture scaled up without writing out the full buffer. Returns
// null, leaving *scale untouched, unless the buffer is deferred.
const Surface* ScaledBackBuffer(int* scale) {
  const State& s = S();
  if (s.backState != State::Back::Scaled) return nullptr;
  *scale = s.scale;
  return &s.scaledPicture;
}

// Drops any deferred Black or Scaled state and refills with opaque black; negative sizes become 0.
// The clip is only reset when the back buffer is the target.
void ResizeBackBuffer(int w, int h) {
  State& s = S();
  s.backState = State::Back::Pixels;
  s.back.w = std::max(w, 0);
  s.back.h = std::max(h, 0);
  s.back.hasAlpha = false;
  s.back.px.assign(static_cast<size_t>(s.back.w) * s.back.h, 0xFF000000u);
  if (s.target == BackBuffer) s.clip = WholeOf(&s.back);
}

void ResetRenderState() {
  ResetTarget();
  S().op = render::PixelOp{};
}

uint32_t TransparentKeyRGB() { return S().key; }

namespace render {

// Materialises the back buffer first; a zero-sized target gives null, so callers draw nothing.
Surface* Target() {
  Surface* t = S().targetSurface;
  if (t == &S().back) MaterialiseBackBuffer();
  return t->w > 0 && t->h > 0 ? t : nullptr;
}

// Replaces a full-screen whole-number upscale of a graph with a record of it. For example, a
// 640x480 back buffer and a 320x240 graph give scale 2, and 480 == 240*2, so it defers. A 300-wide
// graph fails 640 % 300 and returns false, leaving all state unchanged.
bool DeferScaledBackBuffer(int x1, int y1, int x2, int y2, int32_t handle, bool transparent) {
  State& s = S();
  if (s.target != BackBuffer || x1 != 0 || y1 != 0 || x2 != s.back.w || y2 != s.back.h)
    return false;
  const Surface* src = GraphSurface(handle);
  if (!src || src->w <= 0 || src->h <= 0 || s.back.w % src->w != 0) return false;
  const int scale = s.back.w / src->w;
  if (scale < 1 || s.back.h != src->h * scale) return false;
  const Rect clip = Cut(s.clip, WholeOf(&s.back));
  if (clip.x1 != 0 || clip.y1 != 0 || clip.x2 != s.back.w || clip.y2 != s.back.h) return false;
  // Only an opaque copy can be deferred; a keyed or blended draw has to touch real pixels.
  if (!s.op.OpaqueCopies() || (transparent && src->hasAlpha)) return false;
  // A copy: the picture may be drawn on before the back buffer is shown.
  s.scaledPicture.w = src->w;
  s.scaledPicture.h = src->h;
  s.scaledPicture.hasAlpha = false;
  s.scaledPicture.px.resize(src->px.size());
  std::transform(src->px.begin(), src->px.end(), s.scaledPicture.px.begin(),
                 [](uint32_t p) { return p | 0xFF000000u; });
  s.scale = scale;
  s.backState = State::Back::Scaled;
  return true;
}

// Target() may be null, and WholeOf(null) is empty, so the clip is then empty.
Rect Clip() { return Cut(S().clip, WholeOf(Target())); }

const PixelOp& Op() { return S().op; }

// Drawing a graph onto itself reads from a caller-owned copy, so writes never overwrite pixels
// still to be read.
const Surface* Source(int32_t handle, Surface* copy) {
  const Surface* src = GraphSurface(handle);
  if (src && src == Target()) {
    *copy = *src;
    return copy;
  }
  return src;
}

// The pointer stays valid until a later call with a larger n reallocates.
uint32_t* ScratchRow(size_t n) {
  std::vector<uint32_t>& scratch = S().scratch;
  if (scratch.size() < n) scratch.resize(n);
  return scratch.data();
}

}  // namespace render

}  // namespace plat

// Sides are limited to 1..kMaxGraphSide, and allocation failure gives -1. Alpha targets start
// fully transparent (0); opaque ones start opaque black.
int32_t MakeOffscreen(int w, int h, bool withAlpha) {
  if (w <= 0 || h <= 0 || w > plat::kMaxGraphSide || h > plat::kMaxGraphSide) return -1;
  plat::Surface s;
  s.w = w;
  s.h = h;
  s.hasAlpha = withAlpha;
  try {
    s.px.assign(static_cast<size_t>(w) * h, withAlpha ? 0u : 0xFF000000u);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return plat::AdoptGraph(std::move(s));
}

// The clip becomes the whole new target; an unknown handle leaves the target unchanged.
int SetDrawTarget(int32_t handle) {
  plat::Surface* t = plat::TargetSurfaceOf(handle);
  if (!t) return -1;
  plat::S().target = handle;
  plat::S().targetSurface = t;
  plat::S().clip = plat::WholeOf(t);
  return 0;
}

// Only the target's size is used, so a deferred back buffer is not written out here.
void SetClipRect(int x1, int y1, int x2, int y2) {
  plat::S().clip = plat::Cut({x1, y1, x2, y2}, plat::WholeOf(plat::S().targetSurface));
}

void ResetClipRect() { plat::S().clip = plat::WholeOf(plat::S().targetSurface); }

// For a graph, all pixels are filled with value 0 through the default PixelOp.
void ClearDrawTarget() {
  plat::State& s = plat::S();
  if (s.target == BackBuffer) {
    // Written out only when something reads or draws it.
    s.backState = plat::State::Back::Black;
    return;
  }
  if (plat::Surface* t = plat::render::Target()) {
    plat::render::Blender(plat::render::PixelOp{}).FillRect(t->px.data(), t->w, t->w, t->h, 0);
  }
}

// An unknown mode is ignored entirely, param included; param is clamped to 0..255.
void SetBlend(int mode, int param) {
  if (mode != BlendNone && mode != BlendAlpha && mode != BlendAdd) return;
  plat::S().op.mode = mode;
  plat::S().op.param = plat::Clamp255(param);
}

void SetColourMultiply(int r, int g, int b) {
  plat::S().op.multiply =
      static_cast<uint32_t>(plat::Clamp255(r) << 16 | plat::Clamp255(g) << 8 | plat::Clamp255(b));
}

uint32_t MakeColour(int r, int g, int b) {
  return 0xFF000000u | static_cast<uint32_t>(plat::Clamp255(r) << 16 | plat::Clamp255(g) << 8 |
                                             plat::Clamp255(b));
}

// Any negative component turns keying off; values above 255 are capped. For example, (300,0,0)
// gives 0xFF0000, while (300,0,-1) gives kNoKey.
void SetTransparentColour(int r, int g, int b) {
  plat::S().key = r < 0 || g < 0 || b < 0
                      ? plat::kNoKey
                      : static_cast<uint32_t>(std::min(r, 255) << 16 | std::min(g, 255) << 8 |
                                              std::min(b, 255));
}

int GetGraphSize(int32_t handle, int* w, int* h) {
  const plat::Surface* s = plat::GraphSurface(handle);
  if (!s) return -1;
  if (w) *w = s->w;
  if (h) *h = s->h;
  return 0;
}

namespace {

// The picture decoded into *s; false, with the reason kept for
// LoadFailureReason, when it cannot be.
bool DecodePicture(const char* utf8Path, plat::Surface* s) {
  std::string why;
  if (plat::ReadPng(utf8Path, s, &why)) return true;
  plat::SetLoadFailure(std::move(why));
  return false;
}

}  // namespace

// The key is applied once, at load time: matching pixels have their alpha byte cleared. A later
// key change does not affect graphs already loaded. hasAlpha is set so AdoptGraph keeps those zero
// alphas.
int32_t LoadImageFile(const char* utf8Path) {
  if (!utf8Path) return -1;
  plat::Surface s;
  if (!DecodePicture(utf8Path, &s)) return -1;
  const uint32_t key = plat::TransparentKeyRGB();
  if (key != plat::kNoKey) {
    for (uint32_t& p : s.px) {
      if ((p & 0xFFFFFFu) == key) p &= 0xFFFFFFu;
    }
  }
  s.hasAlpha = true;
  return plat::AdoptGraph(std::move(s));
}

// Decodes the whole file and discards it; a failure also records its reason for LoadFailureReason.
bool CanLoadImageFile(const char* utf8Path) {
  plat::Surface s;
  return utf8Path && DecodePicture(utf8Path, &s);
}

int32_t LoadImageFile(const char16_t* path) {
  if (!path) return -1;
  // UTF-8 takes at most three bytes per UTF-16 unit.
  size_t units = 0;
  while (path[units]) ++units;
  // The +1 is for the terminator; a surrogate pair takes 4 bytes for 2 units, which stays within
  // the bound.
  std::string utf8(units * 3 + 1, '\0');
  WideToUtf8(path, utf8.data(), utf8.size());
  return LoadImageFile(utf8.c_str());
}

namespace inspect {

const plat::Surface* GraphPixels(int32_t handle) { return plat::GraphSurface(handle); }

// Writes out a deferred back buffer before returning it.
const plat::Surface& BackBufferPixels() { return plat::BackBufferSurface(); }

int32_t CurrentDrawTarget() { return plat::S().target; }

// The pixel count must equal w*h exactly; an opaque graph gets its alpha forced to 0xFF by
// AdoptGraph.
int32_t MakeGraphFromPixels(int w, int h, const std::vector<uint32_t>& argb, bool hasAlpha) {
  if (w <= 0 || h <= 0 || argb.size() != static_cast<size_t>(w) * h) return -1;
  plat::Surface s;
  s.w = w;
  s.h = h;
  s.hasAlpha = hasAlpha;
  s.px = argb;
  return plat::AdoptGraph(std::move(s));
}

bool SavePng(const std::string& path, const plat::Surface& s) { return plat::WritePng(path, s); }

// False for an unknown handle as well as for a failed write.
bool SaveGraphPng(const std::string& path, int32_t handle) {
  const plat::Surface* s = plat::GraphSurface(handle);
  return s && plat::WritePng(path, *s);
}

}  // namespace inspect
