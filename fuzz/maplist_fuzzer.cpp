// The map list reader on any text: MapInfo::LoadMapList on a fuzzed
// map/vexo1.txt beside the generated layer files, sheets and tile-animation
// files (so a list can name real ones), then what the stage does with the
// record: its layers entered into the draw lists and drawn at a few scrolls,
// and boxes moved against its collision layer.
#include "fuzz/fuzz_support.h"
#include "game/game_main.h"
#include "map/layer.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "map/solid_rects.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/shell_state.h"
#include "shell/task.h"

namespace {

constexpr const char* kListPath = "./map/vexo1.txt";
int32_t g_screen = 0;

void CheckRecord(const MapInfo& map, int result) {
  FUZZ_CHECK(result == 0 || result == -1 || result == -2 || result == -3 || result == -4 ||
             result == -5 || result == -7);
  FUZZ_CHECK(map.startPointCount >= 1 && map.startPoints != nullptr);
  FUZZ_CHECK(map.layers != nullptr);
  FUZZ_CHECK(map.widthTiles >= 0 && map.widthTiles <= kLayerGridTiles);
  FUZZ_CHECK(map.heightTiles >= 0 && map.heightTiles <= kLayerGridTiles);
  for (int k = 0; k < map.layerCount + 2; ++k) {
    const LayerData& layer = map.layers[k];
    FUZZ_CHECK(layer.widthTiles >= 0 && layer.widthTiles <= kLayerGridTiles);
    FUZZ_CHECK(layer.heightTiles >= 0 && layer.heightTiles <= kLayerGridTiles);
  }
}

// The stage's view of the record: scroll, draw, collide.
void UseMap(MapInfo& map, uint64_t hash) {
  MapPixelWidth = map.widthTiles * kTileSize;
  MapPixelHeight = map.heightTiles * kTileSize;
  int startX = 0, startY = 0;
  PlayerStartPosition(&startX, &startY);
  const int scrolls[2][2] = {
      {startX - 256, startY - 144},
      {static_cast<int>(hash % 8192) - 1024, static_cast<int>(hash >> 60) * 64 - 32}};
  SetDrawTarget(g_screen);
  for (int i = 0; i < 2; ++i) {
    SetMapScroll(scrolls[i][0], scrolls[i][1]);
    TileAnimClock = static_cast<int>((hash >> (16 * i)) & 0xFFF);
    ClearDrawLayers();
    EnterMapLayers();
    RunDrawPass();
  }
  ClearDrawLayers();
  // A player-sized box dropped, run left and right and jumped from the start.
  double x = startX, y = startY;
  const double moves[6][2] = {{0, 6}, {4, 0}, {-4, 0}, {0, -9}, {7, 7}, {-7, -7}};
  for (const auto& m : moves) {
    for (int step = 0; step < 8; ++step) CollideBoxWithMap(x, y, 24, 40, m[0], m[1], &x, &y);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::LinkDataFolder(fuzz::PrivateFolder(), {"map/vexo1.txt"});
  ResetProgramState();
  inspect::UseHeadless(true);
  if (PlatformInit() != 0) std::abort();
  g_screen = MakeOffscreen(kLogicalWidth, kLogicalHeight, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterPrivateFolder();
  fuzz::WriteFile(kListPath, data, size);
  MapInfo& map = LiveMap();
  const int result = map.LoadMapList(kListPath);
  CheckRecord(map, result);
  UseMap(map, fuzz::HashBytes(data, size));
  // Loading again over a loaded record frees the old arrays first.
  if (size % 7 == 0) CheckRecord(map, map.LoadMapList(kListPath));
  map.Release();
  ResetSolidRects();
  MapPixelWidth = MapPixelHeight = 0;
  return 0;
}
