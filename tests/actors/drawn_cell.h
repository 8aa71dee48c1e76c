// One actor drawn by hand onto a cleared back buffer, and what it left there
// compared with a cell of the common sheet, pixel for pixel.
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

// The actor's Draw onto the back buffer filled with kBackground.
inline void DrawAlone(Character& actor) {
  const int32_t target = inspect::CurrentDrawTarget();
  SetDrawTarget(BackBuffer);
  DrawRectangle(0, 0, 512, 288, kBackground, true);
  actor.Draw();
  SetDrawTarget(target);
}

struct Result {
  int wrong = 0;   // pixels unlike the cell (or the background around it)
  int opaque = 0;  // opaque cell pixels compared
  int clear = 0;   // background pixels compared
};

// The w x h screen rectangle at (left, top) and a one-pixel frame around it
// against the cell at (sx, sy) of CommonSheet, mirrored or not: opaque cell
// pixels show as they are, clear ones and the frame show the background.
// Blended edge pixels are left out.
inline Result Compare(int left, int top, int sx, int sy, int w, int h, bool mirrored = false) {
  Result r;
  const plat::Surface* sheet = inspect::GraphPixels(CommonSheet);
  const plat::Surface& screen = inspect::BackBufferPixels();
  if (sheet == nullptr) {
    ADD_FAILURE() << "no common sheet";
    return r;
  }
  for (int v = -1; v <= h; ++v) {
    for (int u = -1; u <= w; ++u) {
      const bool inside = u >= 0 && u < w && v >= 0 && v < h;
      const uint32_t s = inside ? sheet->Row(sy + v)[sx + (mirrored ? w - 1 - u : u)] : 0;
      if ((s >> 24) != 0 && (s >> 24) != 255) continue;
      const uint32_t want = (s >> 24) == 255 ? s : kBackground;
      (want == kBackground ? r.clear : r.opaque) += 1;
      if (screen.Row(top + v)[left + u] != want) ++r.wrong;
    }
  }
  return r;
}

}  // namespace drawn_cell
