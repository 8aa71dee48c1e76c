// The player's pounce: choosing a target among the points that ghosts, rows
// and balls offer, the straight dash to it without gravity or map contact,
// the hovering after it (from which a press pounces again), the chain after
// an eaten ghost, the aim beam, and the range within which targets are offered.
#include <algorithm>
#include <cmath>

#include "actors/actor_state.h"
#include "actors/player.h"
#include "platform/platform.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include "shell/sound.h"

namespace {

constexpr double kMinPounceSpeed = 8.0;
constexpr int kHoverFrames = 16;    // hovering after the arrival
constexpr int kAirJumpFrames = 20;  // a jump may follow a pounce into nothing this long
constexpr int kPounceCellY = 48;
constexpr int kNoPoint = -200;
// The window in which an offered point counts: the view and 16 pixels around.
constexpr int kWindowMargin = 16;
constexpr double kTurnSpeed = 1.0;  // a pounce faster than this backwards turns the player round

bool InWindow(const int32_t point[2]) {
  return CameraX - kWindowMargin < point[0] && point[0] < CameraX + kLogicalWidth + kWindowMargin &&
         CameraY - kWindowMargin < point[1] && point[1] < CameraY + kLogicalHeight + kWindowMargin;
}

}  // namespace

int TargetRangeFor(int speedLevel) { return std::min(4 * speedLevel + 72, 128); }

void GrompPlayerKorbTask::FindTarget() {
  targetX = targetY = kNoPoint;
  targetKind = TargetNone;
  // A ghost beats a fruit and a fruit a ball, whatever their distances.
  const struct {
    int32_t* point;
    int32_t kind;
  } offers[] = {{ChaserTargetPoint, TargetChaser},
                {FruitTargetPoint, TargetFruit},
                {PowerBallTargetPoint, TargetPowerBall}};
  for (const auto& offer : offers) {
    if (!InWindow(offer.point)) continue;
    targetX = offer.point[0];
    targetY = offer.point[1];
    targetKind = offer.kind;
    break;
  }
  if (targetKind >= 0) showBeam = true;
  for (const auto& offer : offers) offer.point[0] = offer.point[1] = kNoPoint;
}

bool GrompPlayerKorbTask::ActionPressed() const {
  return (*buttonsNow & ActionButtonMask) != 0 && (*buttonsPrev & ActionButtonMask) == 0;
}

void GrompPlayerKorbTask::StartPounce() {
  if (hp > 0 && GhostJustEaten) {
    // The chain after an eaten ghost: an arrival at once, where the player is.
    pounceFrames = 1;
    frameCounter = 1;
  } else {
    FindTarget();
    if (targetKind < 0 || bufferedJump || !ActionPressed()) return;
    frameCounter = 0;
    speed = 0;
  }
  state = PhasePounce;
  vx = vy = 0;
  holdFrames = runFrames = 0;
  bufferedJump = false;
  leftReleasedFrames = rightReleasedFrames = 0;
  holdEnded = onGround = false;
  mapHits = 0;
}

void GrompPlayerKorbTask::UpdatePounce() {
  const int f = frameCounter;
  if (f == 0) AimPounce();

  // The flight, and the arrival on the target.
  if (f == pounceFrames) {
    vx = vy = 0;
    if (GhostJustEaten) {
      GhostJustEaten = false;  // the ghost came to the player: it stays where it is
    } else {
      x = targetX - width / 2;
      y = targetY - height / 2;
    }
  } else {
    x += vx;
    y += vy;
  }

  if (f >= pounceFrames) {
    PounceArrived = true;
    FindTarget();
    if (ActionPressed()) {
      if (targetKind >= 0) {
        frameCounter = -1;  // the next update is the first of a new pounce
      } else {
        airJumpFrames = kAirJumpFrames;
        frameCounter = 0;
        state = PhaseRun;
      }
    } else if (pounceKind >= 0 && f >= pounceFrames + kHoverFrames) {
      frameCounter = 0;
      state = PhaseRun;
    }
  }

  if (jumpHeld && !jumpHeldPrev) {
    bufferedJump = true;
    frameCounter = 0;
    state = PhaseRun;
  }

  if (frameCounter >= 0) {
    const int cell = (frameCounter / 2) % 4;
    srcX = kPlayerCell * (cell == 3 ? 1 : cell);
    srcY = kPounceCellY;
  }
}

void GrompPlayerKorbTask::AimPounce() {
  pounceKind = targetKind;
  const double v = std::max(kMinPounceSpeed, speedTable[speedLevel]);
  const double cx = x + width / 2, cy = y + height / 2;
  const double dx = targetX - cx, dy = targetY - cy;
  const double distance = std::sqrt(dx * dx + dy * dy);
  if (dx == 0 && dy == 0) {
    vx = 0;
    vy = v;
  } else {
    vx = dx / distance * v;
    vy = dy / distance * v;
  }
  pounceFrames = static_cast<int32_t>(distance / v);
  // A pounce ahead shifts up a gear; one backwards turns the player round at gear 1.
  if (flip && vx > kTurnSpeed) {
    flip = false;
    gear = 1;
    speed = speedTable[1];
  } else if (!flip && vx < -kTurnSpeed) {
    flip = true;
    gear = -1;
    speed = -speedTable[1];
  } else if (flip) {
    gear = std::max(gear - 1, -speedLevel);
    speed = -speedTable[-gear];
  } else {
    gear = std::min(gear + 1, speedLevel);
    speed = speedTable[gear];
  }
  PlaySe(SePounce);
}

void GrompPlayerKorbTask::DrawBeam() const {
  if (!showBeam || targetX <= -32 || targetY <= -32) return;
  SetBlend(BlendAdd, 80);
  const double cx = x + width / 2, cy = y + height / 2;
  const int fromX = static_cast<int>(std::trunc(x)) - CameraX + width / 2;
  const int fromY = static_cast<int>(std::trunc(y)) - CameraY + height / 2;
  // Eight segments from thick to thin: a wedge narrowing towards the target.
  for (int k = 8; k >= 1; --k) {
    const int toX = static_cast<int>(std::trunc(cx + (targetX - cx) * k / 10)) - CameraX;
    const int toY = static_cast<int>(std::trunc(cy + (targetY - cy) * k / 10)) - CameraY;
    DrawSegment(fromX, fromY, toX, toY, beamColour, 17 - 2 * k);
  }
  SetBlend(BlendNone, 0);
}
