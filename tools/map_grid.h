// Tile grids of the placeholder stage maps: the sizes every stage layer
// shares, and a grid of one-byte tiles that is written out as a layer file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace datagen {

constexpr int kTile = 16;
constexpr int kMapRows = 18;           // every layer that receives chunks
constexpr int kBaseColumns = 32;       // the base area: one screen
constexpr int kChunkColumns = 72;      // chunk layers 0 .. 2
constexpr int kHillChunkColumns = 48;  // chunk layer 3
constexpr int kFarChunkColumns = 36;   // chunk layers 4 and above
constexpr int kFloorRow = 15;          // the floor's top row: map y 240
constexpr int kStripRow = 14;          // the row just above the floor, where hazards show

// A layer's tiles, row after row, exactly as its layer file holds them.
class TileGrid {
 public:
  TileGrid(int columns, int rows)
      : columns_(columns), rows_(rows), tiles_(static_cast<size_t>(columns) * rows, 0) {}

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  bool Inside(int c, int r) const { return c >= 0 && r >= 0 && c < columns_ && r < rows_; }
  // 0 outside the grid.
  uint8_t At(int c, int r) const { return Inside(c, r) ? tiles_[Index(c, r)] : 0; }
  // Ignored outside the grid.
  void Set(int c, int r, uint8_t tile) {
    if (Inside(c, r)) tiles_[Index(c, r)] = tile;
  }
  // Columns c0 .. c1 and rows r0 .. r1, both ends included.
  void Fill(int c0, int r0, int c1, int r1, uint8_t tile) {
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) Set(c, r, tile);
  }
  const std::vector<uint8_t>& Bytes() const { return tiles_; }

 private:
  size_t Index(int c, int r) const { return static_cast<size_t>(r) * columns_ + c; }

  int columns_;
  int rows_;
  std::vector<uint8_t> tiles_;
};

// The three layers that every stage part draws for itself: the collision
// layer, the decoration layer in front of it (hazards, fruit-row triggers,
// grass) and the scenery behind it (trees, bushes, fences).
struct StageLayers {
  TileGrid collision;
  TileGrid decoration;
  TileGrid scenery;
};

}  // namespace datagen
