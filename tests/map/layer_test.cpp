// Tile layers: the tile query with its stretched edges, tile animations, the
// glow pulse, drawing plainly and outlined (checked on pixels of a map-chip
// sheet made here, each tile one flat colour), and the layer and animation
// files.
#include "map/layer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "map/map_info.h"
#include "map/solid_rects.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/report.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/shown_path.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreenW = 512;
constexpr int kScreenH = 288;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Tile t of the test sheet is one flat colour whose red channel is t.
uint32_t TileColour(int t) {
  return 0xFF000000u | static_cast<uint32_t>(t) << 16 | static_cast<uint32_t>(255 - t) << 8 | 0x40;
}

// Except this one: every pixel of it differs (so a mirrored copy shows), its
// top-left 4 x 4 corner is transparent and its right quarter half-transparent.
constexpr int kPatternTile = 250;
uint32_t PatternPixel(int u, int v) {
  if (u < 4 && v < 4) return 0;
  const uint32_t alpha = u >= 12 ? 0x80u : 0xFFu;
  return alpha << 24 | static_cast<uint32_t>(u * 16) << 16 | static_cast<uint32_t>(v * 16) << 8 |
         0x80;
}

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inspect::UseHeadless(true);
    SetScreenMode(1024, 576, 32, 60);
    ASSERT_EQ(PlatformInit(), 0);
    std::vector<uint32_t> px(256 * 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const int t = y / 16 * 16 + x / 16;
        px[y * 256 + x] = t == kPatternTile ? PatternPixel(x % 16, y % 16) : TileColour(t);
      }
    sheet_ = inspect::MakeGraphFromPixels(256, 256, px);
    ASSERT_GT(sheet_, 0);
    target_ = MakeOffscreen(kScreenW, kScreenH, false);
    ASSERT_EQ(SetDrawTarget(target_), 0);
    ClearDrawTarget();
    TileAnimClock = 0;
  }
  void TearDown() override {
    TileAnimClock = 0;
    PlatformEnd();
  }

  // A layer of w x h tiles, all 0, drawn from the test sheet (not owned).
  std::unique_ptr<LayerData> MakeLayer(int w, int h) const {
    auto layer = std::make_unique<LayerData>();
    layer->widthTiles = w;
    layer->heightTiles = h;
    layer->parallax = 12;
    layer->sheet = sheet_;
    return layer;
  }
  uint32_t Pixel(int x, int y) const { return inspect::GraphPixels(target_)->Row(y)[x]; }
  void FillWhite() { DrawRectangle(0, 0, kScreenW, kScreenH, kWhite, true); }

  int32_t sheet_ = 0;
  int32_t target_ = 0;
};

TEST_F(LayerTest, DrawsTheScrolledWindowWithStretchedEdges) {
  auto layer = MakeLayer(40, 18);
  auto tile = [](int r, int c) { return 1 + c + (r % 3) * 50; };
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 40; ++c) layer->tiles[r * 40 + c] = static_cast<uint8_t>(tile(r, c));
  layer->scrollX = 5;
  layer->scrollY = 3;
  layer->Draw();
  // Column 0 starts at screen x -5; the rows below the grid repeat row 17.
  EXPECT_EQ(Pixel(0, 0), TileColour(1));
  EXPECT_EQ(Pixel(10, 0), TileColour(1));
  EXPECT_EQ(Pixel(11, 0), TileColour(2));
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      const int r = std::min((y + 3) / 16, 17), c = (x + 5) / 16;
      ASSERT_EQ(Pixel(x, y), TileColour(tile(r, c))) << x << ',' << y;
    }

  // Scrolled left of and above the grid (a map smaller than the view): the
  // window's cells start at screen (-16, -16) moved by the scroll's remainder
  // toward zero, here (+6, +3), so its first row and column show. Each cell
  // reads the layer point scroll + cell; beside the grid on one side that is
  // the edge row or column, beside a corner nothing.
  ClearDrawTarget();
  layer->scrollX = -6;
  layer->scrollY = -3;
  layer->Draw();
  auto cellStart = [](int screen, int remainder) {  // the cell's sx (or sy)
    const int v = screen - remainder;
    return (v >= 0 ? v / 16 : (v - 15) / 16) * 16;
  };
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      const int px = -6 + cellStart(x, 6), py = -3 + cellStart(y, 3);
      uint32_t want = 0xFF000000u;  // cleared: nothing drawn
      if (px >= 0 || py >= 0) {
        const int c = std::clamp(px < 0 ? 0 : px / 16, 0, 39);
        const int r = std::clamp(py < 0 ? 0 : py / 16, 0, 17);
        want = TileColour(tile(r, c));
      }
      ASSERT_EQ(Pixel(x, y), want) << x << ',' << y;
    }
}

