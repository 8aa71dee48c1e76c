// The placeholder stage maps in the build's data folder, loaded and composed
// by the game's own map code: every file is there with its size, the list
// reads as the stages need it, the start stands on the floor, the base
// area's stone blocks close, and every chunk carries its objects (rows,
// triggers, hazard strips) where a player can get at them, and the GOAL board
// stands whole in the view the goal is reached in. Also writes a
// picture of every part to /tmp/quenda-maps/ for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "map/compose.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "tools/map_tiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTile = 16;
constexpr int kRows = 18;
constexpr int kBaseWidth = 32;
constexpr int kChunkWidth = 72;
constexpr int kChunkNumbers[] = {2, 3, 4, 5, 6, 7, 8, 30};
constexpr int kFloorTop = 240;
constexpr int kViewW = 512, kViewH = 288;  // the screen
constexpr int kActorLayer = 18;    // the nearest draw layer of the status display and goal door
constexpr int kGoalFlatFrom = 27;  // the goal chunk's first column past its staircase

std::string Narrow(const char16_t* w) {
  std::string s;
  for (; *w; ++w) s += static_cast<char>(*w);
  return s;
}

// ---- what the stage population puts in each chunk (chunk-local pixels) ----

struct Row {
  int x, y, layout, count, bend;
};
struct Spawner {
  int tx, ty;
  Row row;
};
struct Strip {
  int x, width;
};
struct ChunkObjects {
  int number;
  std::vector<Row> rows;  // fixed rows, and the goal chunk's power ball as a row of one
  std::vector<Spawner> spawners;
  std::vector<Strip> strips;
};

const ChunkObjects kObjects[] = {
    {2, {}, {{224, 160, {360, 184, 3, 10, 5}}, {912, 160, {976, 88, 0, 5, 0}}}, {{976, 128}}},
    {3, {{240, 168, 0, 7, 0}}, {{592, 160, {728, 88, 0, 10, 0}}}, {}},
    {4, {{176, 88, 0, 6, 0}}, {{560, 160, {656, 168, 4, 6, 3}}}, {{96, 320}, {752, 320}}},
    {5,
     {{520, 24, 0, 5, 0}},
     {{32, 160, {176, 136, 4, 6, 3}}, {672, 144, {832, 136, 4, 6, 3}}},
     {}},
    {6,
     {{240, 176, 0, 5, 0}, {688, 48, 0, 5, 0}},
     {{32, 160, {144, 48, 0, 9, 0}}, {512, 160, {624, 176, 0, 9, 0}}},
     {{160, 320}, {560, 336}}},
    {7,
     {{512, 40, 0, 5, 0}},
     {{16, 160, {128, 104, 0, 5, 0}}, {784, 160, {880, 72, 0, 7, 0}}},
     {{848, 96}}},
    {8, {{264, 184, 0, 10, 0}, {728, 184, 0, 9, 0}}, {}, {{208, 384}, {640, 384}}},
    {30, {{240, 160, 1, 5, 0}, {400, 80, 0, 1, 0}}, {}, {}},
};

void PrintTo(const ChunkObjects& o, std::ostream* os) { *os << "chunk " << o.number; }

// Item centres of a row, as the rows lay them out.
std::vector<std::pair<int, int>> Items(const Row& r) {
  std::vector<std::pair<int, int>> items;
  for (int i = 0; i < r.count; ++i) {
    if (r.layout == 0) items.push_back({r.x + 32 * i, r.y});
    if (r.layout == 1) items.push_back({r.x + 32 * i, r.y - 16 * i});
    if (r.layout == 3)
      items.push_back(i < r.bend ? std::pair{r.x + 32 * i, r.y}
                                 : std::pair{r.x + 32 * r.bend, r.y - 32 * (i - r.bend)});
    if (r.layout == 4)
      items.push_back(i < r.bend ? std::pair{r.x, r.y - 32 * i}
                                 : std::pair{r.x + 32 * (i - r.bend), r.y - 32 * r.bend});
  }
  return items;
}

// ---- a chunk's collision as a player meets it ----

