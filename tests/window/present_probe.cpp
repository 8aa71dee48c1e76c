// What a real window shows of a presented frame, read back from the X server
// under Xvfb: the platform with its SDL backend opens a window at each scale
// 1 to 3, stretches a 512 x 288 picture over the whole back buffer and
// presents it, both ways the window can be given a frame:
//   - the picture itself, which the window scales (a frame that is the
//     off-screen picture scaled by a whole factor, as every windowed frame is);
//   - the whole back buffer, shown 1:1 (any other frame).
// Every pixel of the window must be picture pixel (x / scale, y / scale).
// Exits 0 when all of them are, 1 with the first differing pixel otherwise.
//
//   quenda-present-probe
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"

// After the platform's headers: Xlib defines None and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr char kCaption[] = "QUENDA-VOX present probe";
constexpr int kW = 512, kH = 288;

// Neighbouring pixels differ in every direction, so a sample taken one
// pixel off shows.
uint32_t PatternPixel(int x, int y) {
  const uint32_t r = static_cast<uint32_t>(x * 7 + y) & 255;
  const uint32_t g = static_cast<uint32_t>(y * 5 + x / 3) & 255;
  const uint32_t b = static_cast<uint32_t>((x ^ y) * 3) & 255;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

Window FindWindow(Display* display, Window root) {
  Window parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, kCaption) == 0) found = children[i];
      XFree(name);
    }
    if (!found) found = FindWindow(display, children[i]);
  }
  if (children) XFree(children);
  return found;
}

// The first window pixel that is not picture pixel (x / scale, y / scale),
// as text; "" when every pixel is.
std::string Difference(Display* display, Window window, int scale) {
  XImage* image = XGetImage(display, window, 0, 0, kW * scale, kH * scale, AllPlanes, ZPixmap);
  if (!image) return "the window cannot be read";
  std::string diff;
  for (int y = 0; y < kH * scale && diff.empty(); ++y) {
    for (int x = 0; x < kW * scale; ++x) {
      const unsigned long got = XGetPixel(image, x, y) & 0xFFFFFFUL;
      const unsigned long want = PatternPixel(x / scale, y / scale) & 0xFFFFFFUL;
      if (got != want) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d, %d) is %06lx, expected %06lx", x, y, got,
                      want);
        diff = text;
        break;
      }
    }
  }
  XDestroyImage(image);
  return diff;
}

// Presents the frame until the window shows it (the X server takes a moment
// to map and resize the window). Returns "" or the last difference seen.
std::string ShowAndCompare(Display* display, int scale, int32_t picture, bool asPicture) {
  std::string diff = "no window";
  for (int attempt = 0; attempt < 100; ++attempt) {
    PumpMessages();
    SetDrawTarget(BackBuffer);
    SetBlend(BlendNone, 0);
    ClearDrawTarget();
    // An opaque picture drawn with transparency on from a graph that has an
    // alpha channel gives the same pixels, but is not taken as the picture.
    DrawStretched(0, 0, kW * scale, kH * scale, picture, !asPicture);
    int kept = 0;
    if ((plat::ScaledBackBuffer(&kept) != nullptr) != asPicture) return "wrong presentation path";
    PresentFrame();
    XSync(display, False);
    usleep(50000);
    const Window window = FindWindow(display, DefaultRootWindow(display));
    if (window) diff = Difference(display, window, scale);
    if (diff.empty()) return diff;
  }
  return diff;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "present-probe: no display\n");
    return 1;
  }
  std::vector<uint32_t> pattern;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) pattern.push_back(PatternPixel(x, y));
  }
  SetWindowCaption(kCaption);
  SetScreenMode(kW, kH, 32, 60);
  ChangeWindowMode(true);
  if (PlatformInit() != 0) {
    std::fprintf(stderr, "present-probe: the platform did not start\n");
    return 1;
  }
  int failures = 0;
  for (int scale = 1; scale <= 3; ++scale) {
    SetScreenMode(kW * scale, kH * scale, 32, 60);  // drops every graph
    const int32_t picture = inspect::MakeGraphFromPixels(kW, kH, pattern, true);
    for (const bool asPicture : {true, false}) {
      const std::string diff = ShowAndCompare(display, scale, picture, asPicture);
      std::printf("scale %d, %s: %s\n", scale,
                  asPicture ? "picture scaled by the window" : "back buffer 1:1",
                  diff.empty() ? "every pixel as stretched" : diff.c_str());
      if (!diff.empty()) ++failures;
    }
  }
  PlatformEnd();
  XCloseDisplay(display);
  return failures == 0 ? 0 : 1;
}
