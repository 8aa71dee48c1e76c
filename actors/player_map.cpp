// The player's vertical motion and its contact with the map: the jump button,
// the jump with its hold phase and buffer, gravity, the box against the
// collision layer and the solid rectangles, ledges, being pushed by the map,
// the squeezed state, and the horizontal limits of the view.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/player.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "map/solid_rects.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include "shell/sound.h"

namespace {

constexpr double kGravity = 0.3;
constexpr double kFallLimit = 8.0;
constexpr int kBufferFrames = 12;      // a press this many frames before touch-down still jumps
constexpr int kStopAfterRelease = 10;  // a touch-down this long after a release stops the player
constexpr double kPushLimitX = 14.0;   // the map moving the box further than this pushes it
constexpr double kPushLimitY = 10.0;
constexpr int kSqueezeStep = 16;
constexpr int kViewMargin = 16;  // the sprite may stand out this far beyond the view
constexpr int kViewWidth = 512;
constexpr int kAirCellY = 48;  // sheet row of the air cell

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// The collision layer at a map point: a tile, a solid rectangle (-index) when
// withRects, or 0 for nothing. The layer takes screen points: the map point
// minus the map scroll.
int MapPointTile(int mapX, int mapY, bool withRects) {
  const MapInfo& map = LiveMap();
  if (map.layers == nullptr) return 0;
  return map.layers[0].GetTile(mapX - map.scrollX, mapY - map.scrollY, withRects);
}

// The collision layer at a screen point relative to the view, without solid
// rectangles (the squeezed state's probe).
int ViewPointTile(int sx, int sy) {
  const MapInfo& map = LiveMap();
  if (map.layers == nullptr) return 0;
  return map.layers[0].GetTile(sx, sy, false);
}

bool JumpBit(int32_t buttons) {
  return (buttons & JumpButtonMask) != 0 || (UpJumps && (buttons & ButtonUp) != 0);
}

}  // namespace

void GrompPlayerKorbTask::ReadJumpButton() {
  jumpHeld = JumpBit(*buttonsNow);
  jumpHeldPrev = JumpBit(*buttonsPrev);
}

// Standing: no gravity. In the hold phase of a jump the launch speed holds
// while the button does, up to the hold limit; then gravity pulls.
void GrompPlayerKorbTask::ApplyGravityAndHold() {
  if (holdEnded) {
    if (!onGround && vy < kFallLimit) vy = std::min(vy + kGravity, kFallLimit);
  } else if (jumpHeld && holdFrames < holdLimit) {
    holdFrames += 1;
  } else {
    holdEnded = true;
  }
}

void GrompPlayerKorbTask::StartJump() {
  const bool pressed = jumpHeld && !jumpHeldPrev;
  if (!bufferedJump && !(pressed && (onGround || airJumpFrames > 0))) return;
  airJumpFrames = 0;
  holdEnded = false;
  onGround = false;
  bufferedJump = false;
  holdFrames = 0;
  puffCounter = 0;
  PlaySe(SeJump);
  // Faster gears jump higher, up to gear 4.
  const int g = std::min(std::abs(gear), 4);
  holdLimit = 11 + g;
  vy = -3.0 - 0.4 * speedTable[g];
}

