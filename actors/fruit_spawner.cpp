#include "actors/fruit_spawner.h"

#include <cmath>

#include "actors/actor_state.h"
#include "actors/fruits.h"
#include "map/map_info.h"
#include "shell/shell_state.h"

namespace {

constexpr int kCoolDown = 120;
constexpr double kRising = -0.2;  // a player moving up faster than this passes through
// The tiles of map layer 1 that count as touching a trigger.
constexpr int kTriggerTiles[] = {1, 31, 47};

}  // namespace

VexoCactusFruitsSetTask::VexoCactusFruitsSetTask(int x0, int y0, int rx, int ry, int fruit,
                                                 int layout, int count, int bend)
    : Character(-1, x0, y0),
      rowX(rx),
      rowY(ry),
      rowFruit(fruit),
      rowLayout(layout),
      rowCount(count),
      rowBend(bend) {
  frameCounter = kCoolDown;
  hitShape = ShapeBox;
  hitX = -1;
  hitY = -6;
  hitW = 21;
  hitH = 22;
  drawLayer = 0;
  CharRegist(GroupItem);
}

// The player facing left with its sprite's left edge just right of the
// trigger, below it, over a trigger tile of map layer 1.
bool VexoCactusFruitsSetTask::LayerTouch() const {
  if (!(PlayerY > y && PlayerFlip && x < PlayerX && x + 23 >= PlayerX + 14)) return false;
  const MapInfo& map = LiveMap();
  // A map with only its collision layer has no layer 1 to look at: only the
  // trigger's own box counts there.
  if (map.layers == nullptr || map.layerCount < 2) return false;
  const int tile = map.layers[1].GetTile(static_cast<int>(std::trunc(PlayerX)) - CameraX,
                                         static_cast<int>(std::trunc(PlayerY)), false);
  for (int t : kTriggerTiles)
    if (tile == t) return true;
  return false;
}

void VexoCactusFruitsSetTask::Update() {
  const bool touched = hits[0].type == HitTaken || LayerTouch();
  if (frameCounter > kCoolDown && PlayerVy > kRising && !PowerMode && PlayerHp > 0 && touched) {
    if (spawned == 0) {
      new VexoFruitsTask(rowX, rowY, rowFruit, rowLayout, rowCount, &refillFlag, rowBend);
    } else {
      refillFlag = 1;
    }
    spawned += 1;
    frameCounter = 0;
  }
  hits[0].type = HitNone;
  frameCounter += 1;
  EnterDrawList();
}
