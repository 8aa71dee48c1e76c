// Random and mutated input for the map readers: the field reader, the map list
// (its layer files and stone blocks included) and the tile-animation file. A
// fixed seed and a bounded number of inputs keep every run the same; the
// checks are that nothing reads or writes out of range (the sanitizer build
// watches that) and that the basic invariants hold.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "map/layer.h"
#include "map/map_info.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// Bytes that mean something to the reader, mixed with any byte at all.
uint8_t RandomByte(std::mt19937& rng) {
  static const char kSpecial[] = ",\n\r# +-0123456789ax";
  if (rng() % 3 != 0) return static_cast<uint8_t>(rng() & 0xFF);
  return static_cast<uint8_t>(kSpecial[rng() % (sizeof kSpecial - 1)]);
}

std::string RandomText(std::mt19937& rng, size_t maxLength) {
  std::string s(rng() % (maxLength + 1), '\0');
  for (char& c : s) c = static_cast<char>(RandomByte(rng));
  return s;
}

bool Terminated(const char16_t* s) {
  for (int i = 0; i < 64; ++i)
    if (s[i] == 0) return true;
  return false;
}

TEST(MapFuzzTest, ReadMapFieldStaysInItsText) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    const std::string s = RandomText(rng, 300);
    const int n = static_cast<int>(s.size());
    // Exactly the text's bytes, so that a read past them is caught.
    std::unique_ptr<uint8_t[]> text(new uint8_t[std::max(n, 1)]);
    std::copy(s.begin(), s.end(), text.get());
    int pos = round % 7 == 0 && n > 0 ? static_cast<int>(rng() % n) : 0;
    while (pos < n) {
      char16_t field[64];
      for (char16_t& c : field) c = u'?';
      const int next = ReadMapField(field, text.get(), n, pos);
      ASSERT_GT(next, pos);
      ASSERT_LE(next, n);
      ASSERT_TRUE(Terminated(field));
      for (const char16_t* c = field; *c; ++c) ASSERT_TRUE(*c >= 33 && *c <= 126);
      pos = next;
    }
  }
}

class MapFuzzFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = harness::MakeTempFolder("quenda-mapfuzz");
    fs::create_directories(dir_ / "map" / "mapchips");
    fs::current_path(dir_);
    inspect::UseHeadless(true);
    SetScreenMode(1024, 576, 32, 60);
    ASSERT_EQ(PlatformInit(), 0);
  }
  void TearDown() override {
    MapTable[0].Release();
    ClearDrawLayers();
    TileAnimClock = 0;
    PlatformEnd();
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path home_, dir_;
};

// The record a load leaves must be usable whatever the list held.
void CheckRecord(const MapInfo& map, int result) {
  ASSERT_TRUE(result == 0 || result == -4 || result == -5 || result == -7) << result;
  ASSERT_GE(map.startPointCount, 1);
  ASSERT_NE(map.startPoints, nullptr);
  ASSERT_NE(map.layers, nullptr);
  const int count = map.layerCount + 2;
  for (int k = 0; k < count; ++k) {
    const LayerData& l = map.layers[k];
    ASSERT_TRUE(Terminated(l.chipName));
    ASSERT_TRUE(Terminated(l.layerName));
  }
  const LayerData& stones = map.layers[map.layerCount];
  ASSERT_EQ(stones.widthTiles, map.layers[0].widthTiles);
  ASSERT_EQ(stones.heightTiles, map.layers[0].heightTiles);
  ASSERT_TRUE(map.layers[count - 1].outlined);
}

// Looks at the loaded map the way a frame does: entering its layers, asking
// for tiles around and inside the collision layer, drawing the first listed
// layers and the two stone layers.
void UseMap(std::mt19937& rng) {
  ClearDrawLayers();
  EnterMapLayers();
  const MapInfo& map = LiveMap();
  for (int i = 0; i < 50; ++i) {
    const int x = static_cast<int>(rng() % 4000) - 1500, y = static_cast<int>(rng() % 4000) - 1500;
    const int t = map.layers[0].GetTile(x, y, false);
    ASSERT_TRUE(t >= 0 && t <= 255);
  }
  TileAnimClock = static_cast<int>(rng() % 1000);
  for (int k = 0; k < map.layerCount + 2; ++k)
    if (k < 3 || k >= map.layerCount) map.layers[k].Draw();
}