// Every pass of a layer, drawn again by hand from the pass table with the
// same tiles, must give the same picture: where each pass lands, its blend
// and colour, the glow, the tiles' own transparency and orientation, and the
// plain blend and colour left for whatever is drawn next.
TEST_F(LayerTest, DrawingFollowsThePassTable) {
  struct Case {
    const char* what;
    bool outlined, glow;
    int clock, scrollX, scrollY;
  };
  const Case cases[] = {
      {"plain", false, false, 53, 0, 0},
      {"plain, scrolled", false, false, 53, 5, 3},
      {"outlined", true, false, 53, 5, 3},
      {"outlined and glowing", true, true, 53, 0, 0},
      {"outlined and glowing, a period later", true, true, 104 + 20, 5, 3},
  };
  // Tiles at (column, row) of a 20 x 10 layer, none on its edges.
  const struct { int t, c, r; } tiles[] = {{kPatternTile, 3, 2}, {5, 4, 2}, {kPatternTile, 7, 5}};
  const int32_t reference = MakeOffscreen(kScreenW, kScreenH, false);
  ASSERT_GT(reference, 0);
  auto background = [] {
    SetBlend(BlendNone, 0);
    SetColourMultiply(255, 255, 255);
    DrawRectangle(0, 0, kScreenW, kScreenH, MakeColour(128, 128, 128), true);
  };
  // Drawn after the layer with the blend and colour it left.
  auto nextDrawer = [] { DrawRectangle(200, 20, 260, 140, MakeColour(30, 60, 90), true); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TileAnimClock = c.clock;
    auto layer = MakeLayer(20, 10);
    for (const auto& t : tiles) layer->tiles[t.r * 20 + t.c] = static_cast<uint8_t>(t.t);
    layer->outlined = c.outlined;
    layer->glow = c.glow;
    layer->scrollX = c.scrollX;
    layer->scrollY = c.scrollY;

    ASSERT_EQ(SetDrawTarget(target_), 0);
    background();
    SetBlend(BlendAdd, 200);  // what the drawer before the layer left
    SetColourMultiply(10, 20, 30);
    layer->Draw();
    nextDrawer();

    ASSERT_EQ(SetDrawTarget(reference), 0);
    background();
    auto pass = [&](int dx, int dy) {
      for (const auto& t : tiles)
        DrawPart(16 * t.c - c.scrollX + dx, 16 * t.r - c.scrollY + dy, 16 * (t.t % 16),
                 16 * (t.t / 16), 16, 16, sheet_, true, false, false);
    };
    if (c.outlined) {
      SetColourMultiply(0, 0, 0);
      SetBlend(BlendAlpha, 127);
      pass(0, 1);
      pass(0, -1);
      pass(1, 0);
      pass(-1, 0);
    }
    SetBlend(BlendAlpha, 255);
    SetColourMultiply(255, 255, 255);
    pass(0, 0);
    if (c.glow) {
      const int phase = c.clock % 104;
      SetBlend(BlendAdd, 5 * (phase < 52 ? phase : 103 - phase));
      pass(0, 0);
    }
    SetBlend(BlendNone, 0);
    nextDrawer();

    const plat::Surface& got = *inspect::GraphPixels(target_);
    const plat::Surface& want = *inspect::GraphPixels(reference);
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x) ASSERT_EQ(got.Row(y)[x], want.Row(y)[x]) << x << ',' << y;
  }
  ASSERT_EQ(SetDrawTarget(target_), 0);
  ReleaseHandle(reference);
}

TEST_F(LayerTest, OutlinedLayerHasAOnePixelBlackEdgeAndDrawsNoEmptyTiles) {
  // Tile 0 of the sheet has a colour of its own, yet is never drawn: only the
  // tile 5 at column 3, row 2 and its outline change the white screen.
  for (bool outlined : {false, true}) {
    SCOPED_TRACE(outlined ? "outlined" : "plain");
    FillWhite();
    auto layer = MakeLayer(20, 10);
    layer->tiles[2 * 20 + 3] = 5;
    layer->outlined = outlined;
    layer->Draw();
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x) {
        const bool inTile = x >= 48 && x < 64 && y >= 32 && y < 48;
        const bool besideX = (x == 47 || x == 64) && y >= 32 && y < 48;
        const bool besideY = (y == 31 || y == 48) && x >= 48 && x < 64;
        uint32_t want = kWhite;
        if (inTile) want = TileColour(5);
        // One black copy at half alpha over white: 255 * 128 / 255.
        else if (outlined && (besideX || besideY))
          want = 0xFF808080u;
        ASSERT_EQ(Pixel(x, y), want) << x << ',' << y;
      }
  }
}

