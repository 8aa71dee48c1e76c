#include "actors/camera.h"

#include <algorithm>

#include "actors/actor_state.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "shell/shell_state.h"

CameraTask::CameraTask() : Character(-1, 0, 0) {
  drawLayer = 0;
  CharRegist(GroupLast);
}

void CameraTask::Update() {
  maxStepX = kMaxStep;
  maxStepY = kMaxStep;
  aimOffsetY = kAimOffsetY;
  // The player's horizontal centre, and 16 pixels below its top edge (8 above
  // the centre of its 48-pixel sprite); positions are cut toward zero.
  targetX = static_cast<int32_t>(PlayerX) + PlayerWidth / 2;
  targetY = static_cast<int32_t>(PlayerY) + 32 + aimOffsetY;
  MapInfo& map = LiveMap();
  stepX = std::clamp(targetX - map.scrollX - kViewCentreX, -maxStepX, maxStepX);
  stepY = std::clamp(targetY - map.scrollY - kViewCentreY, -maxStepY, maxStepY);
  // The map keeps the scroll inside the map and applies its scroll locks.
  SetMapScroll(map.scrollX + stepX, map.scrollY + stepY);
  CameraX = map.scrollX;
  CameraY = map.scrollY;
}

void CreateCameraTask() { new CameraTask(); }
