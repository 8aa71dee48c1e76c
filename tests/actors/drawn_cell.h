// Pixel checks for actors drawn onto the back buffer: a background colour to
// draw on, and whether a sheet's cell shows where it should, unturned and
// unscaled, with its clear pixels letting the background through.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/sheets.h"
#include "shell/task.h"

namespace drawn_cell {

constexpr uint32_t kBackground = 0xFF203040;

// The back buffer as draw target, filled with kBackground.
inline void ClearBackBuffer() {
  SetDrawTarget(BackBuffer);
  DrawRectangle(0, 0, 512, 288, kBackground, true);
}

// The actor's Draw onto the back buffer filled with kBackground.
inline void DrawAlone(Character& actor) {
  const int32_t target = inspect::CurrentDrawTarget();
  ClearBackBuffer();
  actor.Draw();
  SetDrawTarget(target);
}

struct Result {
  int wrong = 0;   // pixels unlike the cell (or the background around it)
  int opaque = 0;  // opaque cell pixels compared
  int clear = 0;   // background pixels compared
};

// The w x h screen rectangle at (left, top), widened by `border` pixels on
// every side, against the cell at (sx, sy) of `sheet`, mirrored or not:
// opaque cell pixels show as they are, clear ones and the border show the
// background. Blended edge pixels and pixels off the screen are left out.
// A negative sx asks for the background only.
inline Result CompareWith(int32_t sheet, int left, int top, int sx, int sy, int w, int h,
                          bool mirrored, int border) {
  Result r;
  const plat::Surface* src = inspect::GraphPixels(sheet);
  const plat::Surface& screen = inspect::BackBufferPixels();
  if (src == nullptr) {
    ADD_FAILURE() << "no sheet " << sheet;
    r.wrong = w * h;
    return r;
  }
  for (int v = -border; v < h + border; ++v) {
    for (int u = -border; u < w + border; ++u) {
      const int x = left + u, y = top + v;
      if (x < 0 || x >= screen.w || y < 0 || y >= screen.h) continue;
      const bool inside = sx >= 0 && u >= 0 && u < w && v >= 0 && v < h;
      const uint32_t s = inside ? src->Row(sy + v)[sx + (mirrored ? w - 1 - u : u)] : 0;
      if ((s >> 24) != 0 && (s >> 24) != 255) continue;
      const uint32_t want = (s >> 24) == 255 ? s : kBackground;
      (want == kBackground ? r.clear : r.opaque) += 1;
      if (screen.Row(y)[x] != want) ++r.wrong;
    }
  }
  return r;
}

// The cell (sx, sy, w, h) of CommonSheet at (left, top) with a one-pixel frame
// of background around it.
inline Result Compare(int left, int top, int sx, int sy, int w, int h, bool mirrored = false) {
  return CompareWith(CommonSheet, left, top, sx, sy, w, h, mirrored, 1);
}

// Pixels of the w x h screen rectangle at (x, y) unlike the cell (sx, sy) of
// `sheet` drawn there unmirrored; a negative sx asks for the background only.
inline int CellMismatches(int32_t sheet, int x, int y, int sx, int sy, int w, int h) {
  return CompareWith(sheet, x, y, sx, sy, w, h, false, 0).wrong;
}

}  // namespace drawn_cell
