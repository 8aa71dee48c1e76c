// The back buffer that stands for a picture scaled up by a whole factor: the
// off-screen picture stretched over the whole back buffer is kept as that
// picture for the window to scale, and whatever reads or draws the back
// buffer afterwards finds exactly the pixels the stretch gives.
#include <gtest/gtest.h>

#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "tests/platform/render_fixture.h"

namespace {

using render_fixture::kBlack;
using render_fixture::Numbered;
using render_fixture::NumberedPixels;

constexpr int kW = 16, kH = 9;  // the picture: the logical screen in small

// The back buffer of `scale` times the picture, cleared black, the draw
// target with the whole of it as clip, no blend, white multiply.
class ScaledBackBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = inspect::MakeGraphFromPixels(kW, kH, NumberedPixels(kW, kH), false);
    ASSERT_GT(picture_, 0);
  }
  void TearDown() override {
    SetBlend(BlendNone, 255);
    SetColourMultiply(255, 255, 255);
    SetDrawTarget(BackBuffer);
    ReleaseHandle(picture_);
    plat::ResizeBackBuffer(0, 0);
  }
  void Prepare(int scale) {
    plat::ResizeBackBuffer(kW * scale, kH * scale);
    ASSERT_EQ(SetDrawTarget(BackBuffer), 0);
    SetBlend(BlendNone, 255);
    SetColourMultiply(255, 255, 255);
    ClearDrawTarget();
  }
  // The stretch by a whole factor: pixel (x, y) shows picture pixel
  // (x / scale, y / scale).
  static std::vector<uint32_t> Widened(int scale) {
    std::vector<uint32_t> px;
    for (int y = 0; y < kH * scale; ++y) {
      for (int x = 0; x < kW * scale; ++x) px.push_back(Numbered(x / scale, y / scale));
    }
    return px;
  }
  static const plat::Surface* Kept(int* scale) { return plat::ScaledBackBuffer(scale); }
  int32_t picture_ = -1;
};

TEST_F(ScaledBackBufferTest, WholeFactorStretchesAreKeptAsThePictureAndReadAsTheStretch) {
  // Blend none copies opaque pixels whatever its parameter (the frame loop
  // leaves it at 0), and so does alpha at 255; either way the pixels are
  // the picture's.
  struct Case {
    int scale;
    int blend, param;
    bool transparent;
  };
  const Case cases[] = {
      {1, BlendNone, 255, false},  {2, BlendNone, 0, false},  {3, BlendNone, 0, false},
      {2, BlendAlpha, 255, false}, {3, BlendNone, 255, true}, {4, BlendAlpha, 255, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " blend " << c.blend << "/" << c.param
                                    << (c.transparent ? " transparent" : ""));
    Prepare(c.scale);
    SetBlend(c.blend, c.param);
    DrawStretched(0, 0, kW * c.scale, kH * c.scale, picture_, c.transparent);
    int scale = 0;
    const plat::Surface* kept = Kept(&scale);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(scale, c.scale);
    EXPECT_EQ(kept->w, kW);
    EXPECT_EQ(kept->h, kH);
    EXPECT_EQ(kept->px, NumberedPixels(kW, kH));
    EXPECT_EQ(inspect::BackBufferPixels().px, Widened(c.scale));
    EXPECT_EQ(Kept(&scale), nullptr);  // written out now
  }
}

