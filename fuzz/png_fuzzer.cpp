// The image loader on any file: LoadImageFile on a fuzzed PNG (with the
// mutator of mutators.h keeping chunk CRCs right), then the picture drawn
// with DrawPart, DrawPartRotated and DrawStretched under every blend onto an
// off-screen target, and used as a draw target itself. Headless.
#include <cmath>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "fuzz/mutators.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"

namespace {

constexpr const char* kPath = "in.png";
int32_t g_target = 0;  // with alpha
int32_t g_opaque = 0;  // without

// Checks that the size from GetGraphSize matches the inspected surface and that the pixel array
// holds exactly w*h entries, e.g. 640 by 480 gives 307200.
void CheckPicture(int32_t handle) {
  int w = 0, h = 0;
  FUZZ_CHECK(GetGraphSize(handle, &w, &h) == 0);
  FUZZ_CHECK(w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide);
  const plat::Surface* s = inspect::GraphPixels(handle);
  FUZZ_CHECK(s != nullptr && s->w == w && s->h == h);
  FUZZ_CHECK(s->px.size() == static_cast<size_t>(w) * static_cast<size_t>(h));
}

// Every drawing parameter is taken from bits of the input hash, so one input always draws the same
// way; e.g. sx and sy fall in -16..47, so source rectangles can start outside the picture.
void Draw(int32_t image, uint64_t hash) {
  int w = 0, h = 0;
  GetGraphSize(image, &w, &h);
  const bool transparent = (hash & 1) != 0;
  const bool mx = (hash & 2) != 0;
  const bool my = (hash & 4) != 0;
  const int mode = static_cast<int>((hash >> 3) % 3);
  const int param = static_cast<int>((hash >> 5) & 0xFF);
  const int sx = static_cast<int>((hash >> 13) % 64) - 16;
  const int sy = static_cast<int>((hash >> 19) % 64) - 16;

  // Both 256 by 256 targets get identical calls, so every blend runs onto a target with alpha and
  // onto one without.
  for (int32_t target : {g_target, g_opaque}) {
    SetDrawTarget(target);
    SetClipRect(3, 5, 250, 251);
    SetBlend(mode, param);
    SetColourMultiply(static_cast<int>(hash >> 25) & 0xFF, 200, 255);
    DrawPart(0, 0, 0, 0, w, h, image, transparent, false, false);
    DrawPart(-7, 11, sx, sy, w / 2 + 3, h / 2 + 5, image, transparent, mx, my);
    // The source starts 16 pixels in from the right and bottom edges, so it is negative for
    // pictures under 16 pixels.
    DrawPart(200, 190, w - 16, h - 16, 16, 16, image, !transparent, !mx, my);
    DrawPartRotated(128.5, 128.0, 0, 0, w, h, 1.0, 0.0, image, transparent, mx, my);
    DrawPartRotated(100.0, 80.25, sx, sy, w, h, 0.5 + static_cast<double>(hash % 17) / 4.0,
                    static_cast<double>(hash % 6283) / 1000.0, image, transparent, mx, my);
    DrawPartRotated(10.0, 250.0, 0, 0, w, h, 3.0, M_PI / 2, image, transparent, !mx, !my);
    DrawStretched(4, 4, 60, 40, image, transparent);
    DrawStretched(250, 200, 150, 120, image, !transparent);
    // Blend and colour multiply are reset so that the next target, and the next input, start from
    // the defaults.
    SetBlend(BlendNone, 0);
    SetColourMultiply(255, 255, 255);
  }
  // The picture as the target, drawn onto itself and from the screen.
  if (SetDrawTarget(image) == 0) {
    SetBlend(mode, param);
    DrawPart(1, 1, 0, 0, w, h, image, transparent, mx, my);
    DrawPart(0, 0, 0, 0, 256, 256, g_target, true, false, false);
    DrawRectangle(-2, -2, w / 2, h / 2, 0xFF336699u, true);
    DrawSegment(0, 0, w, h, 0xFFFFFFFFu, static_cast<int>(hash % 5));
    SetBlend(BlendNone, 0);
  }
  // Leaves the back buffer as the target before the picture is released.
  SetDrawTarget(BackBuffer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateFolder();
  inspect::UseHeadless(true);
  if (PlatformInit() != 0) std::abort();
  g_target = MakeOffscreen(256, 256, true);
  g_opaque = MakeOffscreen(256, 256, false);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  return fuzz::MutatePng(data, size, maxSize, seed);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* a, size_t sizeA, const uint8_t* b,
                                            size_t sizeB, uint8_t* out, size_t maxOut,
                                            unsigned seed) {
  return fuzz::CrossOverPng(a, sizeA, b, sizeB, out, maxOut, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterPrivateFolder();
  fuzz::WriteFile(kPath, data, size);
  const uint64_t hash = fuzz::HashBytes(data, size);
  // The colour key: the default green, none, or black.
  switch ((hash >> 40) % 3) {
    case 0:
      SetTransparentColour(0, 255, 0);
      break;
    case 1:
      SetTransparentColour(-1, 0, 0);
      break;
    default:
      SetTransparentColour(0, 0, 0);
      break;
  }
  const int32_t image = LoadImageFile(kPath);
  fuzz::Tally(image > 0 ? "loaded" : LoadFailureReason());
  if (image > 0) {
    CheckPicture(image);
    Draw(image, hash);
    FUZZ_CHECK(ReleaseHandle(image) == 0);
    // Once released, the handle must be refused.
    FUZZ_CHECK(GetGraphSize(image, nullptr, nullptr) == -1);
  } else {
    FUZZ_CHECK(image == -1);
    FUZZ_CHECK(LoadFailureReason() != nullptr && LoadFailureReason()[0] != 0);
  }
  // Restores the default green key so this input's key does not carry over to the next.
  SetTransparentColour(0, 255, 0);
  return 0;
}