TEST_F(LayerTest, AnimationFramesFollowTheClock) {
  auto layer = MakeLayer(20, 10);
  layer->anims[0] = {20, 4, 8};
  layer->anims[1] = {20, 2, 1};  // same base tile: only the first entry counts
  layer->anims[2] = {30, 0, 8};  // no frames: does not animate
  layer->anims[3] = {31, 3, 0};  // no ticks: does not animate
  layer->anims[4] = {1, 3, 2};   // the lowest tile animates like any other
  for (int clock = 0; clock <= 32; ++clock) {
    TileAnimClock = clock;
    EXPECT_EQ(layer->AnimatedTile(20), 20 + clock / 8 % 4) << clock;
    EXPECT_EQ(layer->AnimatedTile(1), 1 + clock / 2 % 3) << clock;
    EXPECT_EQ(layer->AnimatedTile(21), 21);
    EXPECT_EQ(layer->AnimatedTile(30), 30);
    EXPECT_EQ(layer->AnimatedTile(31), 31);
    EXPECT_EQ(layer->AnimatedTile(0), 0);
  }
  // Drawn, the cell shows the frame; the grid keeps its base tile.
  layer->tiles[0] = 20;
  layer->tiles[1] = 21;
  TileAnimClock = 24;
  layer->Draw();
  EXPECT_EQ(Pixel(0, 0), TileColour(23));
  EXPECT_EQ(Pixel(16, 0), TileColour(21));
  EXPECT_EQ(layer->tiles[0], 20);
}

TEST_F(LayerTest, GlowFollowsATriangleWave) {
  const int cases[][2] = {{0, 0},   {1, 5},   {51, 255},  {52, 255}, {53, 250},  {103, 0},
                          {104, 0}, {105, 5}, {157, 250}, {208, 0},  {259, 255}, {10451, 255}};
  for (const auto& c : cases) EXPECT_EQ(GlowParam(c[0]), c[1]) << c[0];
  // The glow pass adds the tile once more at that parameter.
  auto layer = MakeLayer(20, 10);
  layer->tiles[2 * 20 + 3] = 5;
  layer->outlined = true;
  layer->glow = true;
  // At clocks 0 and 53 the parameter is 0 and 250.
  for (const auto& [clock, k] : {std::pair{0, 0u}, std::pair{53, 250u}}) {
    ClearDrawTarget();
    TileAnimClock = clock;
    layer->Draw();
    const uint32_t px = Pixel(55, 40), tile = TileColour(5);
    for (int shift : {0, 8, 16}) {
      const uint32_t c = Channel(tile, shift);
      EXPECT_EQ(Channel(px, shift), std::min(255u, c + (2 * c * k + 255) / 510)) << clock;
    }
  }
}

TEST_F(LayerTest, GetTileStretchesTheEdgesUpTo1200Pixels) {
  auto layer = MakeLayer(10, 5);
  auto tile = [](int r, int c) { return 1 + r * 10 + c; };
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 10; ++c) layer->tiles[r * 10 + c] = static_cast<uint8_t>(tile(r, c));
  struct Case {
    int px, py, want;
  };
  const Case cases[] = {
      {0, 0, tile(0, 0)},
      {159, 79, tile(4, 9)},
      {-1200, 32, tile(2, 0)},
      {-1201, 32, 0},
      {-1, 0, tile(0, 0)},
      {-1, -1, 0},
      {160 + 1200, 32, tile(2, 9)},
      {160 + 1201, 32, 0},
      {48, -1200, tile(0, 3)},
      {48, -1201, 0},
      {48, 80 + 1200, tile(4, 3)},
      {48, 80 + 1201, 0},
      {160, 80, 0},
      {-1, 80, 0},
      // The first pixel beside each edge reads the edge row or column.
      {0, -1, tile(0, 0)},
      {159, -1, tile(0, 9)},
      {0, 80, tile(4, 0)},
      {160, 32, tile(2, 9)},
      {160, 0, tile(0, 9)},
      {48, 80, tile(4, 3)},
      {-1, 79, tile(4, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layer->GetTile(c.px, c.py, false), c.want) << c.px << ',' << c.py;
    // The same layer point through the layer's own scroll.
    layer->scrollX = 300;
    layer->scrollY = -20;
    EXPECT_EQ(layer->GetTile(c.px - 300, c.py + 20, false), c.want) << c.px << ',' << c.py;
    layer->scrollX = layer->scrollY = 0;
  }
}

