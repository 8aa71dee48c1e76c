// Stage maps: composing the five-chunk stage 4 from its files, and one box
// collision of the player's 28 x 40 box against a floor with a few platforms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "map/compose.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "map/solid_rects.h"
#include "platform/platform.h"
#include "platform/probe.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 18;

void Spill(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A layer grid with ground in its lower rows and scattered tiles above.
std::vector<uint8_t> Grid(int w, int seed) {
  std::vector<uint8_t> b(static_cast<size_t>(w) * kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < w; ++c)
      b[static_cast<size_t>(r * w + c)] =
          r >= 14 ? 1 : static_cast<uint8_t>((c * 7 + r * 13 + seed) % 9 == 0 ? 2 + seed % 5 : 0);
  return b;
}

// A 256 x 256 map-chip sheet: 256 tiles of shaded pixel-art colour with a
// transparent band on top of some of them.
void WriteSheet(const fs::path& path) {
  std::vector<uint32_t> px(256 * 256);
  for (int t = 0; t < 256; ++t)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t shade = static_cast<uint32_t>((x + y) / 4 * 12);
        const uint32_t colour = 0xFF000000u | ((t * 37 + shade) & 255u) << 16 |
                                ((t * 11 + shade) & 255u) << 8 | ((t * 5) & 255u);
        px[static_cast<size_t>((t / 16 * 16 + y) * 256 + t % 16 * 16 + x)] =
            y < t % 4 ? 0x0000FF00u : colour;
      }
  const int32_t graph = inspect::MakeGraphFromPixels(256, 256, px);
  inspect::SaveGraphPng(path.string(), graph);
  ReleaseHandle(graph);
}

// The game's layout: a 5-layer list with a 32 x 18 base area (the last layer
// a backdrop that takes no chunks), chunk files 72 wide for layers 0 to 2,
// chunk 2's 48-wide file for layer 3, map-chip sheets shared as the list names
// them, and the stone sheet.
class StageFolder {
 public:
  explicit StageFolder(bool sheets) {
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("quenda-map-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "map" / "mapchips");
    const fs::path map = dir_ / "map";
    std::ofstream list(map / "vexo1.txt", std::ios::binary);
    list << "# stage map list\n0\n32\n18\n0\n0\n1\nstart,0,0,64,160\n5\n20\n"
         << "col,vexo1_col,0,32,18,12,0\n"
         << "fore,vexo1_1,18,32,18,12,1\n"
         << "fore,vexo1_2,22,32,18,12,0\n"
         << "back,vexo1_3,26,32,18,6,0\n"
         << "back,vexo1_4,27,32,18,3,0\n";
    list.close();
    for (const char* chip : {"col", "fore", "back", "stones"})
      if (sheets) WriteSheet(map / "mapchips" / (std::string(chip) + ".png"));
    Spill(map / "vexo1_col.lyr", Grid(32, 0));
    for (int i = 1; i <= 4; ++i) Spill(map / ("vexo1_" + std::to_string(i) + ".lyr"), Grid(32, i));
    for (int d : {2, 3, 4, 5, 30}) {
      const std::string n = std::to_string(d);
      Spill(map / ("vexo" + n + "_col.lyr"), Grid(72, d));
      Spill(map / ("vexo" + n + "_1.lyr"), Grid(72, d + 1));
      Spill(map / ("vexo" + n + "_2.lyr"), Grid(72, d + 2));
    }
    Spill(map / "vexo2_3.lyr", Grid(48, 3));
    fs::current_path(dir_);
  }
  ~StageFolder() {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

 private:
  fs::path home_, dir_;
};

// The scene teardown's release and the stage build of normal-mode stage 4;
// argument 0 leaves the map-chip sheets out, to show the composition's own cost.
void BM_BuildStage(benchmark::State& state) {
  StageFolder folder(state.range(0) != 0);
  for (auto _ : state) {
    MapTable[0].Release();
    BuildStage(3, 5, 4, 2, 30);
    benchmark::DoNotOptimize(MapTable[0].layers[0].tiles[100]);
  }
  if (MapTable[0].widthTiles != 32 + 5 * 72) state.SkipWithError("stage not composed");
  MapTable[0].Release();
}
BENCHMARK(BM_BuildStage)->ArgName("sheets")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The player's box standing on the floor of a scrolled map while five flying
// platforms are active, moving right and falling by its gravity step.
void BM_CollideBoxWithMap(benchmark::State& state) {
  MapInfo& map = MapTable[0];
  map.Release();
  ResetSolidRects();
  constexpr int kW = 392;
  map.layers = new LayerData[3];
  map.layerCount = 1;
  map.widthTiles = kW;
  map.heightTiles = kRows;
  for (int i = 0; i < 3; ++i) {
    map.layers[i].widthTiles = kW;
    map.layers[i].heightTiles = kRows;
    map.layers[i].parallax = 12;
  }
  const std::vector<uint8_t> grid = Grid(kW, 0);
  std::copy(grid.begin(), grid.end(), map.layers[0].tiles);
  MapPixelWidth = kW * 16;
  MapPixelHeight = kRows * 16;
  SetMapScroll(1000, 0);
  for (int k = 0; k < 5; ++k) {
    const int x = 1100 + 90 * k;
    const int id = AddSolidRect(x - 16, 150, x + 16, 166);
    SolidRects[id].vx = -1.5;
  }
  double nx = 0, ny = 0;
  int hits = 0;
  for (auto _ : state) {
    hits = CollideBoxWithMap(1200.5, 184, 28, 40, 2.5, 0.5, &nx, &ny);
    benchmark::DoNotOptimize(hits);
    benchmark::DoNotOptimize(nx);
    benchmark::DoNotOptimize(ny);
  }
  if (!(hits & MapHitFloor)) state.SkipWithError("the box did not stand on the floor");
  map.Release();
  ResetSolidRects();
  MapPixelWidth = MapPixelHeight = 0;
}
BENCHMARK(BM_CollideBoxWithMap)->Unit(benchmark::kNanosecond);

}  // namespace
