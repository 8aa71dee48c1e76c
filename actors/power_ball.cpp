/*
 * Balls the player takes by touch. Each update reads hit record 0: a take while the player has hp
 * adds a life and pops "1UP", or switches on PowerMode, and either way ends the ball. The hit is
 * then cleared, so a touch while the player is down is dropped. A living ball offers its position
 * to the pounce as PowerBallTargetPoint, and its picture blinks between two cells.
 */
#include "actors/power_ball.h"

#include <cmath>

#include "actors/actor_state.h"
#include "platform/platform.h"
#include "shell/effects.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"

namespace {

constexpr int kDrawLayer = 15;
constexpr int kPointsLayer = 9;
constexpr double kTextSpeed = -2.0;

struct BallLook {
  int radius;
  int w, h;
  int srcX, srcY;
  int altSrcX, altSrcY;  // the second picture of the blink
};
// Fields in order: radius, w, h, the first cell's source, then the blink cell's source.
constexpr BallLook kPowerBall = {14, 64, 32, 288, 448, 288, 480};
constexpr BallLook kOneUpBall = {10, 24, 24, 240, 488, 264, 488};

const BallLook& LookOf(bool oneUp) { return oneUp ? kOneUpBall : kPowerBall; }

double DistanceFromPlayer(double px, double py) {
  const double cx = PlayerX + PlayerWidth / 2, cy = PlayerY + PlayerHeight / 2;
  return std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
}

}  // namespace

VexoPowerBallTask::VexoPowerBallTask(int x0, int y0, bool oneUp) : Character(-1, x0, y0) {
  const BallLook& look = LookOf(oneUp);
  graph = CommonSheet;
  isOneUp = oneUp ? 1 : 0;
  hitShape = ShapeCircle;
  hitX = hitY = 0;
  // For a circle shape, hitW carries the radius: 14 for the power ball, 10 for the 1UP ball.
  hitW = look.radius;
  srcX = look.srcX;
  srcY = look.srcY;
  width = look.w;
  height = look.h;
  drawLayer = kDrawLayer;
  CharRegist(GroupItem);
}

void VexoPowerBallTask::Update() {
  if (hits[0].type == HitTaken && PlayerHp > 0) {
    if (isOneUp) {
      Lives += 1;
      PlaySe(SeOneUp);
      char16_t text[8];
      FormatWide(text, u"1UP");
      new PopStrTask(static_cast<int>(std::trunc(x)) - CameraX, static_cast<int>(std::trunc(y)) - 8,
                     text, kPointsLayer, kTextSpeed);
    } else {
      PlaySe(SePowerUp);
      PowerMode = true;
    }
    dead = true;
  }
  // A touch during a miss is forgotten: it must come again after the revive.
  hits[0].type = HitNone;

  if (!dead) {
    const double d = DistanceFromPlayer(x, y);
    // Several balls may offer in one frame, and the nearest within range wins. The point starts
    // far away, at -200, after the pounce reads it and resets it.
    if (d <= TargetRange &&
        d < DistanceFromPlayer(PowerBallTargetPoint[0], PowerBallTargetPoint[1])) {
      PowerBallTargetPoint[0] = static_cast<int32_t>(std::trunc(x));
      PowerBallTargetPoint[1] = static_cast<int32_t>(std::trunc(y));
    }
  }

  const BallLook& look = LookOf(isOneUp != 0);
  // The cell is chosen by frameCounter % 8: counts 0 to 3 show the first cell and 4 to 7 the
  // second, so each cell shows four frames.
  const bool first = frameCounter % 8 < 4;
  srcX = first ? look.srcX : look.altSrcX;
  srcY = first ? look.srcY : look.altSrcY;
  frameCounter += 1;
  // A taken ball still changes cells and counts this frame, but it is no longer drawn.
  if (!dead) EnterDrawList();
}

void VexoPowerBallTask::Draw() {
  DrawPartRotated(static_cast<int>(std::trunc(x)) - CameraX,
                  static_cast<int>(std::trunc(y)) - CameraY, srcX, srcY, width, height, 1.0, 0.0,
                  graph, true, false, false);
}
