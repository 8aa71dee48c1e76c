// Every picture the game draws has art. The tour of the whole game (menus,
// stage 1 into stage 2, misses to GAME OVER, a time-out through the results,
// the random mode) is played with every sprite and glyph draw watched: each
// source rectangle cut from a sprite or font sheet must hold at least one
// opaque pixel, every actor that should have been seen must have drawn, and
// every hazard strip that came into view must have had its spikes drawn over
// it by the map.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "actors/hazard_strip.h"
#include "map/map_info.h"
#include "platform/internal.h"
#include "platform/probe.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/tour.h"

namespace {

struct Cut {
  std::string sheet;
  int sx, sy, w, h;
  bool operator<(const Cut& o) const {
    return std::tie(sheet, sx, sy, w, h) < std::tie(o.sheet, o.sx, o.sy, o.w, o.h);
  }
};

struct Seen {
  std::string drawer;  // the first class that drew it
  bool ink = false;
};

struct Watched {
  std::map<Cut, Seen> cuts;
  std::set<std::string> drawers;
  std::map<std::pair<int, int>, bool> strips;  // (stage, x) -> spikes drawn over it
};
Watched* watched = nullptr;

std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && text ? text.get() : name;
}

std::string Drawer() {
  return DrawingNow != nullptr ? Demangle(typeid(*DrawingNow).name()) : "(outside the draw pass)";
}

std::string SheetOf(int32_t handle) {
  static const char* const kFontFiles[kFontCount] = {"font8.png",       "font16.png",
                                                     "font16_edge.png", "font8_edge.png",
                                                     "font24.png",      "font24_edge.png"};
  if (handle <= 0) return "";
  if (handle == CommonSheet) return "common.png";
  if (handle == TitleSheet) return "title.png";
  for (int i = 0; i < kFontCount; ++i)
    if (handle == FontSheet[i]) return kFontFiles[i];
  return "";
}

// Whether the rectangle (within the picture) holds a fully opaque pixel: the
// loader has already made the colour key transparent.
bool HasInk(int32_t handle, int sx, int sy, int w, int h) {
  const plat::Surface* s = inspect::GraphPixels(handle);
  if (s == nullptr) return false;
  for (int y = std::max(sy, 0); y < std::min(sy + h, s->h); ++y)
    for (int x = std::max(sx, 0); x < std::min(sx + w, s->w); ++x)
      if ((s->Row(y)[x] >> 24) == 255) return true;
  return false;
}

// Spikes over a strip come from the decoration layer, the map's second.
void WatchStrips(const inspect::DrawnPart& part) {
  MapInfo& map = LiveMap();
  if (map.layerCount < 2 || DrawingNow != &map.layers[1]) return;
  const bool ink = HasInk(part.handle, part.sx, part.sy, part.w, part.h);
  for (int i = 0; i < TaskCount[GroupHazard]; ++i) {
    const auto* strip = dynamic_cast<const OnlyCollisionTask*>(TaskList[GroupHazard][i]);
    if (strip == nullptr) continue;
    const int x1 = static_cast<int>(strip->x) - CameraX, x2 = x1 + strip->width;
    const int y1 = static_cast<int>(strip->y) - CameraY, y2 = y1 + strip->height;
    if (x2 <= 0 || x1 >= 512) continue;  // out of view
    bool& shown = watched->strips[{Stage, static_cast<int>(strip->x)}];
    shown = shown ||
            (ink && part.x < x2 && part.x + part.w > x1 && part.y < y2 && part.y + part.h > y1);
  }
}

void Watch(const inspect::DrawnPart& part) {
  const std::string drawer = Drawer();
  watched->drawers.insert(drawer);
  if (drawer == "LayerData") {
    WatchStrips(part);
    return;
  }
  const std::string sheet = SheetOf(part.handle);
  if (sheet.empty()) return;
  const Cut cut{sheet, part.sx, part.sy, part.w, part.h};
  if (watched->cuts.count(cut) != 0) return;
  watched->cuts[cut] = {drawer, HasInk(part.handle, part.sx, part.sy, part.w, part.h)};
}

// The tour is played once; each check below reads what it watched.
TEST(DrawnArt, TheWholeTourDrawsArtEverywhere) {
  Watched seen;
  watched = &seen;
  inspect::WatchDrawPart(Watch);
  const std::vector<std::string> missed =
      tour::Play([](const std::string&, const plat::Surface&) {});
  inspect::WatchDrawPart(nullptr);
  watched = nullptr;

  for (const std::string& m : missed) ADD_FAILURE() << "the tour never reached " << m;

  // Every rectangle cut from a sprite or font sheet holds an opaque pixel.
  int empty = 0;
  for (const auto& [cut, drawn] : seen.cuts) {
    if (drawn.ink) continue;
    ++empty;
    ADD_FAILURE() << cut.sheet << " (" << cut.sx << ", " << cut.sy << ", " << cut.w << " x "
                  << cut.h << ") drawn by " << drawn.drawer << " has no opaque pixel";
  }
  std::printf("[drawn art] %zu rectangles drawn, %d without art\n", seen.cuts.size(), empty);
  if (std::getenv("QUENDA_LIST_DRAWN") != nullptr)
    for (const auto& [cut, drawn] : seen.cuts)
      std::printf("  %s %d %d %d %d %s\n", cut.sheet.c_str(), cut.sx, cut.sy, cut.w, cut.h,
                  drawn.drawer.c_str());

  // Every actor and screen that should have shown drew something (a set: the
  // order does not matter).
  const char* const kShown[] = {
      "VexoTitleScreenTask",
      "OptionSettingTask",
      "VexoReadyTask",
      "GrompPlayerKorbTask",
      "VexoChaserGhostTask",
      "VexoFruitsTask",
      "VexoPowerBallTask",
      "VexoGhostStraight",
      "VexoGoalDoorTask",
      "KorbStatusDispTask",
      "KorbSpeedometerTask",
      "VexoScrollControlTask",
      "PopStrTask",
      "VexoReviveYellowCircleTask",
      "VexoGameOverScreenTask",
      "GrompPauseMenuTask",
      "LayerData",
  };
  for (const char* name : kShown)
    EXPECT_EQ(seen.drawers.count(name), 1u) << name << " never drew anything";

  // Every hazard strip that came into view had the map's spikes over it.
  EXPECT_FALSE(seen.strips.empty()) << "no hazard strip came into view";
  for (const auto& [key, shown] : seen.strips)
    EXPECT_TRUE(shown) << "stage " << key.first << ": the strip at x " << key.second
                       << " came into view without spikes drawn over it";
}

}  // namespace
