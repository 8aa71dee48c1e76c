// One tile layer of the stage map: a grid of one-byte tiles, its map-chip
// sheet and tile animations, its draw layer, parallax and scroll.
#pragma once

#include <cstdint>

#include "shell/task.h"

constexpr int kLayerGridTiles = 34560;  // e.g. 1920 columns of 18 rows
constexpr int kTileAnims = 30;
constexpr int kTileSize = 16;

struct TileAnim {
  uint8_t baseTile = 0;  // 0: empty entry
  uint8_t frameCount = 0;
  uint8_t frameTicks = 0;
};

// The additive blend parameter of the glow pass at a tile-animation clock: a
// triangle wave of period 104 frames, 0 up to 255 and back.
int GlowParam(int clock);

class LayerData : public IDraw {
 public:
  LayerData();
  // Releases the sheet this layer loaded itself (not one it shares).
  ~LayerData() override;
  LayerData(const LayerData&) = delete;
  LayerData& operator=(const LayerData&) = delete;

  void Draw() override;
  void DrawOutlined();

  // Reads "./map/<layerName>.lyr" into the grid (at most the grid's 34560
  // bytes; the rest stays 0). -2: cannot open, -1: read failed, else the read
  // result (bytes read).
  int LoadTiles();
  // Reads "./map/mapchips/<chipName>.txt" into anims. 0 when the file cannot
  // be opened, -2 when its size cannot be found, else the text position
  // reached (0 for a file over 64 KiB, which is not read). An entry that is
  // no animation (a field that is no number, a tile, frame count or tick
  // count of 0, a line cut short) is not stored, reading goes on at the next
  // line, and the file is named once on stderr with the lines ignored.
  int LoadTileAnims();
  // The tile (0..255) or solid rectangle (-k) under the layer point
  // (scrollX + sx, scrollY + sy). Within 1200 pixels beside the grid (level
  // with it) the edge column or row repeats; diagonally beside it, or
  // farther away, the answer is 0.
  int GetTile(int sx, int sy, bool withRects) const;
  // The tile actually drawn for t at the current TileAnimClock.
  int AnimatedTile(int t) const;

  char16_t layerName[64];
  char16_t chipName[64];
  int32_t sheet = 0;
  TileAnim anims[kTileAnims];
  int32_t drawLayer = 0;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  int32_t widthTiles = 0;
  int32_t heightTiles = 0;
  int32_t parallax = 0;
  bool outlined = false;
  uint8_t alpha = 255;
  uint8_t brightR = 255, brightG = 255, brightB = 255;
  bool glow = false;
  int32_t drawOffsetX = 0, drawOffsetY = 0;
  int32_t parallaxDivX = 1, parallaxDivY = 1;
  uint8_t tiles[kLayerGridTiles];
  // Whether sheet was loaded by this layer (and is released with it), or
  // taken from an earlier layer of the same map.
  bool ownsSheet = false;

 private:
  // One run over the 34 x 20 window with the pass's offset.
  void DrawPass(int dx, int dy) const;
};
