// The back buffer that stands for a picture scaled up by a whole factor: the
// off-screen picture stretched over the whole back buffer is kept as that
// picture for the window to scale, and whatever reads or draws the back
// buffer afterwards finds exactly the pixels the stretch gives. And what the
// SDL backend's present shows on a full screen of another shape: the picture
// centred, as large as its shape fits, black bars beside or above and below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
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

// ---- full screen ----

// Neighbouring pixels differ in every direction, and none is black.
uint32_t Pattern(int x, int y) {
  const uint32_t r = 128 | (static_cast<uint32_t>(x * 7 + y) & 127);
  const uint32_t g = static_cast<uint32_t>(y * 5 + x / 3) & 255;
  const uint32_t b = static_cast<uint32_t>((x ^ y) * 3) & 255;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

struct Rect {
  int x, y, w, h;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << r.w << " x " << r.h << " at (" << r.x << ", " << r.y << ")";
}

// The smallest rectangle holding every pixel that is not black.
Rect NotBlack(const plat::Surface& s) {
  int x0 = s.w, y0 = s.h, x1 = -1, y1 = -1;
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      if (s.Row(y)[x] == kBlack) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  return x1 < 0 ? Rect{0, 0, 0, 0} : Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Picture pixels an output pixel may show, along one axis: the one whose
// span holds the pixel's centre, or its neighbour when the centre lies on
// their border (where the renderer's rounding decides).
void Candidates(int at, int start, int size, int pictureSize, int out[2]) {
  const double v = (at - start + 0.5) * pictureSize / size;
  out[0] = std::clamp(static_cast<int>(std::floor(v - 1e-3)), 0, pictureSize - 1);
  out[1] = std::clamp(static_cast<int>(std::floor(v + 1e-3)), 0, pictureSize - 1);
}

// The first output pixel that is not black outside `shown` or not the
// picture scaled nearest-neighbour inside it, as text; "" when none.
std::string FirstWrongPixel(const plat::Surface& out, const plat::Surface& picture,
                            const Rect& shown) {
  for (int y = 0; y < out.h; ++y) {
    for (int x = 0; x < out.w; ++x) {
      const uint32_t got = out.Row(y)[x];
      const bool inside =
          x >= shown.x && x < shown.x + shown.w && y >= shown.y && y < shown.y + shown.h;
      bool right = got == kBlack;
      if (inside) {
        int px[2], py[2];
        Candidates(x, shown.x, shown.w, picture.w, px);
        Candidates(y, shown.y, shown.h, picture.h, py);
        right = false;
        for (int i = 0; i < 2; ++i)
          for (int j = 0; j < 2; ++j) right = right || got == picture.Row(py[j])[px[i]];
      }
      if (!right) {
        char text[80];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %08x", x, y, got);
        return text;
      }
    }
  }
  return "";
}

// Full screen hands the 1024 x 576 back buffer over as it is (a window, the
// picture with its whole factor); on a display of another shape it stands
// centred, as large as its shape fits, with black bars where the shapes
// differ. Every pixel is checked: black bars, the picture scaled sharp.
TEST(FullScreenPresent, ThePictureStandsCentredAsLargeAsItsShapeFits) {
  struct Case {
    const char* what;
    int pictureW, pictureH, scale;
    int outW, outH;
    Rect shown;
  };
  const Case cases[] = {
      {"2560 x 1080, wider than 16:9: bars at the sides (1.875x)",
       1024,
       576,
       1,
       2560,
       1080,
       {320, 0, 1920, 1080}},
      {"3440 x 1440: bars at the sides (2.5x)", 1024, 576, 1, 3440, 1440, {440, 0, 2560, 1440}},
      {"2561 x 1080: the odd column on the right", 1024, 576, 1, 2561, 1080, {320, 0, 1920, 1080}},
      {"1100 x 576: only the width differs", 1024, 576, 1, 1100, 576, {38, 0, 1024, 576}},
      {"1280 x 1024: bars above and below (1.25x)", 1024, 576, 1, 1280, 1024, {0, 152, 1280, 720}},
      {"1024 x 600: only the height differs", 1024, 576, 1, 1024, 600, {0, 12, 1024, 576}},
      {"800 x 600, smaller than the back buffer", 1024, 576, 1, 800, 600, {0, 75, 800, 450}},
      {"1366 x 768: one column left over, on the right",
       1024,
       576,
       1,
       1366,
       768,
       {0, 0, 1365, 768}},
      {"1920 x 1080: the same shape", 1024, 576, 1, 1920, 1080, {0, 0, 1920, 1080}},
      {"the back buffer's own size", 1024, 576, 1, 1024, 576, {0, 0, 1024, 576}},
      {"the picture of a 2x window", 512, 288, 2, 1024, 576, {0, 0, 1024, 576}},
      {"the picture of a 2x window on 2560 x 1080", 512, 288, 2, 2560, 1080, {320, 0, 1920, 1080}},
      {"a small picture on 2560 x 1080 (30x)", 64, 36, 1, 2560, 1080, {320, 0, 1920, 1080}},
      {"a small picture on 1280 x 1024 (20x)", 64, 36, 1, 1280, 1024, {0, 152, 1280, 720}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::Surface picture;
    picture.w = c.pictureW;
    picture.h = c.pictureH;
    for (int y = 0; y < c.pictureH; ++y)
      for (int x = 0; x < c.pictureW; ++x) picture.px.push_back(Pattern(x, y));
    const plat::Surface out = inspect::PresentedOnto(picture, c.scale, c.outW, c.outH);
    ASSERT_EQ(out.w, c.outW);
    ASSERT_EQ(out.h, c.outH);
    EXPECT_EQ(NotBlack(out), c.shown);
    EXPECT_EQ(FirstWrongPixel(out, picture, c.shown), "");
  }
}

}  // namespace
