// The table of solid rectangles: moving solids that live with the map but in
// no layer grid (the flying ghosts' platforms).
#include "map/solid_rects.h"

// Every entry starts with zero edges and movement and state -1 (never used).
SolidRect SolidRects[kSolidRects + 1];
int SolidRectCount = 0;

int AddSolidRect(int left, int top, int right, int bottom) {
  int k = -1;
  if (SolidRectCount < kSolidRects) {
    k = ++SolidRectCount;
  } else {
    // Freed entries are reused only once all of them have been handed out.
    for (int i = 1; i <= kSolidRects; ++i) {
      if (SolidRects[i].state == 0) {
        k = i;
        break;
      }
    }
    if (k < 0) return -1;
  }
  SolidRect& r = SolidRects[k];
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
  r.vx = 0;
  r.vy = 0;
  r.state = 16;
  return k;
}

int FindSolidRect(double x, double y) {
  int found = -1;
  for (int k = 1; k <= SolidRectCount; ++k) {
    const SolidRect& r = SolidRects[k];
    if ((r.state & ~256) == 0) continue;
    // Later entries win, so overlapping rectangles resolve to the highest number.
    if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) found = k;
  }
  return found;
}

void ResetSolidRects() {
  for (SolidRect& r : SolidRects) r = SolidRect{};
  SolidRectCount = 0;
}
