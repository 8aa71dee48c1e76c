// Stage composition: the base area of the map list widened by chunks read from
// their own layer files. Every test writes its list and layer files into its
// own empty working folder.
#include "map/compose.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "map/map_info.h"
#include "map/map_query.h"
#include "shell/report.h"
#include "tests/support/shown_path.h"

namespace {

namespace fs = std::filesystem;
using test_paths::Shown;
using Bytes = std::vector<uint8_t>;

constexpr int kRows = 18;

struct ListedLayer {
  std::string name;  // layer file base name
  int width;
  int height = kRows;
  int parallax = 12;
};

// A grid of w x h tiles whose values say where they come from (seed) and
// where they lie. Stone corner values (low four bits all set) are left out,
// so the base area's collision layer is not changed by the stone conversion.
Bytes Pattern(int seed, int w, int h = kRows) {
  Bytes b(static_cast<size_t>(w) * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      int v = (seed * 37 + r * 11 + c * 3) % 250 + 1;
      if ((v & 15) == 15) --v;
      b[static_cast<size_t>(r * w + c)] = static_cast<uint8_t>(v);
    }
  return b;
}

std::vector<int> ChunkWidths() { return {72, 72, 72, 48, 36, 36, 36, 36, 36}; }

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("quenda-compose-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir_ / "map" / "mapchips");
    fs::current_path(dir_);
    MapTable[0].Release();
  }
  void TearDown() override {
    MapTable[0].Release();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  static void Spill(const std::string& name, const Bytes& bytes) {
    std::ofstream("map/" + name + ".lyr", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  // The map list with one start point and the given layers (chip "chips").
  static void WriteList(int widthTiles, const std::vector<ListedLayer>& layers) {
    std::ofstream out("map/vexo1.txt", std::ios::binary);
    out << "0\n" << widthTiles << "\n18\n0\n0\n1\nstart,0,0,64,160\n";
    out << layers.size() << "\n20\n";
    for (const ListedLayer& l : layers)
      out << "chips," << l.name << ",10," << l.width << "," << l.height << "," << l.parallax
          << ",0\n";
  }

  // A list of n layers "base0".. each `width` wide, with their base files.
  void WriteBase(int n, int width) {
    std::vector<ListedLayer> layers;
    for (int i = 0; i < n; ++i) {
      layers.push_back({"base" + std::to_string(i), width});
      Spill("base" + std::to_string(i), Pattern(i, width));
    }
    WriteList(width, layers);
  }

  // Every chunk layer file chunk d supplies, in full.
  void WriteChunk(int d) {
    Spill("vexo" + std::to_string(d) + "_col", Pattern(100 + d, 72));
    Spill("vexo" + std::to_string(d) + "_1", Pattern(200 + d, 72));
    Spill("vexo" + std::to_string(d) + "_2", Pattern(300 + d, 72));
  }
  // The deeper layers' files, shared by every chunk.
  void WriteDeepLayers() {
    Spill("vexo2_3", Pattern(403, 48));
    for (int i = 4; i <= 8; ++i) Spill("vexo2_" + std::to_string(i), Pattern(400 + i, 36));
  }
  static Bytes ChunkPart(int d, int layer) {
    if (layer >= 3) return Pattern(400 + layer, ChunkWidths()[static_cast<size_t>(layer)]);
    return Pattern(100 * (layer + 1) + d, 72);
  }

  // Layer `index` holds, row by row, the base grid and then each part in turn.
  static void ExpectRows(int index, const Bytes& base, int baseWidth,
                         const std::vector<Bytes>& parts, int partWidth) {
    const LayerData& layer = MapTable[0].layers[index];
    const int width = baseWidth + partWidth * static_cast<int>(parts.size());
    ASSERT_EQ(layer.widthTiles, width) << "layer " << index;
    for (int r = 0; r < kRows; ++r) {
      Bytes want(base.begin() + r * baseWidth, base.begin() + (r + 1) * baseWidth);
      for (const Bytes& p : parts)
        want.insert(want.end(), p.begin() + r * partWidth, p.begin() + (r + 1) * partWidth);
      const Bytes got(layer.tiles + r * width, layer.tiles + (r + 1) * width);
      ASSERT_EQ(got, want) << "layer " << index << " row " << r;
    }
  }

  static std::vector<int32_t> Segments() {
    return std::vector<int32_t>(MapTable[0].segments, MapTable[0].segments + 12);
  }

  fs::path home_, dir_;
};

TEST_F(ComposeTest, TwoChunksWidenEveryChunkLayerByItsOwnWidth) {
  WriteBase(5, 32);
  WriteChunk(3);
  WriteChunk(30);
  WriteDeepLayers();
  BuildStage(3, 30, 0, 0, 0);
  const MapInfo& map = MapTable[0];
  ASSERT_EQ(map.layerCount, 5);
  EXPECT_EQ(map.widthTiles, 176);
  EXPECT_EQ(Segments(), (std::vector<int32_t>{1, 3, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  for (int i = 0; i <= 2; ++i)
    ExpectRows(i, Pattern(i, 32), 32, {ChunkPart(3, i), ChunkPart(30, i)}, 72);
  ExpectRows(3, Pattern(3, 32), 32, {ChunkPart(3, 3), ChunkPart(30, 3)}, 48);
  // The last listed layer and the two stone layers keep the base width.
  ExpectRows(4, Pattern(4, 32), 32, {}, 0);
  EXPECT_EQ(map.layers[5].widthTiles, 32);
  EXPECT_EQ(map.layers[6].widthTiles, 32);
}

TEST_F(ComposeTest, RowFiveHoldsItsOwnTilesThenTheFirstChunksRowFive) {
  WriteBase(3, 32);
  WriteChunk(4);
  BuildStage(4, 0, 0, 0, 0);
  const LayerData& col = MapTable[0].layers[0];
  ASSERT_EQ(col.widthTiles, 104);
  const Bytes base = Pattern(0, 32), chunk = Pattern(104, 72);
  for (int c = 0; c < 32; ++c) EXPECT_EQ(col.tiles[5 * 104 + c], base[5 * 32 + c]) << c;
  for (int c = 32; c < 104; ++c) EXPECT_EQ(col.tiles[5 * 104 + c], chunk[5 * 72 + c - 32]) << c;
}

TEST_F(ComposeTest, AListBeginningWithZeroAppendsNothing) {
  WriteBase(3, 32);
  WriteChunk(3);
  BuildStage(0, 3, 3, 0, 0);
  EXPECT_EQ(MapTable[0].widthTiles, 32);
  EXPECT_EQ(Segments(), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  for (int i = 0; i < 3; ++i) ExpectRows(i, Pattern(i, 32), 32, {}, 0);
}

TEST_F(ComposeTest, ChunksEndAtTheFirstZero) {
  WriteBase(3, 32);
  WriteChunk(3);
  WriteChunk(5);
  BuildStage(3, 0, 5, 0, 0);
  EXPECT_EQ(MapTable[0].widthTiles, 104);
  EXPECT_EQ(Segments(), (std::vector<int32_t>{1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ExpectRows(0, Pattern(0, 32), 32, {ChunkPart(3, 0)}, 72);
}

TEST_F(ComposeTest, AOneLayerListGrowsOnlyTheMapWidth) {
  WriteBase(1, 32);
  WriteChunk(3);
  WriteChunk(30);
  BuildStage(3, 30, 0, 0, 0);
  EXPECT_EQ(MapTable[0].widthTiles, 176);
  EXPECT_EQ(Segments(), (std::vector<int32_t>{1, 3, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ExpectRows(0, Pattern(0, 32), 32, {}, 0);
}

// With two listed layers the first one (the collision layer) takes the chunks
// and the second, being the last listed, keeps its width.
TEST_F(ComposeTest, ATwoLayerListWidensItsCollisionLayerOnly) {
  WriteBase(2, 32);
  WriteChunk(3);
  BuildStage(3, 0, 0, 0, 0);
  EXPECT_EQ(MapTable[0].widthTiles, 104);
  ExpectRows(0, Pattern(0, 32), 32, {ChunkPart(3, 0)}, 72);
  ExpectRows(1, Pattern(1, 32), 32, {}, 0);
}

TEST_F(ComposeTest, TheSameChunkTwiceAppendsItsFilesTwice) {
  WriteBase(3, 32);
  WriteChunk(4);
  BuildStage(4, 4, 0, 0, 0);
  EXPECT_EQ(MapTable[0].widthTiles, 176);
  for (int i = 0; i < 2; ++i)
    ExpectRows(i, Pattern(i, 32), 32, {ChunkPart(4, i), ChunkPart(4, i)}, 72);
  ExpectRows(2, Pattern(2, 32), 32, {}, 0);
}

TEST_F(ComposeTest, MissingAndShortChunkFilesLeaveTheirPartEmpty) {
  WriteBase(3, 32);
  WriteChunk(3);
  // Chunk 3's collision file holds only its first 100 tiles; chunk 9 has no
  // files at all and comes after a chunk that had them.
  Bytes shortCol = Pattern(103, 72);
  shortCol.resize(100);
  Spill("vexo3_col", shortCol);
  ForgetReportedFiles();
  std::string failure;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BuildStage(3, 9, 0, 0, 0, &failure));
  const std::string err = testing::internal::GetCapturedStderr();
  ForgetReportedFiles();
  // The short collision file is the first ground that did not load whole.
  EXPECT_EQ(failure, "./map/vexo3_col.lyr");
  EXPECT_NE(err.find("cannot load " + Shown("./map/vexo3_col.lyr") +
                     ": 100 bytes, not the 1296 of a 72 x 18 layer"),
            std::string::npos)
      << err;
  EXPECT_EQ(MapTable[0].widthTiles, 176);
  EXPECT_EQ(Segments(), (std::vector<int32_t>{1, 3, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  Bytes col3 = shortCol;
  col3.resize(72 * kRows, 0);
  const Bytes empty(72 * kRows, 0);
  ExpectRows(0, Pattern(0, 32), 32, {col3, empty}, 72);
  ExpectRows(1, Pattern(1, 32), 32, {ChunkPart(3, 1), empty}, 72);
}

// Every missing chunk file is named, but only a missing collision file leaves
// the stage without ground: that one is handed back as the failure.
TEST_F(ComposeTest, OnlyAMissingCollisionFileIsAGroundFailure) {
  WriteBase(3, 32);
  WriteChunk(3);
  fs::remove("map/vexo3_1.lyr");
  ForgetReportedFiles();
  std::string failure = "unchanged";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(BuildStage(3, 0, 0, 0, 0, &failure));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(failure, "");
  EXPECT_NE(err.find("cannot load " + Shown("./map/vexo3_1.lyr")), std::string::npos) << err;

  // Chunk 9 has no files at all.
  MapTable[0].Release();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BuildStage(3, 9, 0, 0, 0, &failure));
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(failure, "./map/vexo9_col.lyr");
  for (const char* name : {"vexo9_col", "vexo9_1"})
    EXPECT_NE(err.find("cannot load " + Shown(std::string("./map/") + name + ".lyr")),
              std::string::npos)
        << err;

  // So it is with the base area's own layer files.
  for (const auto& [missing, ground] : {std::pair{"base1", false}, std::pair{"base0", true}}) {
    SCOPED_TRACE(missing);
    MapTable[0].Release();
    fs::remove(std::string("map/") + missing + ".lyr");
    testing::internal::CaptureStderr();
    EXPECT_EQ(BuildStage(3, 0, 0, 0, 0, &failure), !ground);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(failure, ground ? "./map/base0.lyr" : "");
  }
  ForgetReportedFiles();
}

TEST_F(ComposeTest, StoneCornerTilesInAChunkStayOrdinaryTiles) {
  WriteBase(3, 32);
  WriteChunk(3);
  Bytes col(72 * kRows, 0);
  for (int at : {2 * 72 + 4, 2 * 72 + 8, 6 * 72 + 4, 6 * 72 + 8}) col[static_cast<size_t>(at)] = 15;
  Spill("vexo3_col", col);
  BuildStage(3, 0, 0, 0, 0);
  ExpectRows(0, Pattern(0, 32), 32, {col}, 72);
  // The stone layers keep the base area's width: nothing is drawn for them.
  EXPECT_EQ(MapTable[0].layers[3].widthTiles, 32);
  EXPECT_EQ(MapTable[0].layers[4].widthTiles, 32);
}

// The grids hold 1920 columns of 18 rows. A chunk that would carry the map or
// any chunk layer past that is not appended, nor are the ones after it.
struct WidthLimitCase {
  const char* what;
  int baseWidth;  // map width and width of every listed layer
  int wideLayer;  // a layer listed wider than the rest, or -1
  int wideWidth;
  int wideHeight;
  int appended;  // chunks of (3, 3, 3, 3, 3) that fit
};

class ComposeWidthLimit : public ComposeTest,
                          public ::testing::WithParamInterface<WidthLimitCase> {};

TEST_P(ComposeWidthLimit, StopsBeforeTheGridOverflows) {
  const WidthLimitCase& t = GetParam();
  std::vector<ListedLayer> layers;
  for (int i = 0; i < 5; ++i) {
    ListedLayer l{"base" + std::to_string(i), t.baseWidth};
    if (i == t.wideLayer) l = {l.name, t.wideWidth, t.wideHeight};
    Spill(l.name, Pattern(i, l.width, l.height));
    layers.push_back(l);
  }
  WriteList(t.baseWidth, layers);
  WriteChunk(3);
  WriteDeepLayers();
  BuildStage(3, 3, 3, 3, 3);
  const MapInfo& map = MapTable[0];
  EXPECT_EQ(map.widthTiles, t.baseWidth + 72 * t.appended);
  std::vector<int32_t> segments(12, 0);
  segments[0] = 1;
  for (int n = 1; n <= t.appended; ++n) segments[static_cast<size_t>(n)] = 3;
  EXPECT_EQ(Segments(), segments);
  for (int i = 0; i < 5; ++i) {
    const int listed = i == t.wideLayer ? t.wideWidth : t.baseWidth;
    const int grows = i == 4 ? 0 : ChunkWidths()[static_cast<size_t>(i)];
    EXPECT_EQ(map.layers[i].widthTiles, listed + grows * t.appended) << "layer " << i;
    EXPECT_LE(map.layers[i].widthTiles * std::max(map.layers[i].heightTiles, kRows), 34560);
  }
  // What was appended is whole: the last appended chunk's part of layer 0.
  if (t.appended > 0 && t.wideLayer != 0) {
    std::vector<Bytes> parts(static_cast<size_t>(t.appended), ChunkPart(3, 0));
    ExpectRows(0, Pattern(0, t.baseWidth), t.baseWidth, parts, 72);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ComposeLimits, ComposeWidthLimit,
    ::testing::Values(WidthLimitCase{"MapReachesExactly1920", 1560, -1, 0, 0, 5},
                      WidthLimitCase{"MapWouldPass1920", 1700, -1, 0, 0, 3},
                      WidthLimitCase{"MapAlreadyFull", 1900, -1, 0, 0, 0},
                      WidthLimitCase{"ACollisionLayerListedWider", 32, 0, 1800, kRows, 1},
                      WidthLimitCase{"ADeepLayerListedWider", 32, 3, 1830, kRows, 1},
                      WidthLimitCase{"ALayerTallerThan18Rows", 32, 1, 1700, 20, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// Only the first six listed layers take chunks; the rest of a longer list, and
// always the last listed layer, keep their width.
TEST_F(ComposeTest, AtMostSixLayersAreWidened) {
  for (int count : {7, 8, 9}) {
    SCOPED_TRACE(count);
    MapTable[0].Release();
    WriteBase(count, 32);
    WriteChunk(3);
    WriteDeepLayers();
    BuildStage(3, 3, 0, 0, 0);
    const MapInfo& map = MapTable[0];
    ASSERT_EQ(map.layerCount, count);
    EXPECT_EQ(map.widthTiles, 176);
    for (int i = 0; i < count + 2; ++i) {
      const int grows = i < 6 ? ChunkWidths()[static_cast<size_t>(i)] : 0;
      EXPECT_EQ(map.layers[i].widthTiles, 32 + 2 * grows) << "layer " << i;
    }
    ExpectRows(5, Pattern(5, 32), 32, {ChunkPart(3, 5), ChunkPart(3, 5)}, 36);
    ExpectRows(6, Pattern(6, 32), 32, {}, 0);
  }
}

// Without a readable list the loader leaves its stand-in map (one empty
// collision layer and the two stone layers); the composition works on it.
TEST_F(ComposeTest, AnUnreadableListIsComposedAsTheStandInMap) {
  ASSERT_LT(MapTable[0].LoadMapList("./map/vexo1.txt"), 0);
  ASSERT_GE(MapTable[0].layerCount, 1);
  const int standInWidth = MapTable[0].widthTiles;
  const int layerWidth = MapTable[0].layers[0].widthTiles;
  MapTable[0].Release();
  WriteChunk(3);
  // The list is the ground's first need: it is named as the failure.
  std::string failure;
  EXPECT_FALSE(BuildStage(3, 30, 0, 0, 0, &failure));
  EXPECT_EQ(failure, "./map/vexo1.txt");
  const MapInfo& map = MapTable[0];
  ASSERT_NE(map.layers, nullptr);
  EXPECT_EQ(map.widthTiles, standInWidth + 144);
  EXPECT_EQ(Segments(), (std::vector<int32_t>{1, 3, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(map.layers[0].widthTiles, layerWidth + (map.layerCount >= 2 ? 144 : 0));
  // The map queries work on it as on any map.
  MapPixelWidth = map.widthTiles * 16;
  MapPixelHeight = map.heightTiles * 16;
  SetMapScroll(600, 0);
  EXPECT_EQ(map.scrollX, std::min(600, MapPixelWidth - 512));
  double nx = 0, ny = 0;
  CollideBoxWithMap(700, 100, 28, 40, 1, 2, &nx, &ny);
}

// A damaged list is composed as the stand-in map too, and named as the
// ground failure.
TEST_F(ComposeTest, ADamagedListIsTheGroundFailure) {
  std::ofstream("map/vexo1.txt", std::ios::binary) << "0\n32\n18\n";  // ends early
  WriteChunk(3);
  std::string failure;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BuildStage(3, 0, 0, 0, 0, &failure));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(failure, "./map/vexo1.txt");
  ForgetReportedFiles();
}

// Everything building any stage reads, each file once, in the order the
// check of the data folder names the first one missing: the list, each
// layer's sheet (the stone blocks' too), each listed layer's file with the
// layer it fills, then the layers of every chunk, 2 to 8 and the goal's 30,
// as many as the list has layers that take chunks, each 72 tiles wide and 18
// high. Nothing is loaded and nothing is said.
TEST_F(ComposeTest, StageFilesAreWhatEveryStageReadsEachOnce) {
  std::ofstream("map/vexo1.txt", std::ios::binary)
      << "0,32,18,0,0\n1\nstart,0,0,64,192\n3,20\n"
         "rock,base_col,22,32,18,12,0\nleaf,base_1,21,40,18,12,0\nrock,base_2,24,16,9,8,1\n";
  std::vector<StageFile> want = {
      {"map/vexo1.txt"},           {"map/mapchips/rock.png"},    {"map/mapchips/leaf.png"},
      {"map/mapchips/stones.png"}, {"map/base_col.lyr", 32, 18}, {"map/base_1.lyr", 40, 18},
      {"map/base_2.lyr", 16, 9}};
  for (const int d : {2, 3, 4, 5, 6, 7, 8, 30})
    for (const char* layer : {"_col", "_1"})
      want.push_back({"map/vexo" + std::to_string(d) + layer + ".lyr", 72, 18});
  std::string problem;
  testing::internal::CaptureStderr();
  EXPECT_EQ(StageFiles("./map/vexo1.txt", &problem), want);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(problem, "");
}

// Six listed layers take chunks at most, the deeper ones from chunk 2's
// files, which every chunk shares: each is named once, with its width.
TEST_F(ComposeTest, StageFilesNameTheSharedDeeperLayersOnce) {
  WriteBase(8, 32);
  std::string problem;
  const std::vector<StageFile> files = StageFiles("./map/vexo1.txt", &problem);
  EXPECT_EQ(problem, "");
  const auto named = [&files](const std::string& path) {
    return std::count_if(files.begin(), files.end(),
                         [&path](const StageFile& file) { return file.path == path; });
  };
  for (const StageFile& shared :
       {StageFile{"map/vexo2_3.lyr", 48, 18}, StageFile{"map/vexo2_4.lyr", 36, 18},
        StageFile{"map/vexo2_5.lyr", 36, 18}}) {
    EXPECT_EQ(std::count(files.begin(), files.end(), shared), 1) << shared.path;
    EXPECT_EQ(named(shared.path), 1) << shared.path;
  }
  EXPECT_EQ(named("map/vexo2_6.lyr"), 0);
  EXPECT_EQ(named("map/vexo30_5.lyr"), 0);
}

// A layer file the list names for several layers must fill the largest: it
// is named once, where it is first named, with the first of the layers that
// need the most of it.
TEST_F(ComposeTest, StageFilesNameALayerFileOfTwoLayersWithTheLargerLayer) {
  std::ofstream("map/vexo1.txt", std::ios::binary)
      << "0,32,18,0,0\n1\nstart,0,0,64,192\n5,20\n"
         "rock,base_col,22,32,18,12,0\nleaf,hills,21,20,18,12,0\n"
         "leaf,hills,23,30,18,8,0\nleaf,hills,24,60,9,6,0\nleaf,hills,25,10,18,6,0\n";
  std::string problem;
  const std::vector<StageFile> files = StageFiles("./map/vexo1.txt", &problem);
  EXPECT_EQ(problem, "");
  ASSERT_GE(files.size(), 6u);
  EXPECT_EQ(files[4], (StageFile{"map/base_col.lyr", 32, 18}));
  EXPECT_EQ(files[5], (StageFile{"map/hills.lyr", 30, 18}));
  EXPECT_EQ(files[6].path, "map/vexo2_col.lyr");
}

// A list that cannot be read, or is damaged, names nothing more: what is
// wrong with it comes back in the words a stage build says.
TEST_F(ComposeTest, StageFilesOfAnUnreadableOrDamagedListAreTheListAlone) {
  std::string problem;
  EXPECT_EQ(StageFiles("./map/vexo1.txt", &problem), std::vector<StageFile>{{"map/vexo1.txt"}});
  EXPECT_EQ(problem, "cannot load " + Shown("./map/vexo1.txt") + " (cannot be opened)");
  std::ofstream("map/vexo1.txt", std::ios::binary) << "0\n32\n18\n";  // ends early
  problem.clear();
  EXPECT_EQ(StageFiles("./map/vexo1.txt", &problem), std::vector<StageFile>{{"map/vexo1.txt"}});
  EXPECT_EQ(
      problem.rfind(
          "the map list " + Shown("./map/vexo1.txt") + " is damaged: reading stopped at line ", 0),
      0u)
      << problem;
}

}  // namespace
