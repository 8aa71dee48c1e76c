#include "screens/scroll_sign.h"

#include "actors/actor_state.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "platform/platform.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"

namespace {

constexpr int32_t kSignLayer = 18;  // behind the actors
constexpr int kSignW = 64, kSignH = 32;
constexpr int kSignY = 48;

// A map wider than this many tiles ends its scroll 40 tiles early.
constexpr int32_t kLongMapTiles = 100;
constexpr int32_t kUnreachedTiles = 40;
constexpr int kTilePixels = 16;
constexpr int kViewWidth = kLogicalWidth;

constexpr int kLeftSignX = 32;
constexpr int kRightEdge = 480;
// Source rectangles in the common sheet: two pictures of each sign, one above
// the other, alternating every 8 frames.
constexpr int kLeftSignSrcX = 384;
constexpr int kRightSignSrcX = 448;
constexpr int kFirstPictureSrcY = 448;
constexpr int kSecondPictureSrcY = 480;
constexpr int kAnimationPeriod = 16;

}  // namespace

VexoScrollControlTask::VexoScrollControlTask() : Character(-1, 0, 0) {
  idleFrames = kIdleStart;
  showTimer = 0;
  lastCameraX = 0;
  lastPowerMode = PowerMode;
  graph = CommonSheet;
  width = kSignW;
  height = kSignH;
  y = kSignY;
  drawLayer = kSignLayer;
  CharRegist(GroupGeneral);
}

void VexoScrollControlTask::Update() {
  // The timer follows the count of the previous update.
  if (idleFrames >= kIdleToShow) {
    showTimer = kShowUpdates;
  } else {
    showTimer -= 1;
  }

  const int32_t widthTiles = LiveMap().widthTiles;
  if (widthTiles > kLongMapTiles) MapPixelWidth = (widthTiles - kUnreachedTiles) * kTilePixels;
  const int limit = MapPixelWidth;

  const int c = CameraX;
  if (PowerMode) {
    // The train flees left: progress is the view moving left.
    idleFrames = (c < lastCameraX || c <= 0) ? 0 : idleFrames + 1;
    // The power mode has just begun: the left-hand sign shows at once.
    if (!lastPowerMode) idleFrames = kIdleToShow;
  } else {
    idleFrames = (c > lastCameraX || c >= limit - kViewWidth) ? 0 : idleFrames + 1;
  }

  ++frameCounter;
  lastCameraX = c;
  lastPowerMode = PowerMode;
  EnterDrawList();
}

void VexoScrollControlTask::Draw() {
  if (FreezeFlag || showTimer < 1 || GoalProgress != GoalNone) return;
  const int x = PowerMode ? kLeftSignX : kRightEdge - width;
  const int sx = PowerMode ? kLeftSignSrcX : kRightSignSrcX;
  const int sy = frameCounter % kAnimationPeriod < kAnimationPeriod / 2 ? kFirstPictureSrcY
                                                                        : kSecondPictureSrcY;
  DrawPart(x, static_cast<int>(y), sx, sy, kSignW, kSignH, graph, true, false, false);
}