// One chunk cut out of the composed map's collision layer, with its strips.
struct Terrain {
  std::vector<uint8_t> tiles;  // kChunkWidth x kRows
  std::vector<Strip> strips;
  bool Solid(int c, int r) const {
    if (c < 0 || c >= kChunkWidth || r >= kRows) return false;
    return r >= 0 && tiles[static_cast<size_t>(r * kChunkWidth + c)] != 0;
  }
  bool UnderStrip(int c) const {
    for (const Strip& s : strips)
      if (kTile * c < s.x + s.width && kTile * c + kTile > s.x) return true;
    return false;
  }
  // The 28 x 40 box fits on the tile's top, and it is not the floor of a strip.
  bool Standable(int c, int r) const {
    if (!Solid(c, r) || Solid(c, r - 1) || Solid(c, r - 2) || Solid(c, r - 3)) return false;
    return !(r == kFloorTop / kTile && UnderStrip(c));
  }
};

struct Reach {
  int columns;  // horizontal reach of a jump, in tiles
  int rise;     // rows a jump climbs
};
constexpr Reach kLowGear = {5, 3};   // about 50 pixels up
constexpr Reach kHighGear = {8, 6};  // about 110 pixels up

// The tops that can be stood on starting from the chunk's left floor, each
// reached by walking, jumping within `reach` or dropping. Obstacles in the
// flight are not traced: this finds gaps and heights that cannot work.
std::set<std::pair<int, int>> Reachable(const Terrain& t, Reach reach) {
  std::set<std::pair<int, int>> seen;
  std::queue<std::pair<int, int>> todo;
  const int floorRow = kFloorTop / kTile;
  if (t.Standable(0, floorRow)) todo.push({0, floorRow});
  while (!todo.empty()) {
    const auto [c, r] = todo.front();
    todo.pop();
    if (!seen.insert({c, r}).second) continue;
    for (int c2 = c - reach.columns; c2 <= c + reach.columns; ++c2)
      for (int r2 = r - reach.rise; r2 < kRows; ++r2)
        if (t.Standable(c2, r2) && !seen.count({c2, r2})) todo.push({c2, r2});
  }
  return seen;
}

// ---- sheets ----

struct Sheet {
  plat::Surface s;
  bool Ink(int t, int px, int py) const {
    if (s.w != 256 || s.h != 256) return false;
    return (s.Row(kTile * (t / 16) + py)[kTile * (t % 16) + px] >> 24) != 0;
  }
  int InkCount(int t) const {
    int n = 0;
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kTile; ++x) n += Ink(t, x, y);
    return n;
  }
};

Sheet ReadSheet(const std::string& chip) {
  Sheet sheet;
  EXPECT_TRUE(plat::ReadPng("map/mapchips/" + chip + ".png", &sheet.s)) << chip;
  return sheet;
}

// ---- the data folder as the game loads it ----

class DatagenMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    fs::current_path(QUENDA_DATA_DIR);
    MapTable[0].Release();
  }
  void TearDown() override {
    MapTable[0].Release();
    fs::current_path(home_);
  }

  // Chunk n (1-based) of the composed stage's collision layer.
  static Terrain ChunkTerrain(int n) {
    const LayerData& col = LiveMap().layers[0];
    Terrain t;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kChunkWidth; ++c)
        t.tiles.push_back(col.tiles[r * col.widthTiles + kBaseWidth + kChunkWidth * (n - 1) + c]);
    return t;
  }
  static uint8_t TileOf(int layer, int mapColumn, int row) {
    const LayerData& l = LiveMap().layers[layer];
    return l.tiles[row * l.widthTiles + mapColumn];
  }

  fs::path home_;
};

TEST_F(DatagenMaps, ListLoadsWithEveryFileAndSheet) {
  ASSERT_EQ(MapTable[0].LoadMapList("./map/vexo1.txt"), 0);
  const MapInfo& m = MapTable[0];
  EXPECT_LT(m.mapKind, 20);  // populated
  EXPECT_EQ(m.widthTiles, kBaseWidth);
  EXPECT_EQ(m.heightTiles, kRows);
  EXPECT_EQ(m.scrollLock, 0);
  ASSERT_EQ(m.startPointCount, 1);
  ASSERT_GE(m.layerCount, 3);
  ASSERT_LE(m.layerCount, 7);
  for (int k = 0; k < m.layerCount + 2; ++k) {
    const LayerData& l = m.layers[k];
    SCOPED_TRACE(k);
    EXPECT_GT(l.sheet, 0);
    EXPECT_GT(l.drawLayer, kActorLayer) << "drawn in front of actors or the status display";
    EXPECT_LE(l.drawLayer, 28);
    if (k >= m.layerCount) continue;
    EXPECT_EQ(l.heightTiles, kRows);
    const fs::path file = "map/" + Narrow(l.layerName) + ".lyr";
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(l.widthTiles * l.heightTiles));
  }
  // Every chunk supplies every chunk layer, at the width the composition adds.
  for (const int d : kChunkNumbers) {
    for (int i = 0; i + 1 < m.layerCount; ++i) {
      const std::string name = i == 0   ? "vexo" + std::to_string(d) + "_col"
                               : i <= 2 ? "vexo" + std::to_string(d) + "_" + std::to_string(i)
                                        : "vexo2_" + std::to_string(i);
      const int width = i <= 2 ? 72 : i == 3 ? 48 : 36;
      SCOPED_TRACE(name);
      ASSERT_TRUE(fs::is_regular_file("map/" + name + ".lyr"));
      EXPECT_EQ(fs::file_size("map/" + name + ".lyr"), static_cast<uintmax_t>(width * kRows));
    }
  }
}

