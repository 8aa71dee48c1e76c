// Stone blocks: a designer marks a rectangle in the collision layer by its four
// corner tiles; the load turns it into solid cells, a nine-slice frame on the
// stone layer and a centred ornament on the stone decoration layer.
//
// Unclosed blocks (corners that do not frame a rectangle) are converted only
// within the rows and columns the block's own scan covers, and never outside
// the grid:
//   - the top edge runs along the corner's own row only: reaching the row's end
//     counts like reaching the end of the map (no top-right corner, width 0);
//   - the right and left edges run down their own columns; once the right edge
//     has found the bottom-right corner, the left edge goes no lower than that
//     row;
//   - the ornament is placed only when the block has a width and a height
//     (otherwise it would land above or left of the block, or before the grid);
//   - an interior or bottom-edge fill stops at the end of its row.
// Closed blocks convert exactly as if none of these bounds existed: all their
// scans end at their own corners and edges first.
#include <algorithm>
#include <cstring>

#include "map/map_info.h"

namespace {

constexpr uint8_t kSolid = 16;

bool IsCorner(uint8_t t) { return t % 16 == 15; }

// The left edge (b + 17) or bottom-left corner (b + 33) of stone types 0 to 3:
// the cells from which an interior row or the bottom edge is filled.
bool StartsFill(uint8_t s) {
  switch (s) {
    case 17:
    case 20:
    case 23:
    case 26:
    case 33:
    case 36:
    case 39:
    case 42:
      return true;
    default:
      return false;
  }
}

class Converter {
 public:
  Converter(LayerData& collision, LayerData& stones, LayerData& ornaments)
      : g_(collision.tiles), s_(stones.tiles), o_(ornaments.tiles) {
    const int64_t w = collision.widthTiles, h = collision.heightTiles;
    // Sizes beyond the grid convert only the grid.
    width_ = w > 0 && h > 0 ? w : 0;
    cells_ = width_ > 0 ? std::min<int64_t>(w * h, kLayerGridTiles) : 0;
  }

  void Run() {
    for (int64_t m = 0; m < cells_; ++m) {
      const int64_t rowEnd = std::min((m / width_ + 1) * width_, cells_);
      const uint8_t t = g_[m];
      if (t == 0) continue;
      if (IsCorner(t)) {
        Block(m, rowEnd);
      } else if (StartsFill(s_[m]) && m + 1 < rowEnd && s_[m + 1] == 0) {
        for (int64_t q = m + 1; q < rowEnd && s_[q] == 0; ++q) Paint(q, s_[m] + 1);
      }
    }
  }

 private:
  void Paint(int64_t cell, int stone) {
    s_[cell] = static_cast<uint8_t>(stone);
    g_[cell] = kSolid;
  }

  // Paints cells p = from, from + W, ... below one another while they are
  // empty; a corner tile ends the run painted `corner` and its index is
  // returned, anything else ends it unpainted (-1).
  int64_t Column(int64_t from, int64_t end, int edge, int corner) {
    for (int64_t p = from; p < end; p += width_) {
      if (g_[p] == 0) {
        Paint(p, edge);
      } else if (IsCorner(g_[p])) {
        Paint(p, corner);
        return p;
      } else {
        break;
      }
    }
    return -1;
  }

  // The block whose top-left corner tile is cell m.
  void Block(int64_t m, int64_t rowEnd) {
    const int b = 3 * (g_[m] / 16);
    int64_t w = 0, h = 0;
    Paint(m, b + 1);
    for (int64_t q = m + 1; q < rowEnd; ++q) {
      if (g_[q] == 0) {
        Paint(q, b + 2);
        continue;
      }
      if (!IsCorner(g_[q])) break;
      Paint(q, b + 3);
      w = q - m + 1;
      const int64_t p = Column(q + width_, cells_, b + 19, b + 35);
      if (p >= 0) h = (p - q) / width_ + 1;
      break;
    }
    const int64_t leftEnd = h > 0 ? std::min(cells_, m + (h - 1) * width_ + 1) : cells_;
    Column(m + width_, leftEnd, b + 17, b + 33);
    if (w >= 2 && h >= 2) Ornament(m + (h - 1) / 2 * width_ + (w - 1) / 2, w, h, b);
  }

  // The ornament with its top-left cell at i, sized by the block's parities.
  void Ornament(int64_t i, int64_t w, int64_t h, int b) {
    const bool wideOdd = w % 2 == 1, highOdd = h % 2 == 1;
    if (wideOdd && highOdd) {
      o_[i] = static_cast<uint8_t>(b + 48);
    } else if (wideOdd) {
      o_[i] = static_cast<uint8_t>(b + 64);
      o_[i + width_] = static_cast<uint8_t>(b + 80);
    } else if (highOdd) {
      o_[i] = static_cast<uint8_t>(b + 49);
      o_[i + 1] = static_cast<uint8_t>(b + 50);
    } else {
      o_[i] = static_cast<uint8_t>(b + 65);
      o_[i + 1] = static_cast<uint8_t>(b + 66);
      o_[i + width_] = static_cast<uint8_t>(b + 81);
      o_[i + width_ + 1] = static_cast<uint8_t>(b + 82);
    }
  }

  uint8_t* g_;
  uint8_t* s_;
  uint8_t* o_;
  int64_t width_ = 0;
  int64_t cells_ = 0;
};

}  // namespace

void ConvertStoneBlocks(LayerData& collision, LayerData& stones, LayerData& ornaments) {
  Converter(collision, stones, ornaments).Run();
}

void FinishStoneLayers(MapInfo& map) {
  if (map.layers == nullptr) return;
  const int listed = map.layerCount;
  const LayerData& base = map.layers[0];
  LayerData& stones = map.layers[listed];
  LayerData& ornaments = map.layers[listed + 1];
  for (LayerData* layer : {&stones, &ornaments}) {
    layer->widthTiles = base.widthTiles;
    layer->heightTiles = base.heightTiles;
    layer->parallax = base.parallax;
    layer->outlined = false;
    std::memset(layer->tiles, 0, sizeof layer->tiles);
  }
  ornaments.outlined = true;
  ornaments.glow = true;
  // Without listed layers the stone layer is itself layer 0: nothing to convert.
  if (listed > 0) ConvertStoneBlocks(map.layers[0], stones, ornaments);
}
