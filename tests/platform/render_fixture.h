// The fixture shared by the renderer tests: small graphs drawn onto an 8 x 8
// off-screen target and checked pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "platform/render_internal.h"

namespace render_fixture {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr double kPi = std::numbers::pi;

// A unique opaque colour per fixture pixel, so every pixel shows where it came from.
inline uint32_t Numbered(int x, int y) {
  return 0xFF000040u | static_cast<uint32_t>(x + 1) << 16 | static_cast<uint32_t>(y + 1) << 8;
}

inline std::vector<uint32_t> NumberedPixels(int w, int h) {
  std::vector<uint32_t> px;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) px.push_back(Numbered(x, y));
  }
  return px;
}

// The instruction-set levels of the span code this machine runs, the
// one-pixel reference (0) first; level 1, the portable 128-bit vectors, runs
// everywhere. Leaves the best level in use.
inline std::vector<int> SpanLevels() {
  std::vector<int> levels;
  for (int level = 0; level <= 3; ++level) {
    if (plat::render::SetSpanLevel(level) == level) levels.push_back(level);
  }
  plat::render::SetSpanLevel(3);
  return levels;
}

// Every draw starts from blend none, white multiply and an 8 x 8 opaque black
// target with the whole target as clip.
class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBlend(BlendNone, 255);
    SetColourMultiply(255, 255, 255);
    target_ = MakeOffscreen(8, 8, false);
    ASSERT_GT(target_, 0);
    ASSERT_EQ(SetDrawTarget(target_), 0);
  }
  void TearDown() override {
    plat::render::SetSpanLevel(3);  // the best the machine has
    SetBlend(BlendNone, 255);
    SetColourMultiply(255, 255, 255);
    SetTransparentColour(0, 255, 0);
    SetDrawTarget(BackBuffer);
    for (int32_t h : graphs_) ReleaseHandle(h);
    ReleaseHandle(target_);
  }
  int32_t Graph(int w, int h, const std::vector<uint32_t>& px, bool alpha = true) {
    const int32_t g = inspect::MakeGraphFromPixels(w, h, px, alpha);
    EXPECT_GT(g, 0);
    graphs_.push_back(g);
    return g;
  }
  int32_t Filled(int w, int h, uint32_t colour) {
    return Graph(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, colour));
  }
  const std::vector<uint32_t>& Pixels() const { return inspect::GraphPixels(target_)->px; }
  uint32_t At(int x, int y) const { return Pixels()[static_cast<size_t>(y) * 8 + x]; }
  // The target as text: '#' where a pixel is no longer black.
  std::vector<std::string> Mask() const {
    std::vector<std::string> rows(8, std::string(8, '.'));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) rows[y][x] = At(x, y) == kBlack ? '.' : '#';
    }
    return rows;
  }
  // The expected target when pixel (x, y) shows source pixel from(x, y) of a
  // numbered fixture, or stays black where from() gives x < 0.
  static std::vector<uint32_t> Mapped(const std::function<std::pair<int, int>(int, int)>& from) {
    std::vector<uint32_t> px;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const auto [sx, sy] = from(x, y);
        px.push_back(sx < 0 ? kBlack : Numbered(sx, sy));
      }
    }
    return px;
  }
  int32_t target_ = -1;
  std::vector<int32_t> graphs_;
};

using Rows = std::vector<std::string>;

}  // namespace render_fixture
