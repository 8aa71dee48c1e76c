// A small stage for the player's tests: the real game in the headless harness,
// a next-stage scene built on a test map written by the test (one collision
// layer of 120 x 24 tiles, no actors: its map kind keeps the stage
// population from populating it), and the player created on it.
//
// Every scenario is written in local coordinates and runs under two views:
// starting unscrolled, and starting with the map scroll at (600, 40) while the
// scenario stands 38 tiles right and 3 tiles lower on the map. That scroll is
// not a tile multiple, so map points and screen points cannot be mixed up
// unnoticed. The stage's camera then follows the player as in the game; what
// the player does in local coordinates must not depend on the view.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "actors/actor_state.h"
#include "actors/player.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "platform/internal.h"
#include "platform/probe.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"
#include "tests/support/harness.h"

namespace player_test {

constexpr int kTile = 16;
constexpr int kMapW = 120, kMapH = 24;              // tiles
constexpr int kFloorRow = 17;                       // local row of the floor's top
constexpr double kStandY = kFloorRow * kTile - 48;  // local y of a player standing on it

struct View {
  const char* name;
  int scrollX, scrollY;  // the map scroll
  int baseCol, baseRow;  // where local tile (0, 0) lies on the map
};
inline constexpr View kViews[] = {{"Unscrolled", 0, 0, 0, 0}, {"Scrolled", 600, 40, 38, 3}};

inline std::string ViewName(const ::testing::TestParamInfo<View>& info) { return info.param.name; }
inline void PrintTo(const View& view, std::ostream* os) { *os << view.name; }

// The collision layer, edited in local tiles.
class Terrain {
 public:
  explicit Terrain(const View& view) : view_(view), tiles_(kMapW * kMapH, 0) {}

  // Local tiles c0..c1 by r0..r1 (inclusive), cut to the map.
  void Fill(int c0, int r0, int c1, int r1, uint8_t tile = 1) {
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) Set(c, r, tile);
  }
  void Clear(int c0, int r0, int c1, int r1) { Fill(c0, r0, c1, r1, 0); }
  // The floor: every column of the map from local row kFloorRow to the bottom.
  void Floor() { Fill(-view_.baseCol, kFloorRow, kMapW, kMapH); }
  // Map rows from the top of the map down to local row r1, columns c0..c1.
  void FromTop(int c0, int c1, int r1) { Fill(c0, -view_.baseRow, c1, r1); }

  const std::vector<uint8_t>& Tiles() const { return tiles_; }

 private:
  void Set(int c, int r, uint8_t tile) {
    const int mc = c + view_.baseCol, mr = r + view_.baseRow;
    if (mc >= 0 && mc < kMapW && mr >= 0 && mr < kMapH) tiles_[mr * kMapW + mc] = tile;
  }
  View view_;
  std::vector<uint8_t> tiles_;
};

// A hand-made world: the generated data without its maps, which the test
// writes itself (a list of one layer, no chunks).
inline harness::Options WithoutMaps() {
  harness::Options options;
  options.omit = {"map"};
  options.dataCheck = DataCheck::AsGiven;
  return options;
}

class PlayerWorld {
 public:
  // Writes the map, starts the game, builds a next-stage scene on the map and
  // creates the player standing at the local point (startX, startY).
  PlayerWorld(const View& view, const std::function<void(Terrain&)>& shape, double startX = 100,
              double startY = kStandY)
      : view(view), game(WithoutMaps()) {
    Terrain terrain(view);
    shape(terrain);
    WriteMap(terrain, startX, startY);
    EXPECT_EQ(game.Start(), 0);
    RequestedScene = SceneNextStage;
    game.Frame();
    MapInfo& map = LiveMap();
    EXPECT_EQ(map.layerCount, 1);
    EXPECT_EQ(map.mapKind, 20);
    // The chunks the scene chose have no files here: the map is the list's.
    map.widthTiles = kMapW;
    MapPixelWidth = kMapW * kTile;
    MapPixelHeight = kMapH * kTile;
    // The layers take the map scroll as the camera's first update would give it.
    SetView(view.scrollX, view.scrollY);
    EXPECT_EQ(TaskCount[GroupPlayer], 0);
    player_ = static_cast<GrompPlayerKorbTask*>(CreatePlayerTask());
  }

  GrompPlayerKorbTask& P() const { return *player_; }
  int OffX() const { return view.baseCol * kTile; }
  int OffY() const { return view.baseRow * kTile; }
  double LocalX() const { return player_->x - OffX(); }
  double LocalY() const { return player_->y - OffY(); }
  void Place(double localX, double localY) {
    player_->x = localX + OffX();
    player_->y = localY + OffY();
  }

  void Frame() { game.Frame(); }
  void Frames(int n) { game.Frames(n); }
  void Hold(int key) { game.Hold(key); }
  void Release(int key) { game.Release(key); }
  // A frame with the key held; it stays held.
  void Press(int key) {
    Hold(key);
    Frame();
  }
  // Holds the key through a frozen frame, so that the next frame sees it held
  // but not pressed.
  void HoldWithoutPress(int key) {
    Hold(key);
    FreezeFlag = true;
    Frame();
    FreezeFlag = false;
  }
  // Presses right (or left) until the gear is reached, keeping it held.
  void ShiftTo(int gear, int key = harness::KeyRight) {
    for (int g = 1; g < gear; ++g) {
      Press(key);
      Release(key);
      Frame();
    }
    if (gear > 0) Press(key);
  }

  // The map scroll and the view position together, as the camera sets them.
  void SetView(int x, int y) {
    SetMapScroll(x, y);
    CameraX = LiveMap().scrollX;
    CameraY = LiveMap().scrollY;
  }

  // Plays of a sound effect since the last ClearSounds.
  int SePlays(int slot) const {
    const std::string prefix = "play " + std::to_string(SeHandle[slot]) + " ";
    int n = 0;
    for (const std::string& line : inspect::SoundLog())
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }
  void ClearSounds() { inspect::ClearSoundLog(); }

  View view;
  harness::Game game;

 private:
  void WriteMap(const Terrain& terrain, double startX, double startY) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(game.DataDir()) / "map";
    fs::create_directories(dir / "mapchips");
    const int offsetX = static_cast<int>(startX) + OffX() - view.scrollX;
    const int offsetY = static_cast<int>(startY) + OffY() - view.scrollY;
    std::ofstream list(dir / "vexo1.txt");
    list << "# a test stage: kind 20 keeps it unpopulated\n20\n"
         << kMapW << "\n"
         << kMapH << "\n0\n0\n1\nstart," << view.scrollX << "," << view.scrollY << "," << offsetX
         << "," << offsetY << "\n1\n5\nchips,col,22," << kMapW << "," << kMapH << ",12,0\n";
    list.close();
    std::ofstream layer(dir / "col.lyr", std::ios::binary);
    layer.write(reinterpret_cast<const char*>(terrain.Tiles().data()),
                static_cast<std::streamsize>(terrain.Tiles().size()));
    layer.close();
    // Tile 1: brown earth under a lighter top.
    plat::Surface chips;
    chips.w = chips.h = 256;
    chips.px.assign(256 * 256, 0);
    for (int y = 0; y < kTile; ++y)
      for (int x = 0; x < kTile; ++x)
        chips.Row(y)[kTile + x] = y < 3 ? 0xFFC8A064u : ((x + y) % 5 ? 0xFF8C5A32u : 0xFF6E4628u);
    inspect::SavePng((dir / "mapchips" / "chips.png").string(), chips);
  }

  GrompPlayerKorbTask* player_ = nullptr;
};

}  // namespace player_test