TEST_F(DatagenMaps, LayerPlanFitsTheStage) {
  BuildStage(2, 3, 4, 5, 30);
  const MapInfo& m = LiveMap();
  const int L = m.layerCount;
  ASSERT_GE(L, 3);
  EXPECT_EQ(m.layers[0].parallax, 12);
  EXPECT_EQ(m.layers[1].parallax, 12);
  bool background = false, outlined = false;
  for (int k = 1; k < L; ++k) {
    background = background || m.layers[k].parallax < 12;
    outlined = outlined || (m.layers[k].parallax < 12 && m.layers[k].outlined);
  }
  EXPECT_TRUE(background);
  EXPECT_TRUE(outlined);
  EXPECT_EQ(m.layers[L - 1].parallax, 0) << "the last layer never widens, so it must stand still";
  EXPECT_EQ(m.layers[L].drawLayer, m.layers[L + 1].drawLayer + 1);
  // Every layer covers the view all the way to the map's right end.
  const int mapPixels = m.widthTiles * kTile;
  for (int k = 0; k < L; ++k) {
    SCOPED_TRACE(k);
    const int maxScroll = m.layers[k].parallax * (mapPixels - 512) / 12;
    EXPECT_GE(m.layers[k].widthTiles * kTile, maxScroll + 512);
  }
}

TEST_F(DatagenMaps, StartStandsFreeOnTheFloor) {
  BuildStage(2, 0, 0, 0, 0);
  const MapStartPoint& s = LiveMap().startPoints[0];
  EXPECT_EQ(s.scrollX, 0);
  EXPECT_EQ(s.scrollY, 0);
  const int x = s.scrollX + s.offsetX, y = s.scrollY + s.offsetY;
  EXPECT_EQ(y + 48, kFloorTop);
  // The map box (10, 8, 28, 40) falls one pixel: the floor stops it at once.
  double ox = 0, oy = 0;
  const int hit = CollideBoxWithMap(x + 10, y + 8, 28, 40, 0.0, 1.0, &ox, &oy);
  EXPECT_EQ(hit, MapHitFloor);
  EXPECT_EQ(oy, y + 8);
  // Nothing overlaps the box, and running either way is free for a while.
  for (const double vx : {-8.0, 8.0}) {
    EXPECT_EQ(CollideBoxWithMap(x + 10, y + 8, 28, 40, vx, 0.0, &ox, &oy) &
                  (MapHitLeftWall | MapHitRightWall),
              0);
  }
}

