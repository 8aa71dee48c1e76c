// The backdrop layers: hills, far mountains with clouds, and the sky. Hills
// and mountains are drawn from a height per column, the lowest of a few
// 45-degree bumps, so neighbouring columns differ by one row at most and
// each piece meets the base level at both ends: the shared chunk pieces
// repeat without a seam.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "tools/map_build.h"
#include "tools/map_tiles.h"

namespace datagen {

namespace {

struct Bump {
  int centre;
  int peakRow;
};

// Fills each column from its height down to the bottom with `fill`, and
// tops it with a slope, peak or flat tile chosen from its neighbours.
TileGrid Ridge(int columns, int baseRow, std::initializer_list<Bump> bumps, uint8_t fill,
               uint8_t top, uint8_t rise, uint8_t fall, uint8_t peak) {
  auto height = [&](int c) {
    int h = baseRow;
    if (c < 0 || c >= columns) return h;
    for (const Bump& b : bumps) h = std::min(h, b.peakRow + std::abs(c - b.centre));
    return h;
  };
  TileGrid grid(columns, kMapRows);
  for (int c = 0; c < columns; ++c) {
    const int h = height(c);
    const bool leftLower = height(c - 1) > h, rightLower = height(c + 1) > h;
    uint8_t t = top;
    if (leftLower && rightLower)
      t = peak;
    else if (leftLower)
      t = rise;
    else if (rightLower)
      t = fall;
    grid.Set(c, h, t);
    grid.Fill(c, h + 1, c, kMapRows - 1, fill);
  }
  return grid;
}

void Cloud(TileGrid& grid, int c, int r) {
  for (int k = 0; k < 3; ++k) {
    grid.Set(c + k, r, static_cast<uint8_t>(back::kCloudTopLeft + k));
    grid.Set(c + k, r + 1, static_cast<uint8_t>(back::kCloudTopLeft + 16 + k));
  }
}

}  // namespace

TileGrid BuildHills(int columns) {
  using namespace back;
  if (columns == kHillChunkColumns)
    return Ridge(columns, 12, {{8, 8}, {24, 10}, {38, 9}}, kHillFill, kHillTop, kHillRise,
                 kHillFall, kHillPeak);
  return Ridge(columns, 12, {{7, 9}, {22, 10}}, kHillFill, kHillTop, kHillRise, kHillFall,
               kHillPeak);
}

TileGrid BuildFar(int columns) {
  using namespace back;
  const bool chunk = columns == kFarChunkColumns;
  TileGrid grid = chunk ? Ridge(columns, 11, {{9, 4}, {25, 6}}, kMountainFill, kMountainTop,
                                kMountainRise, kMountainFall, kMountainPeak)
                        : Ridge(columns, 11, {{8, 5}, {22, 6}}, kMountainFill, kMountainTop,
                                kMountainRise, kMountainFall, kMountainPeak);
  if (chunk) {
    Cloud(grid, 3, 1);
    Cloud(grid, 17, 2);
    Cloud(grid, 29, 1);
  } else {
    Cloud(grid, 2, 2);
    Cloud(grid, 14, 1);
  }
  return grid;
}

TileGrid BuildSky() {
  using namespace back;
  TileGrid grid(kBaseColumns, kMapRows);
  for (int r = 0; r < kMapRows; ++r)
    grid.Fill(0, r, kBaseColumns - 1, r, static_cast<uint8_t>(kSkyRow0 + std::min(r, 15)));
  for (int k = 0; k < 2; ++k) {
    grid.Set(kSunColumn + k, kSunRow, static_cast<uint8_t>(kSunTopLeft + k));
    grid.Set(kSunColumn + k, kSunRow + 1, static_cast<uint8_t>(kSunTopLeft + 16 + k));
  }
  return grid;
}

}  // namespace datagen
