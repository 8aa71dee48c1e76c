// Pixel checks for actors drawn straight onto the back buffer: a ground
// colour to draw on, and whether a cell of a sheet shows unturned, unscaled
// and unmirrored with its transparent pixels letting the ground through.
#pragma once

#include <cstdint>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"

namespace sheet_cell {

// The ground as the back buffer holds it.
inline uint32_t& Ground() {
  static uint32_t ground = 0;
  return ground;
}

// The back buffer as draw target, covered in a blue ground colour.
inline void FillGround() {
  SetDrawTarget(BackBuffer);
  DrawRectangle(0, 0, 512, 288, MakeColour(48, 96, 160), true);
  Ground() = inspect::BackBufferPixels().Row(0)[0];
}

// Pixels of the w x h screen rectangle with its top-left at (x, y) that differ
// from the cell (sx, sy, w, h) of the sheet drawn there transparently; cells
// that are fully transparent or fully opaque count as they should look.
// A negative sx asks for the ground only.
inline int CellMismatches(int32_t sheet, int x, int y, int sx, int sy, int w, int h) {
  const plat::Surface* src = inspect::GraphPixels(sheet);
  const plat::Surface& screen = inspect::BackBufferPixels();
  if (src == nullptr) return w * h;
  int bad = 0;
  for (int v = 0; v < h; ++v) {
    for (int u = 0; u < w; ++u) {
      if (x + u < 0 || x + u >= screen.w || y + v < 0 || y + v >= screen.h) continue;
      uint32_t want = Ground();
      if (sx >= 0) {
        const uint32_t p = src->Row(sy + v)[sx + u];
        if ((p >> 24) != 0 && (p >> 24) != 255) continue;  // blended: not compared
        if ((p >> 24) == 255) want = p;
      }
      if (screen.Row(y + v)[x + u] != want) ++bad;
    }
  }
  return bad;
}

}  // namespace sheet_cell