TEST_F(DatagenMaps, BaseStoneBlocksCloseAndCoverEveryType) {
  ASSERT_EQ(MapTable[0].LoadMapList("./map/vexo1.txt"), 0);
  const MapInfo& m = MapTable[0];
  const LayerData& col = m.layers[0];
  const LayerData& stones = m.layers[m.layerCount];
  const LayerData& ornaments = m.layers[m.layerCount + 1];
  const int w = col.widthTiles;
  // After the conversion no corner tile is left over, every painted stone
  // cell is solid, and every ornament sits on a stone.
  for (int i = 0; i < w * col.heightTiles; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(col.tiles[i] % 16, 15);
    if (stones.tiles[i] != 0 || ornaments.tiles[i] != 0) {
      EXPECT_NE(col.tiles[i], 0);
    }
  }
  // The blocks as the layer file frames them: each top-left corner tile
  // starts a closed rectangle.
  std::vector<uint8_t> raw(static_cast<size_t>(w) * kRows);
  {
    const int32_t f = OpenFileForRead("./map/vexo1_col.lyr");
    ASSERT_NE(f, 0);
    ASSERT_EQ(ReadFileBytes(raw.data(), static_cast<int64_t>(raw.size()), f),
              static_cast<int64_t>(raw.size()));
    ReleaseHandle(f);
  }
  auto corner = [&](int c, int r) { return c < w && r < kRows && raw[r * w + c] % 16 == 15; };
  std::set<int> types;
  std::set<std::pair<int, int>> sizes;
  std::vector<bool> used(raw.size(), false);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < w; ++c) {
      if (!corner(c, r) || used[r * w + c]) continue;
      int c1 = c + 1, r1 = r + 1;
      while (c1 < w && raw[r * w + c1] == 0) ++c1;
      while (r1 < kRows && raw[r1 * w + c] == 0) ++r1;
      SCOPED_TRACE("block at " + std::to_string(c) + ", " + std::to_string(r));
      ASSERT_TRUE(corner(c1, r) && corner(c, r1) && corner(c1, r1));
      for (int k = r + 1; k < r1; ++k) ASSERT_EQ(raw[k * w + c1], 0) << "right edge";
      for (const auto& [cc, rr] : {std::pair{c, r}, {c1, r}, {c, r1}, {c1, r1}})
        used[rr * w + cc] = true;
      types.insert(raw[r * w + c] / 16);
      sizes.insert({c1 - c + 1, r1 - r + 1});
      // The block is solid throughout after the conversion and framed on the
      // stone layer at its top-left corner.
      for (int rr = r; rr <= r1; ++rr)
        for (int cc = c; cc <= c1; ++cc) EXPECT_NE(col.tiles[rr * w + cc], 0);
      EXPECT_EQ(stones.tiles[r * w + c], 3 * (raw[r * w + c] / 16) + 1);
    }
  }
  EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4}));
  for (const auto& size : {std::pair{2, 2}, {3, 3}, {4, 3}}) EXPECT_TRUE(sizes.count(size));
  EXPECT_TRUE(std::any_of(sizes.begin(), sizes.end(), [](auto s) { return s.first >= 5; }));
  // The blocks are steps up from the start: the highest block top is
  // reachable from the floor one low jump at a time.
  Terrain base;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kChunkWidth; ++c)
      base.tiles.push_back(c < w ? col.tiles[r * w + c] : (r >= 15 ? 16 : 0));
  const auto reached = Reachable(base, kLowGear);
  int highest = kRows;
  for (const auto& [c, r] : reached)
    if (c < w) highest = std::min(highest, r);
  EXPECT_LE(highest, 6);
}

class DatagenMapsChunks : public DatagenMaps, public ::testing::WithParamInterface<ChunkObjects> {};

