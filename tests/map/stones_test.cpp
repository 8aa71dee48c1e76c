// Stone blocks: corner tiles in the collision layer become solid cells, a
// nine-slice frame on the stone layer and an ornament on the decoration layer.
// Each case gives the collision grid before and the three grids after, tile for
// tile.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "map/layer.h"
#include "map/map_info.h"

namespace {

using Grid = std::vector<std::vector<int>>;

struct Layers {
  Layers(int w, int h)
      : collision(std::make_unique<LayerData>()),
        stones(std::make_unique<LayerData>()),
        ornaments(std::make_unique<LayerData>()) {
    for (LayerData* l : {collision.get(), stones.get(), ornaments.get()}) {
      l->widthTiles = w;
      l->heightTiles = h;
    }
  }
  explicit Layers(const Grid& g)
      : Layers(static_cast<int>(g[0].size()), static_cast<int>(g.size())) {
    for (size_t r = 0; r < g.size(); ++r)
      for (size_t c = 0; c < g[r].size(); ++c)
        collision->tiles[r * g[r].size() + c] = static_cast<uint8_t>(g[r][c]);
  }
  void Convert() { ConvertStoneBlocks(*collision, *stones, *ornaments); }
  static Grid Rows(const LayerData& l) {
    Grid g(l.heightTiles, std::vector<int>(l.widthTiles));
    for (int r = 0; r < l.heightTiles; ++r)
      for (int c = 0; c < l.widthTiles; ++c) g[r][c] = l.tiles[r * l.widthTiles + c];
    return g;
  }
  std::unique_ptr<LayerData> collision, stones, ornaments;
};

struct Case {
  const char* name;
  Grid before;
  Grid collision, stones, ornaments;  // after
};

const Grid k3x3Stones = {
    {0, 0, 0, 0, 0}, {0, 1, 2, 3, 0}, {0, 17, 18, 19, 0}, {0, 33, 34, 35, 0}, {0, 0, 0, 0, 0}};
const Grid k3x3Solid = {
    {0, 0, 0, 0, 0}, {0, 16, 16, 16, 0}, {0, 16, 16, 16, 0}, {0, 16, 16, 16, 0}, {0, 0, 0, 0, 0}};
const Grid k3x3Ornament = {
    {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 48, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};

// The byte just past a layer's grid (the flag declared after it): a write past
// the grid's end lands there.
uint8_t ByteAfterGrid(const LayerData& l) {
  uint8_t b = 0;
  std::memcpy(&b, &l.ownsSheet, 1);
  return b;
}

void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  Layers l(c.before);
  l.Convert();
  EXPECT_EQ(Layers::Rows(*l.collision), c.collision);
  EXPECT_EQ(Layers::Rows(*l.stones), c.stones);
  EXPECT_EQ(Layers::Rows(*l.ornaments), c.ornaments);
  // Nothing past the layer's width times height is touched.
  const int cells = l.collision->widthTiles * l.collision->heightTiles;
  for (const LayerData* layer : {l.collision.get(), l.stones.get(), l.ornaments.get()})
    for (int i = cells; i < kLayerGridTiles; ++i) ASSERT_EQ(layer->tiles[i], 0) << i;
}

TEST(StonesTest, ClosedBlocks) {
  const Case cases[] = {
      {"3 x 3 of type 0",
       {{0, 0, 0, 0, 0}, {0, 15, 0, 15, 0}, {0, 0, 0, 0, 0}, {0, 15, 0, 15, 0}, {0, 0, 0, 0, 0}},
       k3x3Solid,
       k3x3Stones,
       k3x3Ornament},
      {"4 x 3 of type 1",
       {{0, 0, 0, 0, 0, 0}, {0, 31, 0, 0, 15, 0}, {0, 0, 0, 0, 0, 0}, {0, 15, 0, 0, 15, 0}},
       {{0, 0, 0, 0, 0, 0}, {0, 16, 16, 16, 16, 0}, {0, 16, 16, 16, 16, 0}, {0, 16, 16, 16, 16, 0}},
       {{0, 0, 0, 0, 0, 0}, {0, 4, 5, 5, 6, 0}, {0, 20, 21, 21, 22, 0}, {0, 36, 37, 37, 38, 0}},
       {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 52, 53, 0, 0}, {0, 0, 0, 0, 0, 0}}},
      {"2 x 2 of type 2",
       {{0, 0, 0}, {0, 47, 15}, {0, 15, 15}},
       {{0, 0, 0}, {0, 16, 16}, {0, 16, 16}},
       {{0, 0, 0}, {0, 7, 9}, {0, 39, 41}},
       {{0, 0, 0}, {0, 71, 72}, {0, 87, 88}}},
      {"3 x 3 of type 2",
       {{0, 0, 0, 0, 0}, {0, 47, 0, 15, 0}, {0, 0, 0, 0, 0}, {0, 15, 0, 15, 0}, {0, 0, 0, 0, 0}},
       k3x3Solid,
       {{0, 0, 0, 0, 0}, {0, 7, 8, 9, 0}, {0, 23, 24, 25, 0}, {0, 39, 40, 41, 0}, {0, 0, 0, 0, 0}},
       {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 54, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
      // Odd width, even height: the ornament's two cells one above the other.
      {"3 x 4 of type 3",
       {{0, 0, 0, 0, 0},
        {0, 63, 0, 15, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 15, 0, 15, 0},
        {0, 0, 0, 0, 0}},
       {{0, 0, 0, 0, 0},
        {0, 16, 16, 16, 0},
        {0, 16, 16, 16, 0},
        {0, 16, 16, 16, 0},
        {0, 16, 16, 16, 0},
        {0, 0, 0, 0, 0}},
       {{0, 0, 0, 0, 0},
        {0, 10, 11, 12, 0},
        {0, 26, 27, 28, 0},
        {0, 26, 27, 28, 0},
        {0, 42, 43, 44, 0},
        {0, 0, 0, 0, 0}},
       {{0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 73, 0, 0},
        {0, 0, 89, 0, 0},
        {0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0}}},
      {"type 4: interior and bottom edge keep their values",
       {{79, 0, 0, 15, 0}, {0, 5, 6, 0, 0}, {0, 7, 8, 0, 0}, {15, 9, 0, 15, 0}},
       {{16, 16, 16, 16, 0}, {16, 5, 6, 16, 0}, {16, 7, 8, 16, 0}, {16, 9, 0, 16, 0}},
       {{13, 14, 14, 15, 0}, {29, 0, 0, 31, 0}, {29, 0, 0, 31, 0}, {45, 0, 0, 47, 0}},
       {{0, 0, 0, 0, 0}, {0, 77, 78, 0, 0}, {0, 93, 94, 0, 0}, {0, 0, 0, 0, 0}}},
      {"two blocks side by side",
       {{15, 0, 15, 31, 15, 0}, {0, 0, 0, 0, 0, 0}, {15, 0, 15, 15, 15, 0}, {0, 0, 0, 0, 0, 0}},
       {{16, 16, 16, 16, 16, 0},
        {16, 16, 16, 16, 16, 0},
        {16, 16, 16, 16, 16, 0},
        {0, 0, 0, 0, 0, 0}},
       {{1, 2, 3, 4, 6, 0}, {17, 18, 19, 20, 22, 0}, {33, 34, 35, 36, 38, 0}, {0, 0, 0, 0, 0, 0}},
       {{0, 0, 0, 0, 0, 0}, {0, 48, 0, 52, 53, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(StonesTest, HighBitsOfTheOtherCornersDoNotMatter) {
  for (int topRight : {15, 31, 255})
    for (int bottomLeft : {15, 31, 255})
      for (int bottomRight : {15, 31, 255}) {
        const std::string name = std::to_string(topRight) + " " + std::to_string(bottomLeft) + " " +
                                 std::to_string(bottomRight);
        Check({name.c_str(),
               {{0, 0, 0, 0, 0},
                {0, 15, 0, topRight, 0},
                {0, 0, 0, 0, 0},
                {0, bottomLeft, 0, bottomRight, 0},
                {0, 0, 0, 0, 0}},
               k3x3Solid,
               k3x3Stones,
               k3x3Ornament});
      }
}

TEST(StonesTest, UnclosedBlocksStayInTheirRowsAndColumns) {
  const Grid none4x3 = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  const Case cases[] = {
      // Top edge to the row's end, left edge to the grid's end, each row's
      // fill to its row's end; no ornament.
      {"a lone top-left corner",
       {{15, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       {{16, 16, 16, 16}, {16, 16, 16, 16}, {16, 16, 16, 16}},
       {{1, 2, 2, 2}, {17, 18, 18, 18}, {17, 18, 18, 18}},
       none4x3},
      // No bottom-right corner: no height, so no ornament (it would lie above
      // the grid).
      {"no bottom-right corner",
       {{15, 0, 15, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       {{16, 16, 16, 0}, {16, 16, 16, 0}, {16, 16, 16, 0}},
       {{1, 2, 3, 0}, {17, 18, 19, 0}, {17, 18, 19, 0}},
       none4x3},
      // The top edge does not go on into the next row: the corner there starts
      // a block of its own.
      {"top edge at the row's end",
       {{0, 0, 15, 0}, {15, 0, 0, 0}, {0, 0, 0, 0}},
       {{0, 0, 16, 16}, {16, 16, 16, 16}, {16, 16, 16, 16}},
       {{0, 0, 1, 2}, {1, 2, 17, 18}, {17, 18, 17, 18}},
       none4x3},
      // A right edge that runs into an ordinary tile ends there: no
      // bottom-right corner, no height. The row fills paint over that tile.
      {"a right edge ending at an ordinary tile",
       {{15, 0, 15, 0}, {0, 0, 5, 0}, {0, 0, 0, 0}},
       {{16, 16, 16, 0}, {16, 16, 16, 16}, {16, 16, 16, 16}},
       {{1, 2, 3, 0}, {17, 18, 18, 18}, {17, 18, 18, 18}},
       none4x3},
      // The left edge stops at the bottom-right corner's row.
      {"no bottom-left corner",
       {{15, 0, 15, 0}, {0, 0, 0, 0}, {0, 0, 15, 0}, {0, 0, 0, 0}},
       {{16, 16, 16, 0}, {16, 16, 16, 0}, {16, 16, 16, 0}, {0, 0, 0, 0}},
       {{1, 2, 3, 0}, {17, 18, 19, 0}, {17, 18, 35, 0}, {0, 0, 0, 0}},
       {{0, 0, 0, 0}, {0, 48, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(StonesTest, TheGridsEndsAreNeverPassed) {
  // The grid full: a corner in the last column's second last row leaves a left
  // edge in the very last cell, whose fill has no cell to go on to.
  Layers full(1920, 18);
  const int n = kLayerGridTiles;
  full.collision->tiles[n - 1 - 1920] = 15;
  full.collision->tiles[n - 1920] = 31;  // start of the last row: top edge to the end
  full.Convert();
  EXPECT_EQ(full.stones->tiles[n - 1 - 1920], 1);
  EXPECT_EQ(full.stones->tiles[n - 1920], 4);
  EXPECT_EQ(full.stones->tiles[n - 1919], 5);
  EXPECT_EQ(full.stones->tiles[n - 2], 5);
  // The last cell was painted by the first block's left edge, before the
  // second block's top edge reached it.
  EXPECT_EQ(full.stones->tiles[n - 1], 17);
  for (const auto* l : {full.collision.get(), full.stones.get(), full.ornaments.get()})
    EXPECT_EQ(ByteAfterGrid(*l), 0);

  // Width times height beyond the grid: only the grid's cells are visited.
  Layers wide(2000, 18);
  wide.collision->tiles[n - 1] = 15;
  wide.Convert();
  EXPECT_EQ(wide.stones->tiles[n - 1], 1);
  EXPECT_EQ(wide.collision->tiles[n - 1], 16);

  // No columns or rows: nothing.
  for (auto size : {std::pair{-4, -3}, std::pair{0, 5}, std::pair{4, 0}}) {
    Layers empty(size.first, size.second);
    empty.collision->tiles[0] = 15;
    empty.collision->tiles[1] = 15;
    empty.Convert();
    EXPECT_EQ(empty.collision->tiles[0], 15);
    EXPECT_EQ(empty.stones->tiles[0], 0);
  }
}

}  // namespace
