// The player hurt, and the player at the goal: a ghost or hazard contact
// costs a life unless the player is invincible; the world freezes while the
// player spins and shrinks, then either six circles fly out and the player
// reappears where it was hit, or the game is over. After the goal door has
// been touched in power mode the player scores the goal bonus, glides into
// the door, blinks and vanishes.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "actors/actor_state.h"
#include "actors/player.h"
#include "actors/revive_circle.h"
#include "platform/platform.h"
#include "screens/game_over.h"
#include "shell/effects.h"
#include "shell/shell_state.h"
#include "shell/sound.h"

namespace {

constexpr int kVisibleLayer = 11;
constexpr int kMissCountdown = 60;  // the train halves itself when it sees this
constexpr int kSpinFrom = 40;
constexpr int kShrinkFrom = 60;
constexpr int kMissEnd = 120;   // the world runs again, or the game is over
constexpr int kReappear = 180;  // the player is back
constexpr int kReviveInvincible = 120;
constexpr int kReviveCircles = 6;
constexpr int kGoalBonus = 10000;  // times the stage
constexpr int kGoalGlideFrom = 3;
constexpr int kGoalGlideFrames = 20;
constexpr int kGoalBlinkFrom = 24;
constexpr int kGoalInside = 53;

}  // namespace

void GrompPlayerKorbTask::CheckDamage() {
  if (state == PhaseGoal || hp <= 0 || invincibleFrames > 0) return;
  // One miss, however many contacts the frame brought.
  const bool hurt = std::any_of(std::begin(hits), std::end(hits), [](const HitRecord& r) {
    return r.type == HitEnemy || r.type == HitHazard;
  });
  if (!hurt) return;
  hp -= 2;
  MissCountdown = kMissCountdown;
  frameCounter = 0;
  state = PhaseMiss;
  Lives -= 1;
  MissPending = true;
  Misses += 1;
}

void GrompPlayerKorbTask::UpdateMiss() {
  if (drawLayer == kVisibleLayer) {
    // The update in which the miss began: everything stops, and the world
    // freezes for every task after the player.
    hp = 0;
    speed = 0;
    gear = 0;
    vx = vy = 0;
    mapHits = holdFrames = runFrames = 0;
    holdEnded = onGround = false;
    leftReleasedFrames = rightReleasedFrames = 0;
    bufferedJump = false;
    airJumpFrames = 0;
    srcX = 0;
    missAngle = 0;
    missScale = 1.0;
    PlaySe(SeMiss3);
    frameCounter = 0;
    FreezeFlag = true;
  } else if (frameCounter >= kReappear) {
    hp = 1;
    drawLayer = kVisibleLayer;
    invincibleFrames = kReviveInvincible;
    frameCounter = 0;
    state = PhaseRun;
  }
}

void GrompPlayerKorbTask::FrozenUpdate() {
  if (state != PhaseMiss || TimeLeft <= 0 || Paused) {
    Character::FrozenUpdate();
    return;
  }
  const int f = frameCounter;
  if (f >= kSpinFrom) {
    missAngle += flip ? std::numbers::pi / 8 : -std::numbers::pi / 8;
    if (f == kSpinFrom) PlaySe(SeMiss2);
  }
  if (f >= kShrinkFrom) missScale = std::max(missScale - 1.0 / 60.0, 0.0);
  if (f == kMissEnd) {
    speedLevel = std::max(2, 3 * speedLevel / 4);
    if (Lives < 0) {
      CreateGameOverScreen();
    } else {
      const int hx = static_cast<int>(std::trunc(x)) + 24;
      const int hy = static_cast<int>(std::trunc(y)) + 21;
      for (int i = 0; i < kReviveCircles; ++i) new VexoReviveYellowCircleTask(hx, hy, i);
      drawLayer = 0;
      FreezeFlag = false;
      MissPending = false;
    }
    PlaySe(SeMiss1);
  }
  frameCounter += 1;
  EnterDrawList();
}

void GrompPlayerKorbTask::EnterGoal() {
  if (!PowerMode || state != PhaseRun || GoalProgress != GoalTouched) return;
  const int32_t bonus = Stage * kGoalBonus;
  Score += bonus;
  char16_t text[16];
  FormatWide(text, u"%d", bonus);
  new PopStrTask(static_cast<int>(std::trunc(x)) + width / 2 - CameraX,
                 static_cast<int>(std::trunc(y)) - 8 + height / 2, text, 9, -2.0);
  mapHits = holdFrames = runFrames = 0;
  holdEnded = onGround = false;
  leftReleasedFrames = rightReleasedFrames = 0;
  bufferedJump = false;
  vx = vy = 0;
  speed = 0;
  gear = 0;
  frameCounter = 0;
  state = PhaseGoal;
}

void GrompPlayerKorbTask::UpdateGoal() {
  const int f = frameCounter;
  if (f == kGoalGlideFrom) {
    vx = (GoalPoint[0] - (x + width / 2)) / kGoalGlideFrames;
    vy = (GoalPoint[1] - (y + height / 2)) / kGoalGlideFrames;
    srcX = 0;
    srcY = kPlayerCell;
  } else if (f == kGoalGlideFrom + kGoalGlideFrames) {
    x = GoalPoint[0] - width / 2;
    y = GoalPoint[1] - height / 2;
    vx = vy = 0;
  }
  if (f >= kGoalBlinkFrom && f < kGoalInside) drawLayer = f % 4 < 2 ? kVisibleLayer : 0;
  if (f == kGoalInside) {
    GoalProgress = GoalInside;
    drawLayer = 0;
  }
  x += vx;
  y += vy;
}