// A valid list whose layers are small enough to load quickly, with corner
// tiles all over the collision layer for the stone conversion.
std::string ValidList() {
  return "1\n24\n6\n0\n0\n2\np,16,0,40,100\nq,0,0,0,0\n3,12\n"
         "g,f0,12,24,6,12,0\ng,f1,11,24,6,6,1\nh,f2,10,24,6,3,0\n";
}

TEST_F(MapFuzzFiles, LoadMapListSurvivesRandomAndMutatedLists) {
  std::mt19937 rng(77);
  plat::Surface sheet;
  sheet.w = sheet.h = 32;
  sheet.px.assign(32 * 32, 0xFF336699u);
  ASSERT_TRUE(inspect::SavePng("map/mapchips/g.png", sheet));
  ASSERT_TRUE(inspect::SavePng("map/mapchips/stones.png", sheet));
  Put("map/mapchips/g.txt", "15,3,2\n47,0,5\n16,2,0\n");
  // Layer files of random length (some beyond the grid), mostly stone corner
  // tiles and empty cells.
  static const uint8_t kCells[] = {0, 0, 0, 15, 31, 47, 79, 255, 16, 5};
  for (int f = 0; f < 3; ++f) {
    std::string bytes(f == 1 ? kLayerGridTiles + 500 : 24 * 6 + f, '\0');
    for (char& c : bytes) c = static_cast<char>(kCells[rng() % sizeof kCells]);
    Put("map/f" + std::to_string(f) + ".lyr", bytes);
  }
  MapInfo& map = LiveMap();
  ASSERT_EQ(map.LoadMapList("./map/list.txt"), -1);  // none yet
  ASSERT_NO_FATAL_FAILURE(UseMap(rng));

  const std::string valid = ValidList();
  for (int round = 0; round < 240; ++round) {
    std::string list;
    if (round % 3 == 0) {
      list = RandomText(rng, 200);
    } else {
      list = valid;
      for (int m = static_cast<int>(rng() % 6); m >= 0; --m) {
        const size_t at = rng() % list.size();
        switch (rng() % 4) {
          case 0:
            list[at] = static_cast<char>(RandomByte(rng));
            break;
          case 1:
            list.erase(at, 1);
            break;
          case 2:
            list.insert(at, 1, static_cast<char>(RandomByte(rng)));
            break;
          default:
            list.insert(at, std::to_string(static_cast<int>(rng() % 4000) - 200));
            break;
        }
      }
    }
    SCOPED_TRACE(round);
    Put("map/list.txt", list);
    testing::internal::CaptureStderr();
    const int result = map.LoadMapList("./map/list.txt");
    testing::internal::GetCapturedStderr();
    ASSERT_NO_FATAL_FAILURE(CheckRecord(map, result));
    ASSERT_NO_FATAL_FAILURE(UseMap(rng));
    map.Release();
  }
}

TEST_F(MapFuzzFiles, LoadTileAnimsSurvivesRandomFiles) {
  std::mt19937 rng(5);
  LayerData layer;
  FormatWide(layer.chipName, u"r");
  for (int round = 0; round < 500; ++round) {
    const std::string text = RandomText(rng, 400);
    Put("map/mapchips/r.txt", text);
    const int pos = layer.LoadTileAnims();
    ASSERT_GE(pos, 0);
    ASSERT_LE(pos, static_cast<int>(text.size()));
    // Every entry's tile animates without fault at any clock.
    for (int clock : {0, 7, 100000}) {
      TileAnimClock = clock;
      for (const TileAnim& anim : layer.anims) {
        const int t = anim.baseTile, shown = layer.AnimatedTile(t);
        ASSERT_GE(shown, t);
        ASSERT_LT(shown, t + 256);
      }
    }
  }
}

}  // namespace