TEST_F(LayerTest, GetTileReportsSolidRectsOnlyWhenAsked) {
  auto layer = MakeLayer(10, 5);
  layer->tiles[0] = 9;
  ResetSolidRects();
  ASSERT_EQ(AddSolidRect(0, 0, 16, 16), 1);
  EXPECT_EQ(layer->GetTile(5, 5, true), -1);
  EXPECT_EQ(layer->GetTile(5, 5, false), 9);
  EXPECT_EQ(layer->GetTile(-5, 5, true), 9);  // stretched points never read rectangles
  // Drawing never asks for rectangles: the tile under one is drawn.
  layer->Draw();
  EXPECT_EQ(Pixel(5, 5), TileColour(9));
  ResetSolidRects();
}

TEST_F(LayerTest, GetTileStaysInsideTheGrid) {
  // Width times height beyond the grid: cells past its end read 0.
  auto wide = MakeLayer(2000, 18);
  wide->tiles[kLayerGridTiles - 1] = 7;
  EXPECT_EQ(wide->GetTile(16 * 559, 16 * 17, false), 7);  // cell 34559 = row 17, column 559
  EXPECT_EQ(wide->GetTile(16 * 1999, 16 * 17, false), 0);
  EXPECT_EQ(wide->GetTile(16 * 2000 + 100, 16 * 17, false), 0);
  // The byte after the grid is the layer's own flag: set, a read past the
  // grid would show it.
  wide->ownsSheet = true;
  wide->sheet = 0;                                        // nothing to release
  EXPECT_EQ(wide->GetTile(16 * 560, 16 * 17, false), 0);  // cell 34560
  // A grid without columns or rows has nothing anywhere, not even stretched.
  for (auto size : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 5}}) {
    SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
    auto empty = MakeLayer(size.first, size.second);
    empty->tiles[0] = 7;
    EXPECT_EQ(empty->GetTile(-20, 10, false), 0);
    EXPECT_EQ(empty->GetTile(20, -10, false), 0);
    for (int y = -16; y <= 96; y += 8)
      for (int x = -16; x <= 96; x += 8) ASSERT_EQ(empty->GetTile(x, y, false), 0) << x << ',' << y;
  }
  // One column or one row is a grid like any other, its edges stretched.
  for (auto size : {std::pair{1, 3}, std::pair{3, 1}, std::pair{1, 1}}) {
    SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
    const int w = size.first, h = size.second;
    auto thin = MakeLayer(w, h);
    for (int i = 0; i < w * h; ++i) thin->tiles[i] = static_cast<uint8_t>(10 + i);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        EXPECT_EQ(thin->GetTile(16 * c + 8, 16 * r + 8, false), 10 + r * w + c);
        EXPECT_EQ(thin->GetTile(16 * c + 8, -30, false), 10 + c);  // above
        EXPECT_EQ(thin->GetTile(16 * c + 8, 16 * h + 30, false), 10 + (h - 1) * w + c);
        EXPECT_EQ(thin->GetTile(-30, 16 * r + 8, false), 10 + r * w);  // left
        EXPECT_EQ(thin->GetTile(16 * w + 30, 16 * r + 8, false), 10 + r * w + w - 1);
      }
  }
}

TEST_F(LayerTest, ReleasesOnlyItsOwnSheet) {
  const int32_t shared = inspect::MakeGraphFromPixels(16, 16, std::vector<uint32_t>(256, kWhite));
  const int32_t own = inspect::MakeGraphFromPixels(16, 16, std::vector<uint32_t>(256, kWhite));
  {
    LayerData borrower;
    borrower.sheet = shared;
    LayerData owner;
    owner.sheet = own;
    owner.ownsSheet = true;
  }
  EXPECT_EQ(GetGraphSize(shared, nullptr, nullptr), 0);
  EXPECT_EQ(GetGraphSize(own, nullptr, nullptr), -1);
}

// ---- layer and tile-animation files ----

class LayerFileTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    home_ = fs::current_path();
    dir_ = harness::MakeTempFolder("quenda-layer");
    fs::create_directories(dir_ / "map" / "mapchips");
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
    LayerTest::TearDown();
  }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  fs::path home_, dir_;
};

