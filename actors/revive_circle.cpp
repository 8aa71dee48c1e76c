/*
 * A circle flies out from the spot of a miss, is pulled back by a constant deceleration and rests
 * there until the player has hp again. Circle i launches at angle i·60° + 90°: i = 0 gives vx 3,
 * vy 0; i = 1 gives vx 1.5 and vy about 2.6, downward.
 */
#include "actors/revive_circle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "actors/actor_state.h"
#include "platform/platform.h"
#include "shell/exact_math.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"

namespace {

constexpr double kLaunchSpeed = 3.0;
// 4% of the launch velocity is taken off each frame, so the velocity reaches zero after 25 frames
// and then reverses.
constexpr double kDecel = 0.04;  // of the launch velocity, per frame
constexpr double kGrowth = 0.015;
constexpr int kSize = 32;

}  // namespace

VexoReviveYellowCircleTask::VexoReviveYellowCircleTask(int hx, int hy, int i)
    : Character(-1, hx, hy), homeX(hx), homeY(hy) {
  graph = CommonSheet;
  srcX = 352;
  srcY = 480;
  width = height = kSize;
  const double a = i * std::numbers::pi / 3 + std::numbers::pi / 2;
  vx = kLaunchSpeed * exact::Sin(a);
  vy = -kLaunchSpeed * exact::Cos(a);
  decelX = kDecel * vx;
  decelY = kDecel * vy;
  launchVx = vx;
  launchVy = vy;
  state = ReviveFlying;
  drawLayer = 11;
  CharRegist(GroupGeneral);
}

void VexoReviveYellowCircleTask::Update() {
  // It grows from 0.1 by 0.015 a frame, reaching full size after 60 frames.
  scale = std::min(scale + kGrowth, 1.0);
  if (state == ReviveFlying) {
    x += vx;
    y += vy;
    // The circle is back once x passes home on the side opposite its launch. None of the six
    // launches with vx of 0, so each one meets this test. The frame > 10 guard keeps the test from
    // firing at the start.
    const bool back = (launchVx < 0 && x > homeX) || (launchVx > 0 && x < homeX);
    if (frameCounter > 10 && back) {
      vx = vy = 0;
      x = homeX;
      y = homeY;
      state = ReviveHome;
    } else {
      vx -= decelX;
      vy -= decelY;
    }
  } else if (PlayerHp > 0) {
    dead = true;
  }
  frameCounter += 1;
  if (!dead) EnterDrawList();
}

void VexoReviveYellowCircleTask::Draw() {
  DrawPartRotated(static_cast<int>(std::trunc(x)) - CameraX,
                  static_cast<int>(std::trunc(y)) - CameraY, srcX, srcY, width, height, scale, 0.0,
                  graph, true, false, false);
}