void GrompPlayerKorbTask::MoveThroughMap() {
  const double boxX = x + subHitX;
  const double boxY = y + subHitY;
  double movedX = boxX;
  double movedY = boxY;
  mapHits = CollideBoxWithMap(boxX, boxY, subHitW, subHitH, vx, vy, &movedX, &movedY);

  double expectedDy;
  if (vy > 0 && (mapHits & MapHitFloor) != 0) {
    onGround = true;
    holdFrames = 0;
    vy = 0;
    // Landing some time after letting go of the direction of motion stops the player.
    if ((!rightHeld && rightReleasedFrames >= kStopAfterRelease && speed > 0) ||
        (!leftHeld && leftReleasedFrames >= kStopAfterRelease && speed < 0)) {
      speed = 0;
      gear = GearFromSpeed(0);
    }
    if (jumpHeldFrames <= kBufferFrames && jumpHeld) bufferedJump = true;
    expectedDy = 0;
  } else {
    expectedDy = vy;
    if (onGround && WalkedOffLedge(movedX)) {
      holdEnded = true;
      onGround = false;
    }
  }

  const double dx = movedX - boxX;
  const double dy = movedY - boxY;
  if (std::fabs(dx - vx) > kPushLimitX || std::fabs(dy - expectedDy) > kPushLimitY) {
    PushOrSqueeze(boxX, boxY, expectedDy);
  } else {
    // The velocities become the motion actually made: against a wall vx is 0
    // while the speed keeps the gear's value.
    vx = dx;
    vy = dy;
    x += dx;
    y += dy;
  }

  // Power mode: a jump press in the next frame is taken in the air unless the
  // player is rising fast or is well above the map.
  if (PowerMode && y > -4 && vy > -1) airJumpFrames = 2;
}

// Whether all three points one pixel below the box (at its unmoved height,
// under the moved box's left edge, middle and right edge) are free.
bool GrompPlayerKorbTask::WalkedOffLedge(double boxX) const {
  const int row = Trunc(y + subHitY + subHitH + 1);
  const int columns[3] = {Trunc(boxX + subHitW / 2), Trunc(boxX + subHitW), Trunc(boxX)};
  for (int column : columns)
    if (MapPointTile(column, row, true) != 0) return false;
  return true;
}

// The map moved the box much further than the player moved: a platform under
// the requested position takes the player onto its top, else it is squeezed.
void GrompPlayerKorbTask::PushOrSqueeze(double boxX, double boxY, double expectedDy) {
  const int row = Trunc(boxY + subHitH + expectedDy + 1);
  int under = MapPointTile(Trunc(boxX + vx), row, true);
  if (under >= 0) under = MapPointTile(Trunc(boxX + subHitW + vx), row, true);
  vx = 0;
  vy = 0;
  if (under < 0) {
    y = SolidRects[-under].top - height;
    return;
  }
  mapHits = 0;
  holdFrames = 0;
  runFrames = 0;
  holdEnded = false;
  onGround = false;
  leftReleasedFrames = 0;
  rightReleasedFrames = 0;
  bufferedJump = false;
  invincibleFrames = 2;
  frameCounter = 0;
  state = PhaseSqueezed;
}

// Moves 16 pixels per frame, up (or down when the column is solid up to the
// top of the view), until the middle of the sprite's bottom edge is free.
void GrompPlayerKorbTask::UpdateSqueezed() {
  const int px = Trunc(x) + width / 2 - CameraX;
  if (frameCounter == 1) {
    srcX = 0;
    srcY = kAirCellY;
    bool solid = false;
    for (int k = 0;; ++k) {
      const double py = y + height - CameraY - kSqueezeStep * k;
      if (py <= 0) break;
      mapHits = ViewPointTile(px, Trunc(py));
      solid = mapHits != 0;
      if (!solid) break;
    }
    vy = solid ? kSqueezeStep : -kSqueezeStep;
  }
  y += vy;
  mapHits = ViewPointTile(px, Trunc(y) + height - CameraY);
  // Pushed down with solid ground all the way, the player would pass the
  // map's last row, find the repeated bottom row under it for another 1200
  // pixels and then fall for ever: it stops on the map's bottom edge instead.
  const int mapBottom = LiveMap().heightTiles * kTileSize;
  if (vy > 0 && y + height > mapBottom) {
    y = mapBottom - height;
    mapHits = 0;
  }
  if (mapHits == 0) {
    vx = 0;
    vy = 0;
    frameCounter = 0;
    state = PhaseRun;
  }
}

void GrompPlayerKorbTask::KeepInView() {
  if (x - CameraX < -kViewMargin)
    x = CameraX - kViewMargin;
  else if (x + width - CameraX > kViewWidth + kViewMargin)
    x = CameraX + kViewWidth + kViewMargin - width;
}
