// The map scroll, tile queries with solid rectangles, and box collision.
// MapTable entry 0 is set up by hand: a 60 x 24 collision layer and the two
// stone layers, all with parallax 12. Every collision case runs unscrolled and
// with the map scrolled by (72, 40), which is not a tile multiple, to show
// that map points and screen points are kept apart.
#include "map/map_query.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "map/map_info.h"
#include "map/solid_rects.h"

namespace {

constexpr int kW = 60, kH = 24;
// The map scrolls every case runs under.
constexpr std::pair<int, int> kScrolls[] = {{0, 0}, {72, 40}};

class MapQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MapInfo& map = MapTable[0];
    map.Release();
    ResetSolidRects();
    map.layers = new LayerData[3];
    map.layerCount = 1;
    map.widthTiles = kW;
    map.heightTiles = kH;
    map.scrollLock = 0;
    for (int i = 0; i < 3; ++i) {
      map.layers[i].widthTiles = kW;
      map.layers[i].heightTiles = kH;
      map.layers[i].parallax = 12;
    }
    MapPixelWidth = kW * 16;
    MapPixelHeight = kH * 16;
  }
  void TearDown() override {
    MapTable[0].Release();
    ResetSolidRects();
    MapPixelWidth = MapPixelHeight = 0;
  }

  static LayerData& Col() { return MapTable[0].layers[0]; }
  // Tiles of the collision layer, columns c0..c1 and rows r0..r1 inclusive.
  static void Fill(int c0, int r0, int c1, int r1, uint8_t value = 1) {
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) Col().tiles[r * kW + c] = value;
  }
  // The map scroll from (0, 0), through SetMapScroll so the layers follow.
  static void ScrollTo(int x, int y) {
    MapTable[0].scrollX = MapTable[0].scrollY = 0;
    SetMapScroll(x, y);
    ASSERT_EQ(MapTable[0].scrollX, x);
    ASSERT_EQ(MapTable[0].scrollY, y);
  }
};

// ---------------------------------------------------------------------------
// SetMapScroll

using MapScrollTest = MapQueryTest;

TEST_F(MapScrollTest, StaysWithinTheMapAndItsLocks) {
  struct Case {
    const char* what;
    uint8_t lock;
    int x, y;  // request, from the scroll (100, 10)
    int wantX, wantY;
  };
  const Case cases[] = {
      {"left of the map", 0, -40, 10, 0, 10},
      {"right of the map", 0, 100000, 0, kW * 16 - 512, 0},
      {"below the map", 0, 100, 5000, 100, kH * 16 - 288},
      {"above the map", 0, 100, -7, 100, 0},
      {"inside", 0, 37, 50, 37, 50},
      {"left lock refuses left", ScrollLockLeft, 40, 10, 100, 10},
      {"left lock refuses past the edge", ScrollLockLeft, -40, 10, 100, 10},
      {"left lock allows right", ScrollLockLeft, 140, 10, 140, 10},
      {"right lock refuses right", ScrollLockRight, 140, 10, 100, 10},
      {"right lock allows left", ScrollLockRight, 40, 10, 40, 10},
      {"up lock refuses up", ScrollLockUp, 100, 0, 100, 10},
      {"up lock allows down", ScrollLockUp, 100, 30, 100, 30},
      {"down lock refuses down", ScrollLockDown, 100, 30, 100, 10},
      {"down lock allows up", ScrollLockDown, 100, 0, 100, 0},
      {"all locks", 15, 0, 0, 100, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapInfo& map = MapTable[0];
    map.scrollLock = c.lock;
    map.scrollX = 100;
    map.scrollY = 10;
    map.layers[0].parallax = 6;
    for (int i = 0; i < 3; ++i) map.layers[i].scrollX = map.layers[i].scrollY = 9999;
    SetMapScroll(c.x, c.y);
    EXPECT_EQ(map.scrollX, c.wantX);
    EXPECT_EQ(map.scrollY, c.wantY);
    // The layer scrolls are recomputed even when the locks refused the move.
    EXPECT_EQ(map.layers[0].scrollX, 6 * c.wantX / 12);
    EXPECT_EQ(map.layers[0].scrollY, 6 * c.wantY / 12);
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(map.layers[i].scrollX, c.wantX);
      EXPECT_EQ(map.layers[i].scrollY, c.wantY);
    }
  }
}