TEST_P(DatagenMapsChunks, ShapedAroundItsObjects) {
  const ChunkObjects& o = GetParam();
  BuildStage(o.number, 0, 0, 0, 0);
  Terrain t = ChunkTerrain(1);
  t.strips = o.strips;
  const int x0 = kBaseWidth;  // the chunk's first map column
  const int floorRow = kFloorTop / kTile;

  for (int c = 0; c < kChunkWidth; ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(t.Solid(c, kRows - 1)) << "a pit to fall out of the map";
    for (int r = 0; r < kRows; ++r) {
      EXPECT_NE(t.tiles[r * kChunkWidth + c] % 16, 15) << "stone corner at row " << r;
      if (r < 4) {
        EXPECT_FALSE(t.Solid(c, r)) << "something to bump into above the view";
      }
      // Both ends are plain floor, so chunks join anything; the goal is flat
      // beyond its staircase, where the door comes.
      if (c == 0 || c == kChunkWidth - 1 || (o.number == 30 && c >= kGoalFlatFrom)) {
        EXPECT_EQ(t.Solid(c, r), r >= floorRow) << "row " << r;
      }
    }
  }

  const auto low = Reachable(t, kLowGear), high = Reachable(t, kHighGear);
  EXPECT_TRUE(low.count({kChunkWidth - 1, floorRow})) << "no way across at low gears";
  if (o.number == 30) {
    // The power ball (radius 14 at (400, 80)) is touched by the 28 x 40 box
    // of a player standing on a top reached at low gears: no pounce needed.
    const bool touched = std::any_of(low.begin(), low.end(), [&](const std::pair<int, int>& p) {
      const int left = kTile * p.first, top = kTile * p.second;
      return left <= 400 && left + kTile >= 400 && top - 40 <= 80 + 14 && top >= 80 - 14;
    });
    EXPECT_TRUE(touched) << "the power ball is out of reach without a pounce";
  }
  // Whether a top stood on near x lets the player's centre (24 below the
  // sprite's top) reach a height between yTop and yBottom: standing, or at
  // any point of a jump up to 110 pixels.
  auto reachable = [&](int x, int yTop, int yBottom) {
    return std::any_of(high.begin(), high.end(), [&](const std::pair<int, int>& p) {
      const int standCentre = kTile * p.second - 24;
      return std::abs(kTile * p.first + 8 - x) <= 64 && yTop <= standCentre &&
             yBottom >= standCentre - 110;
    });
  };
  std::vector<Row> rows = o.rows;
  for (const Spawner& s : o.spawners) rows.push_back(s.row);
  for (const Row& r : rows) {
    for (const auto& [ix, iy] : Items(r)) {
      SCOPED_TRACE("item at " + std::to_string(ix) + ", " + std::to_string(iy));
      EXPECT_FALSE(t.Solid(ix / kTile, iy / kTile)) << "inside a solid tile";
      EXPECT_TRUE(reachable(ix, iy - 28, iy + 28)) << "out of reach";
    }
  }
  for (const Spawner& s : o.spawners) {
    SCOPED_TRACE("trigger at " + std::to_string(s.tx) + ", " + std::to_string(s.ty));
    EXPECT_FALSE(t.Solid(s.tx / kTile, s.ty / kTile));
    // The hit box (sprite y + 10 .. y + 38) must meet the trigger's box
    // (ty - 6 .. ty + 16): the sprite's top between ty - 43 and ty + 5.
    EXPECT_TRUE(reachable(s.tx + 10, s.ty - 43 + 24, s.ty + 5 + 24)) << "out of reach";
    // Passing under it facing left, the sprite's corner finds a trigger tile.
    const uint8_t tile = TileOf(1, x0 + s.tx / kTile, (kFloorTop - 48) / kTile);
    EXPECT_TRUE(tile == 1 || tile == 31 || tile == 47) << int(tile);
  }
  // Over a strip (y 226 .. 240, just above the floor) the decoration layer
  // shows a hazard from the tile's row 2 to its bottom, wherever no island
  // stands.
  const Sheet hazards = ReadSheet(Narrow(LiveMap().layers[1].chipName));
  for (const Strip& s : o.strips) {
    for (int c = s.x / kTile; c <= (s.x + s.width - 1) / kTile; ++c) {
      SCOPED_TRACE("strip column " + std::to_string(c));
      EXPECT_TRUE(t.Solid(c, floorRow)) << "the strip lies on the floor";
      if (t.Solid(c, floorRow - 1)) continue;
      const int tile = TileOf(1, x0 + c, floorRow - 1);
      bool top = false, bottom = false;
      for (int px = 0; px < kTile; ++px) {
        top = top || hazards.Ink(tile, px, kFloorTop - 14 - kTile * (floorRow - 1));
        bottom = bottom || hazards.Ink(tile, px, kTile - 1);
      }
      EXPECT_TRUE(top && bottom) << "hazard not shown over the strip, tile " << tile;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DatagenMaps, DatagenMapsChunks, ::testing::ValuesIn(kObjects),
                         [](const auto& info) {
                           return "Chunk" + std::to_string(info.param.number);
                         });

TEST_F(DatagenMaps, ChunksDifferFromEachOther) {
  std::set<std::vector<uint8_t>> seen;
  for (const int d : kChunkNumbers) {
    BuildStage(d, 0, 0, 0, 0);
    EXPECT_TRUE(seen.insert(ChunkTerrain(1).tiles).second) << d;
    MapTable[0].Release();
  }
}

// ---- the goal as the player sees it ----

// The stages as the game composes them: the normal mode's first four, and
// four drawn chunks before the goal (its later stages). The random mode
// composes one to four drawn chunks and the goal: the same widths.
struct GoalStage {
  const char* name;
  int chunks[5];
};
const GoalStage kGoalStages[] = {
    {"stage 1", {3, 30}},
    {"stage 2", {4, 7, 30}},
    {"stage 3", {2, 8, 6, 30}},
    {"stage 4", {3, 5, 4, 2, 30}},
    {"four drawn chunks", {8, 6, 7, 5, 30}},
};

// The view's top-left corner when the goal is reached, from the camera's
// rules: the camera puts the player's centre at (256, 144) of the 512 x 288
// view, aiming 16 pixels below the top of its 48-high sprite, as far as the
// scroll allows; a map wider than 100 tiles ends its scroll 40 tiles short of
// its right end. The goal is reached after the player has taken the goal
// chunk's power ball at x 400, on the way to the chunk's flat floor: a centre
// there asks for more scroll than the map allows, so the view stands at the
// end of the scroll, where the door falls in.
std::pair<int, int> ViewAtTheGoal(int widthTiles, int heightTiles) {
  constexpr int kCentreX = 256, kCentreY = 144;
  constexpr int kLongMapTiles = 100, kUnreachedTiles = 40;
  constexpr int kBallX = 400;
  const int scrollTiles = widthTiles > kLongMapTiles ? widthTiles - kUnreachedTiles : widthTiles;
  const int centreX = kTile * (widthTiles - kChunkWidth) + kBallX;
  const int aimY = kFloorTop - 48 + 16;
  return {std::clamp(centreX - kCentreX, 0, kTile * scrollTiles - kViewW),
          std::clamp(aimY - kCentreY, 0, kTile * heightTiles - kViewH)};
}

TEST_F(DatagenMaps, GoalSignSeenWholeWhenTheGoalIsReached) {
  using datagen::back::kBannerTopLeft;
  const uint8_t board[2][3] = {{kBannerTopLeft, kBannerTopLeft + 1, kBannerTopLeft + 2},
                               {kBannerTopLeft + 16, kBannerTopLeft + 17, kBannerTopLeft + 18}};
  auto onBoard = [&](int t) {
    for (const auto& row : board)
      if (std::find(std::begin(row), std::end(row), t) != std::end(row)) return true;
    return false;
  };
  for (const GoalStage& s : kGoalStages) {
    SCOPED_TRACE(s.name);
    MapTable[0].Release();
    ASSERT_TRUE(BuildStage(s.chunks[0], s.chunks[1], s.chunks[2], s.chunks[3], s.chunks[4]));
    const MapInfo& m = LiveMap();
    const LayerData& scenery = m.layers[2];
    ASSERT_EQ(scenery.parallax, 12) << "the scenery scrolls with the view";
    const auto [left, top] = ViewAtTheGoal(m.widthTiles, m.heightTiles);
    int boards = 0, tiles = 0;
    for (int r = 0; r < scenery.heightTiles; ++r) {
      for (int c = 0; c < scenery.widthTiles; ++c) {
        const int t = scenery.tiles[r * scenery.widthTiles + c];
        if (!onBoard(t)) continue;
        ++tiles;
        SCOPED_TRACE("board tile " + std::to_string(t) + " at map column " + std::to_string(c) +
                     ", row " + std::to_string(r));
        EXPECT_GE(kTile * c, left) << "left of the view at the goal";
        EXPECT_LE(kTile * (c + 1), left + kViewW) << "right of the view at the goal";
        EXPECT_GE(kTile * r, top);
        EXPECT_LE(kTile * (r + 1), top + kViewH);
        if (t != kBannerTopLeft) continue;
        ++boards;
        for (int j = 0; j < 2; ++j)
          for (int k = 0; k < 3; ++k)
            EXPECT_EQ(scenery.tiles[(r + j) * scenery.widthTiles + c + k], board[j][k])
                << "the board is not whole";
      }
    }
    EXPECT_EQ(boards, 1) << "one GOAL board in the stage";
    EXPECT_EQ(tiles, 6);
  }
}

TEST_F(DatagenMaps, SheetsDrawEveryTileTheLayersUse) {
  for (const auto& e : fs::directory_iterator("map/mapchips")) {
    if (e.path().extension() != ".png") continue;
    SCOPED_TRACE(e.path().string());
    plat::Surface s;
    ASSERT_TRUE(plat::ReadPng(e.path().string(), &s));
    EXPECT_EQ(s.w, 256);
    EXPECT_EQ(s.h, 256);
    for (const uint32_t p : s.px) ASSERT_FALSE((p >> 24) != 0 && (p & 0xFFFFFF) == 0x00FF00);
  }
  BuildStage(2, 3, 4, 5, 6);
  const MapInfo& m = LiveMap();
  std::map<std::string, std::set<int>> used;
  auto collect = [&](int layers) {
    for (int k = 0; k < layers; ++k) {
      const LayerData& l = m.layers[k];
      for (int i = 0; i < l.widthTiles * l.heightTiles; ++i)
        if (l.tiles[i] != 0) used[Narrow(l.chipName)].insert(l.tiles[i]);
    }
  };
  collect(m.layerCount + 2);
  MapTable[0].Release();
  BuildStage(7, 8, 30, 0, 0);
  collect(m.layerCount);
  bool animated = false;
  for (int k = 0; k < m.layerCount + 2; ++k)
    for (const TileAnim& a : m.layers[k].anims)
      if (a.baseTile != 0 && used[Narrow(m.layers[k].chipName)].count(a.baseTile)) {
        animated = true;
        for (int f = 1; f < a.frameCount; ++f)
          used[Narrow(m.layers[k].chipName)].insert(a.baseTile + f);
      }
  EXPECT_TRUE(animated) << "no animated tile in any layer";
  const std::string triggerChip = Narrow(m.layers[1].chipName);
  const std::string collisionChip = Narrow(m.layers[0].chipName);
  for (const auto& [chip, tiles] : used) {
    const Sheet sheet = ReadSheet(chip);
    ASSERT_EQ(sheet.s.w, 256);
    for (const int t : tiles) {
      SCOPED_TRACE(chip + " tile " + std::to_string(t));
      if (chip == triggerChip && (t == 1 || t == 31 || t == 47)) {
        EXPECT_EQ(sheet.InkCount(t), 0) << "trigger markers are invisible";
      } else if (chip == collisionChip && t == 16) {
        // Under the stone art: clear, or plain ground all over.
        EXPECT_TRUE(sheet.InkCount(t) == 0 || sheet.InkCount(t) == kTile * kTile);
      } else {
        EXPECT_GT(sheet.InkCount(t), 0) << "drawn as nothing";
      }
    }
  }
}

// ---- pictures for people ----

void Blend(plat::Surface& pic, int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= pic.w || y >= pic.h) return;
  const uint32_t a = argb >> 24;
  if (a == 0) return;
  uint32_t& d = pic.Row(y)[x];
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sc = (argb >> shift) & 255, dc = (d >> shift) & 255;
    out |= ((sc * a + dc * (255 - a)) / 255) << shift;
  }
  d = out;
}

