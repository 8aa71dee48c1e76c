// The map scroll and the box collision against the collision layer (layer 0 of
// MapTable entry 0) and the solid rectangles.
#include "map/map_query.h"

#include <cstdint>

#include "map/map_info.h"
#include "map/solid_rects.h"

int MapPixelWidth = 0;
int MapPixelHeight = 0;

namespace {

constexpr int kViewW = 512;
constexpr int kViewH = 288;

// v rounded down to a tile edge, truncating toward zero like the rest of the
// collision arithmetic.
int TileFloor(int v) { return v / kTileSize * kTileSize; }

// Where a scroll request lands on one axis: 0 below 0, at most `upper` (which
// is negative on a map smaller than the view), unless the lock refuses it.
int32_t ScrollAxis(int32_t current, int request, bool lockDecrease, bool lockIncrease, int upper) {
  if ((request < current && !lockDecrease) || (request > current && !lockIncrease)) {
    if (request < 0) return 0;
    return request < upper ? request : upper;
  }
  return current;
}

// The sample positions along one box edge: from `start`, every 15 pixels, the
// last one at exactly `end`. With `pullIn` a sample that would lie less than 15
// short of the end is drawn back to end - 14 first (the side edges).
template <class Visit>
void SampleEdge(double start, double end, bool pullIn, Visit visit) {
  double p = start;
  for (int i = 0;; ++i) {
    bool last = false;
    if (pullIn ? p >= end : p > end) {
      p = end;
      last = true;
    } else if (pullIn && p > end - 15) {
      p = end - 14;
    }
    visit(p, i == 0, last);
    if (last) return;
    p += 15;
  }
}

}  // namespace

void SetMapScroll(int x, int y) {
  MapInfo& map = MapTable[0];
  const uint8_t lock = map.scrollLock;
  map.scrollX = ScrollAxis(map.scrollX, x, lock & ScrollLockLeft, lock & ScrollLockRight,
                           MapPixelWidth - kViewW);
  map.scrollY = ScrollAxis(map.scrollY, y, lock & ScrollLockUp, lock & ScrollLockDown,
                           MapPixelHeight - kViewH);
  // A released record has no layers to scroll.
  if (map.layers == nullptr) return;
  for (int i = 0; i < map.layerCount + 2; ++i) {
    LayerData& layer = map.layers[i];
    // 64-bit products: a large parallax from the list cannot overflow.
    if (layer.parallaxDivX > 0)
      layer.scrollX = static_cast<int32_t>(int64_t{layer.parallax} * map.scrollX /
                                           (12 * int64_t{layer.parallaxDivX}));
    if (layer.parallaxDivY > 0)
      layer.scrollY = static_cast<int32_t>(int64_t{map.scrollY} * layer.parallax /
                                           (12 * int64_t{layer.parallaxDivY}));
  }
}

int CollideBoxWithMap(double x, double y, int w, int h, double vx, double vy, double* outX,
                      double* outY) {
  const MapInfo& map = MapTable[0];
  double nx = x + vx;
  double ny = y + vy;
  int hits = 0;
  // A released record has no collision layer: nothing stops the box.
  if (map.layers != nullptr) {
    const LayerData& g = map.layers[0];
    const int mx = map.scrollX;
    const int my = map.scrollY;
    const double left = x - mx;

    // Vertical first, at the box's old x. A rectangle moving along with the
    // box (same direction, at least as fast) counts as a plain tile; one that
    // slides away sideways is not caught by the sample on its trailing side.
    SampleEdge(left, left + w, false, [&](double xs, bool first, bool last) {
      const int t = g.GetTile(static_cast<int>(xs), static_cast<int>(ny) - my, true);
      if (t == 0) return;
      if (t < 0) {
        const SolidRect& r = SolidRects[-t];
        if (vy - r.vy < 0) {
          if ((first && r.vx > 0.1) || (last && r.vx < -0.1)) return;
          ny = r.bottom;
          hits |= MapHitCeiling;
          return;
        }
      }
      if (vy < 0) {
        ny = TileFloor(static_cast<int>(ny) + kTileSize);
        hits |= MapHitCeiling;
      }
    });
    SampleEdge(left, left + w, false, [&](double xs, bool first, bool last) {
      const int t = g.GetTile(static_cast<int>(xs), static_cast<int>(ny) + h - my, true);
      if (t == 0) return;
      if (t < 0) {
        const SolidRect& r = SolidRects[-t];
        if (vy - r.vy > 0) {
          if ((first && r.vx > 0.1) || (last && r.vx < -0.1)) return;
          ny = r.top - h;
          hits |= MapHitFloor;
          return;
        }
      }
      if (vy > 0) {
        ny = TileFloor(static_cast<int>(ny) + h) - h;
        hits |= MapHitFloor;
      }
    });

    // Then horizontal, at the new x with the corrected y, from the box's first
    // row to its last row but one.
    const double top = ny - my;
    SampleEdge(top, top + h - 2, true, [&](double ys, bool, bool) {
      const int t = g.GetTile(static_cast<int>(nx) - mx, static_cast<int>(ys), true);
      if (t == 0) return;
      if (t < 0) {
        const SolidRect& r = SolidRects[-t];
        if (vx - r.vx < 0) {
          nx = r.right;
          hits |= MapHitLeftWall;
          return;
        }
      }
      if (vx < 0) {
        nx = TileFloor(static_cast<int>(nx) + kTileSize);
        hits |= MapHitLeftWall;
      }
    });
    SampleEdge(top, top + h - 2, true, [&](double ys, bool, bool) {
      const int t = g.GetTile(static_cast<int>(nx) + w - mx, static_cast<int>(ys), true);
      if (t == 0) return;
      if (t < 0) {
        const SolidRect& r = SolidRects[-t];
        if (vx - r.vx > 0) {
          nx = r.left - w - 1;
          hits |= MapHitRightWall;
          return;
        }
      }
      if (vx > 0) {
        nx = TileFloor(static_cast<int>(nx) + w) - w - 1;
        hits |= MapHitRightWall;
      }
    });
  }
  if (outX) *outX = nx;
  if (outY) *outY = ny;
  return hits;
}