TEST_F(LayerFileTest, LoadTilesReadsAtMostTheGrid) {
  std::string longFile(40000, '\0');
  for (size_t i = 0; i < longFile.size(); ++i) longFile[i] = static_cast<char>(i % 251 + 1);
  struct Case {
    const char* name;
    size_t bytes;  // file size; npos: no file
    int result;
  };
  const Case cases[] = {
      {"short", 10, 10},
      {"exact", 40 * 18, 40 * 18},
      {"full grid", kLayerGridTiles, kLayerGridTiles},
      {"longer than the grid", 40000, kLayerGridTiles},
      {"missing", std::string::npos, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeLayer(40, 18);  // on the heap: a write past the grid leaves the object
    FormatWide(layer->layerName, u"t");
    std::fill(std::begin(layer->tiles), std::end(layer->tiles), 99);
    fs::remove("map/t.lyr");
    if (c.bytes != std::string::npos) Put("map/t.lyr", longFile.substr(0, c.bytes));
    EXPECT_EQ(layer->LoadTiles(), c.result);
    if (c.bytes != std::string::npos) {
      // The load closed its file: handles count up, so the load's was the one
      // before the next file opened, and it is no longer open.
      const int32_t next = OpenFileForRead(u"./map/t.lyr");
      ASSERT_GT(next, 1);
      EXPECT_EQ(ReleaseHandle(next - 1), -1);
      EXPECT_EQ(ReleaseHandle(next), 0);
    }
    const size_t read = c.result < 0 ? 0 : static_cast<size_t>(c.result);
    for (size_t i = 0; i < kLayerGridTiles; ++i)
      ASSERT_EQ(layer->tiles[i], i < read ? static_cast<uint8_t>(longFile[i]) : 0) << i;
    EXPECT_FALSE(layer->ownsSheet);
  }
}

TEST_F(LayerFileTest, LoadTileAnimsReadsUpTo30Triples) {
  LayerData layer;
  FormatWide(layer.chipName, u"c");
  for (TileAnim& a : layer.anims) a = {9, 9, 9};
  EXPECT_EQ(layer.LoadTileAnims(), 0);  // no file: no animations
  for (const TileAnim& a : layer.anims) EXPECT_EQ(a.baseTile, 0);

  const std::string text = "# base frames ticks\r\n20,4,8\r\n300,2,3\r\n";
  Put("map/mapchips/c.txt", text);
  EXPECT_EQ(layer.LoadTileAnims(), static_cast<int>(text.size()));
  EXPECT_EQ(layer.anims[0].baseTile, 20);
  EXPECT_EQ(layer.anims[0].frameCount, 4);
  EXPECT_EQ(layer.anims[0].frameTicks, 8);
  EXPECT_EQ(layer.anims[1].baseTile, 300 % 256);
  EXPECT_EQ(layer.anims[2].baseTile, 0);

  std::string many;
  for (int i = 1; i <= 31; ++i) many += std::to_string(i) + ",2,3\n";
  Put("map/mapchips/c.txt", many);
  EXPECT_EQ(layer.LoadTileAnims(), static_cast<int>(many.size() - std::string("31,2,3\n").size()));
  EXPECT_EQ(layer.anims[29].baseTile, 30);
}

// A line that is no animation is skipped and named; a good file names nothing.
TEST_F(LayerFileTest, LoadTileAnimsNamesTheLinesItSkips) {
  struct Case {
    const char* text;
    int bases[3];         // the first three entries' base tiles
    const char* message;  // what the report says, or nullptr for no report
  };
  const Case cases[] = {
      {"20,4,8\n\n# end\n", {20, 0, 0}, nullptr},
      {"+20,04,8\n-1,2,2\n", {20, 255, 0}, nullptr},  // signs, leading zeros, 8 bits
      {"20,4,8\nx,1,2\n30,2,2\n", {20, 30, 0}, "line 2 is no animation"},
      {"20,4,8\n0,1,2\n30,2,2\n7,0,1\n40,2,2\n", {20, 30, 40}, "2 lines (2 to 4) are"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LayerData layer;
    FormatWide(layer.chipName, u"c");
    Put("map/mapchips/c.txt", c.text);
    ForgetReportedFiles();
    testing::internal::CaptureStderr();
    layer.LoadTileAnims();
    const std::string err = testing::internal::GetCapturedStderr();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(layer.anims[i].baseTile, c.bases[i]) << i;
    if (c.message == nullptr) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(test_paths::Shown("./map/mapchips/c.txt") + " are damaged: " + c.message),
                std::string::npos)
          << err;
    }
  }
  ForgetReportedFiles();
}

}  // namespace