TEST_F(MapScrollTest, LayersScrollInTwelfthsTruncated) {
  MapInfo& map = MapTable[0];
  const int parallax[3] = {6, 0, 7};
  for (int i = 0; i < 3; ++i) map.layers[i].parallax = parallax[i];
  SetMapScroll(101, 7);
  EXPECT_EQ(map.layers[0].scrollX, 50);
  EXPECT_EQ(map.layers[0].scrollY, 3);
  EXPECT_EQ(map.layers[1].scrollX, 0);
  EXPECT_EQ(map.layers[2].scrollX, 58);  // 707 / 12, the stone layers included
  EXPECT_EQ(map.layers[2].scrollY, 4);
}

TEST_F(MapScrollTest, AMapNarrowerThanTheViewScrollsToANegativeX) {
  MapInfo& map = MapTable[0];
  MapPixelWidth = 330;
  map.layers[0].parallax = 5;
  SetMapScroll(10, 0);
  EXPECT_EQ(map.scrollX, 330 - 512);
  EXPECT_EQ(map.layers[0].scrollX, -75);  // 5 * -182 / 12, toward zero
  // A request equal to the scroll is no move.
  map.scrollX = 0;
  SetMapScroll(0, 0);
  EXPECT_EQ(map.scrollX, 0);
  // A request of 0 from elsewhere is a move, and 0 is not below the map: it
  // lands on the negative bound too.
  map.scrollX = 50;
  SetMapScroll(0, 0);
  EXPECT_EQ(map.scrollX, 330 - 512);
}

TEST_F(MapScrollTest, AReleasedMapHasNoLayersToScroll) {
  MapTable[0].Release();
  SetMapScroll(200, 20);
  EXPECT_EQ(MapTable[0].scrollX, 200);
  EXPECT_EQ(MapTable[0].scrollY, 20);
}

// ---------------------------------------------------------------------------
// LayerData::GetTile with solid rectangles

TEST_F(MapQueryTest, ARectangleComesBeforeATileOnlyWhenAskedFor) {
  Fill(5, 3, 5, 3, 7);  // map x 80..95, y 48..63
  ASSERT_EQ(AddSolidRect(85, 50, 90, 55), 1);
  for (const auto& [scrollX, scrollY] : kScrolls) {
    SCOPED_TRACE(scrollX);
    ScrollTo(scrollX, scrollY);
    auto at = [&, scrollX = scrollX, scrollY = scrollY](int x, int y, bool withRects) {
      return Col().GetTile(x - scrollX, y - scrollY, withRects);
    };
    EXPECT_EQ(at(86, 52, true), -1);
    EXPECT_EQ(at(86, 52, false), 7);
    EXPECT_EQ(at(81, 52, true), 7);
    EXPECT_EQ(at(81, 49, false), 7);
    EXPECT_EQ(at(96, 52, true), 0);
  }
}

// ---------------------------------------------------------------------------
// CollideBoxWithMap

struct BoxCase {
  const char* what;
  std::function<void()> build;  // the map around the box
  double x, y;
  int w, h;
  double vx, vy;
  int hits;
  double nx, ny;
};