TEST_F(ScaledBackBufferTest, OtherStretchesAreDrawnAtOnce) {
  // Anything but the picture's own pixels over the whole back buffer by one
  // whole factor is drawn into the back buffer as before.
  struct Case {
    const char* what;
    int x1, y1, x2, y2;
    int blend, param;
    int multiplyG;
    bool alphaPicture, transparent;
    int clipX2;  // the clip's right edge; 0: the whole back buffer
  };
  const int w = 2 * kW, h = 2 * kH;
  const Case cases[] = {
      {"half blend", 0, 0, w, h, BlendAlpha, 128, 255, false, false, 0},
      {"additive", 0, 0, w, h, BlendAdd, 255, 255, false, false, 0},
      {"colour multiply", 0, 0, w, h, BlendNone, 255, 0, false, false, 0},
      {"transparent alpha picture", 0, 0, w, h, BlendNone, 255, 255, true, true, 0},
      {"short of the right edge", 0, 0, w - 1, h, BlendNone, 255, 255, false, false, 0},
      {"moved down", 0, 1, w, h + 1, BlendNone, 255, 255, false, false, 0},
      {"mirrored", w, 0, 0, h, BlendNone, 255, 255, false, false, 0},
      {"different factors", 0, 0, w, h / 2 * 3, BlendNone, 255, 255, false, false, 0},
      {"clipped", 0, 0, w, h, BlendNone, 255, 255, false, false, w - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(2);
    SetBlend(c.blend, c.param);
    SetColourMultiply(255, c.multiplyG, 255);
    if (c.clipX2 != 0) SetClipRect(0, 0, c.clipX2, h);
    int32_t source = picture_;
    if (c.alphaPicture) source = inspect::MakeGraphFromPixels(kW, kH, NumberedPixels(kW, kH));
    DrawStretched(c.x1, c.y1, c.x2, c.y2, source, c.transparent);
    int scale = 0;
    EXPECT_EQ(Kept(&scale), nullptr);
    if (source != picture_) ReleaseHandle(source);
  }
  // A picture that no whole factor takes to the back buffer's size.
  plat::ResizeBackBuffer(2 * kW + 1, 2 * kH);
  SetDrawTarget(BackBuffer);
  SetBlend(BlendNone, 255);
  SetColourMultiply(255, 255, 255);
  DrawStretched(0, 0, 2 * kW + 1, 2 * kH, picture_, false);
  int scale = 0;
  EXPECT_EQ(Kept(&scale), nullptr);
}

TEST_F(ScaledBackBufferTest, LaterDrawsAndClearsSeeThePicture) {
  Prepare(2);
  DrawStretched(0, 0, 2 * kW, 2 * kH, picture_, false);
  // The picture was taken when stretched: drawing on it afterwards does not
  // reach the back buffer.
  SetDrawTarget(picture_);
  ClearDrawTarget();
  SetDrawTarget(BackBuffer);
  DrawRectangle(0, 0, 3, 1, 0xFFFFFFFFu, true);
  std::vector<uint32_t> expected = Widened(2);
  for (int x = 0; x < 3; ++x) expected[x] = 0xFFFFFFFFu;
  EXPECT_EQ(inspect::BackBufferPixels().px, expected);

  // A clear after the stretch leaves nothing of it.
  DrawStretched(0, 0, 2 * kW, 2 * kH, picture_, false);
  int scale = 0;
  ASSERT_NE(Kept(&scale), nullptr);
  ClearDrawTarget();
  EXPECT_EQ(Kept(&scale), nullptr);
  EXPECT_EQ(inspect::BackBufferPixels().px, std::vector<uint32_t>(4 * kW * kH, kBlack));
}

TEST_F(ScaledBackBufferTest, AWindowIsHandedThePictureAndFullScreenTheBackBuffer) {
  // Presenting does not write the picture out in a window: the window scales
  // it. Full screen scales the back buffer with its own filter, so there the
  // back buffer is written out first.
  inspect::UseHeadless(true);
  SetScreenMode(2 * kW, 2 * kH, 32, 60);
  ChangeWindowMode(true);
  ASSERT_EQ(PlatformInit(), 0);
  for (const bool windowed : {true, false}) {
    SCOPED_TRACE(windowed ? "windowed" : "full screen");
    ChangeWindowMode(windowed);
    SetDrawTarget(BackBuffer);
    ClearDrawTarget();
    DrawStretched(0, 0, 2 * kW, 2 * kH, picture_, false);
    PresentFrame();
    int scale = 0;
    EXPECT_EQ(Kept(&scale) != nullptr, windowed);
    EXPECT_EQ(inspect::LastPresented().px, Widened(2));
  }
  ChangeWindowMode(true);
  PlatformEnd();
  inspect::UseHeadless(false);
}

}  // namespace