void Box(plat::Surface& pic, int x, int y, int w, int h, uint32_t argb) {
  for (int k = 0; k < w; ++k) {
    Blend(pic, x + k, y, argb);
    Blend(pic, x + k, y + h - 1, argb);
  }
  for (int k = 0; k < h; ++k) {
    Blend(pic, x, y + k, argb);
    Blend(pic, x + w - 1, y + k, argb);
  }
}

// The part of the composed map from map column `first`, `columns` wide, with
// the layers stacked in draw-layer order as the game draws them at scroll 0
// (outlined layers with their dark outline): for the base area all of them,
// for a chunk the scenery, collision and decoration over a plain sky. The
// part's objects are marked: items yellow, triggers magenta, strips red, the
// start blue.
plat::Surface Picture(int first, int columns, const ChunkObjects* objects) {
  const MapInfo& m = LiveMap();
  const int L = m.layerCount;
  plat::Surface pic;
  pic.w = columns * kTile;
  pic.h = kRows * kTile;
  pic.px.assign(static_cast<size_t>(pic.w) * pic.h, 0);
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x)
      pic.Row(y)[x] = 0xFF000000u | (110 + y / 4) << 16 | (170 + y / 6) << 8 | 235;
  std::vector<int> order = {0, 1, 2};
  if (objects == nullptr)
    for (int k = 3; k < L + 2; ++k) order.push_back(k);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return m.layers[a].drawLayer > m.layers[b].drawLayer; });
  std::map<std::string, Sheet> sheets;
  for (const int k : order) {
    const LayerData& l = m.layers[k];
    const std::string chip = Narrow(l.chipName);
    if (!sheets.count(chip)) sheets[chip] = ReadSheet(chip);
    const Sheet& sheet = sheets[chip];
    if (sheet.s.w != 256 || sheet.s.h != 256) continue;
    const int passes[][3] = {{0, 1, 1}, {0, -1, 1}, {1, 0, 1}, {-1, 0, 1}, {0, 0, 0}};
    for (const auto& pass : passes) {
      const bool shadow = pass[2] != 0;
      if (shadow && !l.outlined) continue;
      for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < columns && first + c < l.widthTiles; ++c) {
          const int t = l.tiles[r * l.widthTiles + first + c];
          if (t == 0) continue;
          for (int py = 0; py < kTile; ++py) {
            for (int px = 0; px < kTile; ++px) {
              uint32_t p = sheet.s.Row(kTile * (t / 16) + py)[kTile * (t % 16) + px];
              if (shadow) p = (p >> 24) ? 0x7F000000u : 0;
              Blend(pic, kTile * c + px + pass[0], kTile * r + py + pass[1], p);
            }
          }
        }
      }
    }
  }
  if (objects == nullptr) {
    const MapStartPoint& s = m.startPoints[0];
    Box(pic, s.offsetX, s.offsetY, 48, 48, 0xFF2040FFu);
    Box(pic, s.offsetX + 10, s.offsetY + 8, 28, 40, 0xFF80A0FFu);
    return pic;
  }
  std::vector<Row> rows = objects->rows;
  for (const Spawner& s : objects->spawners) {
    rows.push_back(s.row);
    Box(pic, s.tx - 1, s.ty - 6, 21, 22, 0xFFFF00FFu);
  }
  for (const Row& r : rows)
    for (const auto& [ix, iy] : Items(r)) {
      Box(pic, ix - 5, iy - 5, 11, 11, 0xFF000000u);
      for (int k = 1; k < 10; ++k)
        Box(pic, ix - 5 + k / 2, iy - 5 + k / 2, 11 - k, 11 - k, 0xFFFFE040u);
    }
  for (const Strip& s : objects->strips) Box(pic, s.x, 226, s.width, 14, 0xFFFF2020u);
  return pic;
}

