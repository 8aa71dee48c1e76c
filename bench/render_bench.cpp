// Renderer speed: a full 512 x 288 frame of a busy stage, the alpha sprites
// against SDL's own blitter, and the window-scale stretch of the frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/probe.h"
#include "platform/render_internal.h"

namespace {

constexpr int kScreenW = 512;
constexpr int kScreenH = 288;
constexpr int kTile = 16;
constexpr int kCols = 34;  // screen columns -16, 0, ..., 512
constexpr int kRows = 20;  // screen rows -16, 0, ..., 288
constexpr int kSprite = 48;
constexpr int kSpriteKinds = 8;
constexpr int kSprites = 120;

// A small fixed-sequence generator, so every run draws the same scene.
struct Lcg {
  uint32_t s;
  uint32_t Next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// A map-chip sheet of 16 x 16 tiles: opaque ground with a transparent band
// on top of most tiles (0 to 5 rows) and a transparent notch on some.
std::vector<uint32_t> TileSheet() {
  std::vector<uint32_t> px(256 * 256);
  for (int t = 0; t < 256; ++t) {
    const int ox = t % 16 * kTile, oy = t / 16 * kTile;
    for (int y = 0; y < kTile; ++y) {
      for (int x = 0; x < kTile; ++x) {
        const bool hole = y < t % 6 || (t % 5 == 0 && x + y < 5);
        const uint32_t colour = 0xFF000000u | ((t * 37 + x * 5) & 255u) << 16 |
                                ((t * 11 + y * 9) & 255u) << 8 | ((x * y + t) & 255u);
        px[(oy + y) * 256 + ox + x] = hole ? 0x0000FF00u : colour;
      }
    }
  }
  return px;
}

// Eight 48 x 48 discs with antialiased edges, side by side.
std::vector<uint32_t> SpriteSheet() {
  std::vector<uint32_t> px(kSprite * kSpriteKinds * kSprite);
  const int stride = kSprite * kSpriteKinds;
  for (int k = 0; k < kSpriteKinds; ++k) {
    const double radius = 16.0 + k;
    for (int y = 0; y < kSprite; ++y) {
      for (int x = 0; x < kSprite; ++x) {
        const double d = std::hypot(x + 0.5 - kSprite / 2.0, y + 0.5 - kSprite / 2.0);
        const double cover = std::clamp(radius + 0.5 - d, 0.0, 1.0);
        const auto a = static_cast<uint32_t>(std::lround(cover * 255));
        const uint32_t colour = (40u + 25u * k) << 16 | (4u * y + 20u) << 8 | (4u * x + 10u);
        px[y * stride + k * kSprite + x] = a << 24 | colour;
      }
    }
  }
  return px;
}

struct Sprite {
  int x, y, kind;
  bool rotated, mirrored;
  double angle, scale;
};

struct Scene {
  int32_t tiles = -1, sprites = -1, target = -1;
  std::vector<uint8_t> layers[3];
  std::vector<Sprite> actors;
  int scrollX = 5, scrollY = 3;

  Scene() {
    tiles = inspect::MakeGraphFromPixels(256, 256, KeyedOut(TileSheet()));
    sprites = inspect::MakeGraphFromPixels(kSprite * kSpriteKinds, kSprite, SpriteSheet());
    target = MakeOffscreen(kScreenW, kScreenH, false);
    Lcg rng{7};
    for (auto& layer : layers) {
      layer.resize(kCols * kRows);
      for (uint8_t& t : layer) t = static_cast<uint8_t>(1 + rng.Below(255));
    }
    for (int i = 0; i < kSprites; ++i) {
      actors.push_back({rng.Below(kScreenW) - kSprite / 2, rng.Below(kScreenH) - kSprite / 2,
                        rng.Below(kSpriteKinds), i % 4 == 0, i % 5 == 0, 0.37 * i,
                        1.0 + 0.25 * (i % 3)});
    }
  }
  ~Scene() {
    ReleaseHandle(tiles);
    ReleaseHandle(sprites);
    ReleaseHandle(target);
  }
  // The load-time colour key, as LoadImageFile applies it.
  static std::vector<uint32_t> KeyedOut(std::vector<uint32_t> px) {
    for (uint32_t& p : px) {
      if ((p & 0xFFFFFFu) == 0x00FF00u) p &= 0xFFFFFFu;
    }
    return px;
  }

  void DrawLayer(const std::vector<uint8_t>& layer, int dx, int dy) const {
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        const int t = layer[r * kCols + c];
        if (t == 0) continue;
        DrawPart(c * kTile - kTile - scrollX + dx, r * kTile - kTile - scrollY + dy, t % 16 * kTile,
                 t / 16 * kTile, kTile, kTile, tiles, true, false, false);
      }
    }
  }

