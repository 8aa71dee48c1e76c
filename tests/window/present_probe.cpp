// What a real window shows of a presented frame, read back from the X server
// under Xvfb: the platform with its SDL backend opens a window at each scale
// 1 to 3, stretches a 512 x 288 picture over the whole back buffer and
// presents it, both ways the window can be given a frame:
//   - the picture itself, which the window scales (a frame that is the
//     off-screen picture scaled by a whole factor, as every windowed frame is);
//   - the whole back buffer, shown 1:1 (any other frame).
// Every pixel of the window must be picture pixel (x / scale, y / scale).
//
// With "full": full screen as the game sets it up (the picture stretched over
// a back buffer of twice its size, scaled sharp), started in it, then in a 2x
// window, then switched to it. The window must cover the display, and show
// the picture over the rectangle given (x, y, w, h) with nearest-neighbour
// sampling and black everywhere else.
//
// Exits 0 when all of them are, 1 with the first differing pixel otherwise.
//
//   quenda-present-probe
//   quenda-present-probe full X Y W H
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// The first pixel of the window's w x h area that `accepts(x, y, got, &want)`
// refuses, as text; "" when it takes every pixel.
template <class Accepts>
std::string FirstWrongPixel(Display* display, Window window, int w, int h, Accepts accepts) {
  XImage* image = XGetImage(display, window, 0, 0, w, h, AllPlanes, ZPixmap);
  if (!image) return "the window cannot be read";
  std::string diff;
  for (int y = 0; y < h && diff.empty(); ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long got = XGetPixel(image, x, y) & 0xFFFFFFUL;
      unsigned long want = 0;
      if (!accepts(x, y, got, &want)) {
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

// The first window pixel that is not picture pixel (x / scale, y / scale),
// as text; "" when every pixel is.
std::string Difference(Display* display, Window window, int scale) {
  return FirstWrongPixel(display, window, kW * scale, kH * scale,
                         [scale](int x, int y, unsigned long got, unsigned long* want) {
                           *want = PatternPixel(x / scale, y / scale) & 0xFFFFFFUL;
                           return got == *want;
                         });
}

// Draws the frame with `draw` (which returns what went wrong, or "") and
// presents it until `compare` finds the window showing it (the X server takes
// a moment to map and resize the window). Returns "" or the last difference.
template <class Draw, class Compare>
std::string PresentUntilShown(Display* display, Draw draw, Compare compare) {
  std::string diff = "no window";
  for (int attempt = 0; attempt < 100; ++attempt) {
    PumpMessages();
    SetDrawTarget(BackBuffer);
    SetBlend(BlendNone, 0);
    ClearDrawTarget();
    const std::string wrong = draw();
    if (!wrong.empty()) return wrong;
    PresentFrame();
    XSync(display, False);
    usleep(50000);
    const Window window = FindWindow(display, DefaultRootWindow(display));
    if (window) diff = compare(window);
    if (diff.empty()) return diff;
  }
  return diff;
}

// The picture at a whole scale, presented as the picture (asPicture) or as
// drawn pixels, until the window shows it.
std::string ShowAndCompare(Display* display, int scale, int32_t picture, bool asPicture) {
  return PresentUntilShown(
      display,
      [&]() -> std::string {
        // An opaque picture drawn with transparency on from a graph that has an
        // alpha channel gives the same pixels, but is not taken as the picture.
        DrawStretched(0, 0, kW * scale, kH * scale, picture, !asPicture);
        int kept = 0;
        if ((plat::ScaledBackBuffer(&kept) != nullptr) != asPicture)
          return "wrong presentation path";
        return "";
      },
      [&](Window window) { return Difference(display, window, scale); });
}

struct Rect {
  int x, y, w, h;
};

// Picture pixels a display pixel may show, along one axis: the one whose
// span holds the pixel's centre, or its neighbour when the centre lies on
// their border (where the renderer's rounding decides).
void Candidates(int at, int start, int size, int pictureSize, int out[2]) {
  const double v = (at - start + 0.5) * pictureSize / size;
  out[0] = std::clamp(static_cast<int>(std::floor(v - 1e-3)), 0, pictureSize - 1);
  out[1] = std::clamp(static_cast<int>(std::floor(v + 1e-3)), 0, pictureSize - 1);
}

// The first way in which the window is not the full-screen frame: not the
// display's size at its origin, a pixel outside `shown` that is not black, or
// one inside it that is not a picture pixel it may show. "" when none.
std::string FullScreenDifference(Display* display, Window window, const Rect& shown) {
  XWindowAttributes attributes;
  Window child;
  int x0 = 0, y0 = 0;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x0, &y0, &child))
    return "the window cannot be read";
  const int dw = DisplayWidth(display, DefaultScreen(display));
  const int dh = DisplayHeight(display, DefaultScreen(display));
  if (attributes.width != dw || attributes.height != dh || x0 != 0 || y0 != 0) {
    char text[128];
    std::snprintf(text, sizeof text, "the window is %dx%d at (%d, %d), not the %dx%d display",
                  attributes.width, attributes.height, x0, y0, dw, dh);
    return text;
  }
  return FirstWrongPixel(
      display, window, dw, dh, [&shown](int x, int y, unsigned long got, unsigned long* want) {
        const bool inside =
            x >= shown.x && x < shown.x + shown.w && y >= shown.y && y < shown.y + shown.h;
        if (!inside) return got == 0;
        int px[2], py[2];
        Candidates(x, shown.x, shown.w, kW, px);
        Candidates(y, shown.y, shown.h, kH, py);
        *want = PatternPixel(px[1], py[1]) & 0xFFFFFFUL;
        for (int i = 0; i < 2; ++i)
          for (int j = 0; j < 2; ++j)
            if (got == (PatternPixel(px[i], py[j]) & 0xFFFFFFUL)) return true;
        return false;
      });
}

// Presents the full-screen frame (the picture stretched over the 2x back
// buffer) until the window shows it. Returns "" or the last difference seen.
std::string ShowFullScreen(Display* display, int32_t picture, const Rect& shown) {
  return PresentUntilShown(
      display,
      [&]() -> std::string {
        DrawStretched(0, 0, kW * 2, kH * 2, picture, false);
        return "";
      },
      [&](Window window) { return FullScreenDifference(display, window, shown); });
}

// Full screen from the start, a 2x window, and full screen again.
int FullScreenRuns(Display* display, const std::vector<uint32_t>& pattern, const Rect& shown) {
  SetWindowCaption(kCaption);
  SetScreenMode(kW * 2, kH * 2, 32, 60);
  SetFullScreenScaling(1, 0);
  ChangeWindowMode(false);
  if (PlatformInit() != 0) {
    std::fprintf(stderr, "present-probe: the platform did not start\n");
    return 1;
  }
  const int32_t picture = inspect::MakeGraphFromPixels(kW, kH, pattern, true);
  int failures = 0;
  auto report = [&failures](const char* what, const std::string& diff) {
    std::printf("%s: %s\n", what, diff.empty() ? "every pixel as scaled" : diff.c_str());
    if (!diff.empty()) ++failures;
  };
  report("started full screen", ShowFullScreen(display, picture, shown));
  ChangeWindowMode(true);
  report("then a 2x window", ShowAndCompare(display, 2, picture, true));
  ChangeWindowMode(false);
  report("then full screen", ShowFullScreen(display, picture, shown));
  PlatformEnd();
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "present-probe: no display\n");
    return 1;
  }
  std::vector<uint32_t> pattern;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) pattern.push_back(PatternPixel(x, y));
  }
  if (argc == 6 && std::strcmp(argv[1], "full") == 0) {
    const Rect shown{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                     std::atoi(argv[5])};
    const int result = FullScreenRuns(display, pattern, shown);
    XCloseDisplay(display);
    return result;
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