// A sheet at twice its size over a grey checkerboard, one square per tile.
plat::Surface SheetPicture(const Sheet& sheet) {
  plat::Surface pic;
  pic.w = 2 * sheet.s.w;
  pic.h = 2 * sheet.s.h;
  pic.px.assign(static_cast<size_t>(pic.w) * pic.h, 0);
  for (int y = 0; y < pic.h; ++y) {
    for (int x = 0; x < pic.w; ++x) {
      pic.Row(y)[x] = ((x / 32 + y / 32) % 2) ? 0xFF9A9A9Au : 0xFFB4B4B4u;
      Blend(pic, x, y, sheet.s.Row(y / 2)[x / 2]);
    }
  }
  return pic;
}

TEST_F(DatagenMaps, PicturesOfEveryPart) {
  const fs::path dir =
      std::getenv("QUENDA_MAP_PICTURES") ? std::getenv("QUENDA_MAP_PICTURES") : "/tmp/quenda-maps";
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator("map/mapchips")) {
    if (e.path().extension() != ".png") continue;
    const std::string chip = e.path().stem().string();
    ASSERT_TRUE(
        plat::WritePng((dir / ("sheet_" + chip + ".png")).string(), SheetPicture(ReadSheet(chip))));
  }
  // Five chunks at a time, the base area once.
  const std::vector<std::vector<int>> stages = {{2, 3, 4, 5, 6}, {7, 8, 30}};
  for (size_t n = 0; n < stages.size(); ++n) {
    std::vector<int> c = stages[n];
    c.resize(5, 0);
    MapTable[0].Release();
    BuildStage(c[0], c[1], c[2], c[3], c[4]);
    if (n == 0) {
      ASSERT_TRUE(plat::WritePng((dir / "base.png").string(), Picture(0, kBaseWidth, nullptr)));
    }
    for (size_t k = 0; k < stages[n].size(); ++k) {
      const ChunkObjects* o = nullptr;
      for (const ChunkObjects& x : kObjects)
        if (x.number == stages[n][k]) o = &x;
      ASSERT_NE(o, nullptr);
      const std::string name = "chunk" + std::to_string(o->number) + ".png";
      ASSERT_TRUE(
          plat::WritePng((dir / name).string(),
                         Picture(kBaseWidth + kChunkWidth * static_cast<int>(k), kChunkWidth, o)));
    }
  }
}

}  // namespace