  // allPlain: every sprite with a plain DrawPart, neither turned nor mirrored.
  void DrawSprites(bool allPlain) const {
    for (const Sprite& s : actors) {
      if (s.rotated && !allPlain) {
        DrawPartRotated(s.x + kSprite / 2, s.y + kSprite / 2, s.kind * kSprite, 0, kSprite, kSprite,
                        s.scale, s.angle, sprites, true, s.mirrored, false);
      } else {
        DrawPart(s.x, s.y, s.kind * kSprite, 0, kSprite, kSprite, sprites, true, s.mirrored, false);
      }
    }
  }

  // One frame as the stage draws it: back layer, the outlined main layer
  // (four black half-strength copies one pixel off, the layer itself, its
  // additive glow), the front layer, then the actors.
  void DrawFrame() const {
    SetDrawTarget(target);
    ClearDrawTarget();
    SetBlend(BlendAlpha, 255);
    SetColourMultiply(255, 255, 255);
    DrawLayer(layers[0], 0, 0);
    SetBlend(BlendAlpha, 127);
    SetColourMultiply(0, 0, 0);
    const int offsets[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (const auto& o : offsets) DrawLayer(layers[1], o[0], o[1]);
    SetBlend(BlendAlpha, 255);
    SetColourMultiply(255, 255, 255);
    DrawLayer(layers[1], 0, 0);
    SetBlend(BlendAdd, 120);
    DrawLayer(layers[1], 0, 0);
    SetBlend(BlendAlpha, 255);
    DrawLayer(layers[2], 0, 0);
    DrawSprites(false);
    SetBlend(BlendNone, 0);
  }
};

// Holds the span code to one level (0 one pixel at a time, 1 128-bit vectors,
// 2 AVX2, 3 AVX-512) for a benchmark; false when the machine lacks it.
class Level {
 public:
  explicit Level(benchmark::State& state) {
    const int wanted = static_cast<int>(state.range(0));
    ok_ = plat::render::SetSpanLevel(wanted) == wanted;
    if (!ok_) state.SkipWithError("instruction set not available here");
  }
  ~Level() { plat::render::SetSpanLevel(3); }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

void BM_StageFrame(benchmark::State& state) {
  Level level(state);
  if (!level.ok()) return;
  Scene scene;
  for (auto _ : state) {
    scene.DrawFrame();
    benchmark::ClobberMemory();
  }
  state.counters["tiles"] = 8 * kCols * kRows;
  state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_StageFrame)->ArgName("level")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_AlphaSpritesDrawPart(benchmark::State& state) {
  Level level(state);
  if (!level.ok()) return;
  Scene scene;
  SetDrawTarget(scene.target);
  SetBlend(BlendAlpha, 255);
  SetColourMultiply(255, 255, 255);
  for (auto _ : state) {
    scene.DrawSprites(true);
    benchmark::ClobberMemory();
  }
  SetBlend(BlendNone, 0);
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_AlphaSpritesDrawPart)
    ->ArgName("level")
    ->DenseRange(1, 3)
    ->Unit(benchmark::kMicrosecond);

// The same sprites, target size and positions through SDL_BlitSurface.
void BM_AlphaSpritesSdlBlit(benchmark::State& state) {
  Scene scene;
  std::vector<uint32_t> sheet = SpriteSheet();
  SDL_Surface* src =
      SDL_CreateRGBSurfaceWithFormatFrom(sheet.data(), kSprite * kSpriteKinds, kSprite, 32,
                                         kSprite * kSpriteKinds * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* dst =
      SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!src || !dst) {
    state.SkipWithError(SDL_GetError());
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
    return;
  }
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
  SDL_FillRect(dst, nullptr, 0xFF000000u);
  for (auto _ : state) {
    for (const Sprite& s : scene.actors) {
      SDL_Rect from{s.kind * kSprite, 0, kSprite, kSprite};
      SDL_Rect to{s.x, s.y, kSprite, kSprite};
      SDL_BlitSurface(src, &from, dst, &to);
    }
    benchmark::DoNotOptimize(dst->pixels);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(dst);
  SDL_FreeSurface(src);
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_AlphaSpritesSdlBlit)->Unit(benchmark::kMicrosecond);

// The frame loop's last step: the 512 x 288 frame stretched to 1024 x 576.
void BM_StretchFrameTimesTwo(benchmark::State& state) {
  Scene scene;
  scene.DrawFrame();
  const int32_t window = MakeOffscreen(2 * kScreenW, 2 * kScreenH, false);
  SetDrawTarget(window);
  for (auto _ : state) {
    DrawStretched(0, 0, 2 * kScreenW, 2 * kScreenH, scene.target, false);
    benchmark::ClobberMemory();
  }
  ReleaseHandle(window);
}
BENCHMARK(BM_StretchFrameTimesTwo)->Unit(benchmark::kMicrosecond);

}  // namespace