void FloorRow10() {  // map y 160..175
  for (int c = 0; c < kW; ++c) MapTable[0].layers[0].tiles[10 * kW + c] = 1;
}
void CeilingRow9() {  // map y 144..159
  for (int c = 0; c < kW; ++c) MapTable[0].layers[0].tiles[9 * kW + c] = 2;
}
void WallColumn(int c) {
  for (int r = 0; r < kH; ++r) MapTable[0].layers[0].tiles[r * kW + c] = 3;
}
// A platform 16 high at map y `top`, moving (vx, vy) this frame.
std::function<void()> Platform(int left, int top, int right, double vx, double vy) {
  return [=] {
    const int k = AddSolidRect(left, top, right, top + 16);
    SolidRects[k].vx = vx;
    SolidRects[k].vy = vy;
  };
}

class MapCollideTest : public MapQueryTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MapCollideTest, MovesTheBoxAndReportsTheSidesHit) {
  const BoxCase& c = GetParam();
  c.build();
  for (const auto& [scrollX, scrollY] : kScrolls) {
    SCOPED_TRACE(scrollX);
    ScrollTo(scrollX, scrollY);
    double nx = -1, ny = -1;
    EXPECT_EQ(CollideBoxWithMap(c.x, c.y, c.w, c.h, c.vx, c.vy, &nx, &ny), c.hits);
    EXPECT_DOUBLE_EQ(nx, c.nx);
    EXPECT_DOUBLE_EQ(ny, c.ny);
    EXPECT_EQ(CollideBoxWithMap(c.x, c.y, c.w, c.h, c.vx, c.vy, nullptr, nullptr), c.hits);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MapQueryBoxes, MapCollideTest,
    ::testing::Values(
        BoxCase{"NothingHit", [] {}, 100.25, 100.5, 28, 40, 1.5, 2.25, 0, 101.75, 102.75},
        BoxCase{"FallingOntoAFloor", FloorRow10, 100, 118, 28, 40, 0, 3, MapHitFloor, 100, 120},
        BoxCase{"RisingWithTheSameOverlap", FloorRow10, 100, 124, 28, 40, 0, -3, 0, 100, 121},
        BoxCase{"RestingOnAFloor", FloorRow10, 100.5, 120, 28, 40, 0, 0.5, MapHitFloor, 100.5, 120},
        BoxCase{"RisingIntoACeiling", CeilingRow9, 100, 163, 28, 40, 0, -4, MapHitCeiling, 100,
                160},
        BoxCase{"FallingWithItsTopInACeiling", CeilingRow9, 100, 155, 28, 40, 0, 2, 0, 100, 157},
        BoxCase{"RunningIntoARightWall", [] { WallColumn(20); }, 288, 100, 28, 40, 4, 0,
                MapHitRightWall, 291, 100},
        BoxCase{"RunningIntoALeftWall", [] { WallColumn(5); }, 98, 100, 28, 40, -4, 0,
                MapHitLeftWall, 96, 100},
        BoxCase{"LandingInACorner",
                [] {
                  FloorRow10();
                  WallColumn(20);
                },
                288, 118, 28, 40, 4, 3, MapHitFloor | MapHitRightWall, 291, 120},
        // Platforms: the box's samples are x offsets 0, 15 and 28.
        BoxCase{"OnAPlatformMovingLeftByItsLastSampleOnly", Platform(120, 200, 200, -2, 0), 100,
                160, 28, 40, 0, 1, 0, 100, 161},
        BoxCase{"OnAPlatformMovingLeftByAMiddleSample", Platform(110, 200, 200, -2, 0), 100, 160,
                28, 40, 0, 1, MapHitFloor, 100, 160},
        BoxCase{"OnAPlatformMovingRightByItsFirstSampleOnly", Platform(40, 200, 101, 2, 0), 100,
                160, 28, 40, 0, 1, 0, 100, 161},
        BoxCase{"OnAStillPlatformByItsLastSampleOnly", Platform(120, 200, 200, 0, 0), 100, 160, 28,
                40, 0, 1, MapHitFloor, 100, 160},
        // A platform sinking faster than the box counts as a tile: the box
        // is put on the tile row edge above the sample.
        BoxCase{"OnAPlatformSinkingFaster", Platform(90, 205, 200, 0, 2), 100, 166, 28, 40, 0, 1,
                MapHitFloor, 100, 152},
        BoxCase{"RisingIntoAPlatform", Platform(90, 104, 200, 0, 0), 100, 122, 28, 40, 0, -4,
                MapHitCeiling, 100, 120},
        // Not caught from below by its trailing sample, the platform then
        // pushes the box aside through the left edge test.
        BoxCase{"RisingIntoAPlatformMovingRightByTheFirstSample", Platform(60, 104, 101, 2, 0), 100,
                122, 28, 40, 0, -4, MapHitLeftWall, 101, 118},
        BoxCase{"RunningIntoAPlatformOnTheRight", Platform(320, 100, 400, 0, 0), 290, 90, 28, 40, 4,
                0, MapHitRightWall, 291, 90},
        BoxCase{"RunningIntoAPlatformOnTheLeft", Platform(40, 100, 96, 0, 0), 98, 90, 28, 40, -4, 0,
                MapHitLeftWall, 96, 90},
        // A platform that moves away from the box at least as fast counts as
        // a tile: the box stops at the tile edge, not at the platform's.
        BoxCase{"FollowingAFasterPlatform", Platform(324, 100, 400, 3, 0), 294, 90, 28, 40, 2, 0,
                MapHitRightWall, 291, 90},
        // A tile wall stops any move into it, however slow.
        BoxCase{"EdgingIntoARightWall", [] { WallColumn(20); }, 291.75, 100, 28, 40, 0.5, 0,
                MapHitRightWall, 291, 100},
        // Platforms that do not move against the box count as tiles, and a
        // tile stops only a box moving into it: a box at rest with an edge
        // inside a still platform stays where it is.
        BoxCase{"AtRestWithItsTopInAPlatform", Platform(90, 104, 200, 0, 0), 100, 112, 28, 40, 0, 0,
                0, 100, 112},
        BoxCase{"AtRestWithItsLeftSideInAPlatform", Platform(40, 100, 101, 0, 0), 100, 90, 28, 40,
                0, 0, 0, 100, 90},
        BoxCase{"AtRestWithItsRightSideInAPlatform", Platform(128, 100, 200, 0, 0), 100, 90, 28, 40,
                0, 0, 0, 100, 90},
        // Moving against the box, the platform's own edge stops it, off the
        // tile grid.
        BoxCase{"EdgingIntoAPlatformOnTheRight", Platform(129, 100, 200, 0, 0), 100.75, 90, 28, 40,
                0.5, 0, MapHitRightWall, 100, 90},
        BoxCase{"RisingIntoASinkingPlatform", Platform(90, 104, 200, 0, 4), 100, 122, 28, 40, 0, -4,
                MapHitCeiling, 100, 120},
        // Sinking exactly as fast as the box falls, the platform counts as a
        // tile: the box lands on the tile row edge above the sample.
        BoxCase{"OnAPlatformSinkingAsFast", Platform(90, 205, 200, 0, 2), 100, 164, 28, 40, 0, 2,
                MapHitFloor, 100, 152},
        // Only a platform sliding faster than 0.1 pixels a frame slips away
        // from the sample on its trailing side.
        BoxCase{"OnAPlatformCreepingRightByItsFirstSampleOnly", Platform(40, 200, 101, 0.1, 0), 100,
                160, 28, 40, 0, 1, MapHitFloor, 100, 160},
        BoxCase{"OnAPlatformSlidingRightByItsFirstSampleOnly", Platform(40, 200, 101, 0.15, 0), 100,
                160, 28, 40, 0, 1, 0, 100, 161},
        BoxCase{"OnAPlatformCreepingLeftByItsLastSampleOnly", Platform(128, 200, 200, -0.1, 0), 100,
                160, 28, 40, 0, 1, MapHitFloor, 100, 160},
        BoxCase{"OnAPlatformSlidingLeftByItsLastSampleOnly", Platform(128, 200, 200, -0.15, 0), 100,
                160, 28, 40, 0, 1, 0, 100, 161},
        BoxCase{"RisingIntoAPlatformCreepingRightByTheFirstSample", Platform(60, 104, 101, 0.1, 0),
                100, 122, 28, 40, 0, -4, MapHitCeiling, 100, 120},
        BoxCase{"RisingIntoAPlatformSlidingRightByTheFirstSample", Platform(60, 104, 101, 0.15, 0),
                100, 122, 28, 40, 0, -4, MapHitLeftWall, 101, 118},
        BoxCase{"RisingIntoAPlatformCreepingLeftByTheLastSample", Platform(128, 104, 200, -0.1, 0),
                100, 122, 28, 40, 0, -4, MapHitCeiling, 100, 120},
        BoxCase{"RisingIntoAPlatformSlidingLeftByTheLastSample", Platform(128, 104, 200, -0.15, 0),
                100, 122, 28, 40, 0, -4, MapHitRightWall, 99, 118}),
    [](const auto& info) { return std::string(info.param.what); });

// Which pixels each box edge reads: x offsets 0, 15 and w along the top (the
// box's first row) and bottom (the row below it); y offsets 0, 15, h - 16 and
// h - 2 down the sides (the first column, and the column right of the box).
TEST_F(MapQueryTest, BoxEdgesAreSampledAtTheirOwnPoints) {
  enum Edge { Top, Bottom, Left, Right };
  struct Case {
    Edge edge;
    int offset;
    bool hit;
  };
  std::vector<Case> cases;
  for (Edge e : {Top, Bottom})
    for (int off : {-1, 0, 1, 14, 15, 16, 27, 28, 29})
      cases.push_back({e, off, off == 0 || off == 15 || off == 28});
  for (Edge e : {Left, Right})
    for (int off : {-1, 0, 1, 14, 15, 16, 23, 24, 25, 37, 38, 39})
      cases.push_back({e, off, off == 0 || off == 15 || off == 24 || off == 38});
  const int x = 100, y = 100;
  for (const auto& [scrollX, scrollY] : kScrolls) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "edge " << c.edge << " offset " << c.offset << " scroll " << scrollX);
      ResetSolidRects();
      ScrollTo(scrollX, scrollY);
      // A one-pixel rectangle where the edge is read after a move of 2.
      double vx = 0, vy = 0;
      int want = 0;
      double wantX = x, wantY = y;
      switch (c.edge) {
        case Top:
          vy = -2, want = MapHitCeiling, wantY = y - 1;
          AddSolidRect(x + c.offset, y - 2, x + c.offset + 1, y - 1);
          break;
        case Bottom:
          vy = 2, want = MapHitFloor, wantY = y + 2;
          AddSolidRect(x + c.offset, y + 42, x + c.offset + 1, y + 43);
          break;
        case Left:
          vx = -2, want = MapHitLeftWall, wantX = x - 1;
          AddSolidRect(x - 2, y + c.offset, x - 1, y + c.offset + 1);
          break;
        case Right:
          vx = 2, want = MapHitRightWall, wantX = x + 1;
          AddSolidRect(x + 30, y + c.offset, x + 31, y + c.offset + 1);
          break;
      }
      double nx = 0, ny = 0;
      const int hits = CollideBoxWithMap(x, y, 28, 40, vx, vy, &nx, &ny);
      EXPECT_EQ(hits, c.hit ? want : 0);
      EXPECT_EQ(nx, c.hit ? wantX : x + vx);
      EXPECT_EQ(ny, c.hit ? wantY : y + vy);
    }
  }
}

TEST_F(MapQueryTest, AReleasedMapStopsNothing) {
  MapTable[0].Release();
  double nx = 0, ny = 0;
  EXPECT_EQ(CollideBoxWithMap(10, 20, 28, 40, 3, -4, &nx, &ny), 0);
  EXPECT_EQ(nx, 13);
  EXPECT_EQ(ny, 16);
}

}  // namespace
