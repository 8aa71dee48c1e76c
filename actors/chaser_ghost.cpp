// A chaser ghost: joining, riding the train, frightened, eaten and leaving,
// its score and its drawing.
#include "actors/chaser_ghost.h"

#include <cmath>
#include <numbers>

#include "actors/actor_state.h"
#include "actors/player.h"
#include "actors/train.h"
#include "platform/platform.h"
#include "shell/effects.h"
#include "shell/exact_math.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"

namespace {

constexpr int kCell = VexoChaserGhostTask::kCell;
constexpr int kBlinkFrames = 8;  // the two cells of a phase alternate this often
constexpr int kJoiningCellX = 336;
constexpr int kTrainCellX = 384;
constexpr int kFrightenedCellX = 432;
constexpr int kLeavingCellX = 240;
constexpr int kLeavingCellY = 0;

constexpr int32_t kLayer = 14;
constexpr int32_t kEatenLayer = 8;  // above the player while it shrinks into it
constexpr int32_t kHitRadius = 12;
constexpr int32_t kHitDropY = 6;  // the circle sits this much lower while the player is below

constexpr int kMissFrame = 60;   // MissCountdown right after a miss
constexpr int kFleeOffX = -128;  // a frightened ghost left of this has fled off the map

constexpr int kPointsPerStep = 200;
constexpr int kPointsPerCar = 5;
constexpr int32_t kPointsLayer = 9;
constexpr double kPointsSpeed = -2.0;

constexpr int kEatenGlideFrames = 8;
constexpr double kEatenShrink = 1.0 / 12;  // the scale is gone on the 12th eaten update
constexpr double kEatenTurn = std::numbers::pi / 10;

constexpr int kLeaveSpread = 128;  // up to this far to either side
constexpr int kLeaveRise = 200;
constexpr double kLeaveSpeed = 4.0;
constexpr int kLeftAboveY = -64;  // a leaving ghost above this is gone

constexpr int kBlinkPeriod = 4;  // joining and leaving ghosts are faint 2 frames of 4
constexpr int kFaintAlpha = 60;

double PlayerCentreX() { return PlayerX + PlayerWidth / 2; }
double PlayerCentreY() { return PlayerY + PlayerHeight / 2; }

// The second cell of a phase lies 48 lower.
int32_t BlinkCellY(int32_t frames) { return kCell * ((frames / kBlinkFrames) % 2); }

}  // namespace

VexoChaserGhostTask::VexoChaserGhostTask(int x, int y, int state) : Character(-1, x, y) {
  graph = CommonSheet;
  hp = 1;
  attack = 1;
  srcY = kCell;
  width = height = kCell;
  spawnX = x;
  spawnY = y;
  cutsSeen = TrainCarsCut;
  hitX = hitY = 0;
  hitW = kHitRadius;
  drawLayer = kLayer;
  if (TrainLength >= 0 && TrainLength < kMaxTrainCars) {
    carIndex = TrainLength;
    TrainLength += 1;
    this->state = state;
    ChaserCount += 1;
    uncounted = false;
    if (state == ChaserJoining) {
      srcX = kJoiningCellX;
      hitShape = ShapeNone;
    } else {
      srcX = kTrainCellX;
      this->x = TrainCarX[carIndex];
      this->y = TrainCarY[carIndex];
      hitShape = ShapeCircle;
    }
  } else {
    // A full train takes no more cars: its tables hold 124 and four more
    // points. The ghost never becomes a car, never counts as a chaser and flies
    // away from where it was made as if cut off at once.
    carIndex = -1;
    this->state = ChaserLeaving;
    uncounted = true;
    hitShape = ShapeNone;
  }
  CharRegist(GroupEnemy);
}

VexoChaserGhostTask::~VexoChaserGhostTask() { Uncount(); }

void VexoChaserGhostTask::Uncount() {
  if (uncounted) return;
  ChaserCount -= 1;
  uncounted = true;
}

void VexoChaserGhostTask::Update() {
  // Every car moves forward by the cars that halvings removed since it last
  // looked, also one that joined in the frame of a halving.
  if (TrainCarsCut != cutsSeen) {
    carIndex -= static_cast<int32_t>(TrainCarsCut - cutsSeen);
    cutsSeen = TrainCarsCut;
    regliding = true;
  }
  const bool inTrain =
      state == ChaserJoining || state == ChaserInTrain || state == ChaserFrightened;
  if (inTrain && carIndex < 0) {
    Uncount();
    frameCounter = 0;
    state = ChaserLeaving;
  }
  switch (state) {
    case ChaserJoining:
      Join();
      break;
    case ChaserInTrain:
      RideTrain();
      break;
    case ChaserFrightened:
      Frighten();
      break;
    case ChaserEaten:
      ShrinkIntoPlayer();
      break;
    case ChaserLeaving:
      Leave();
      break;
    default:
      break;
  }
  x += vx;
  y += vy;
  hitY = PlayerY + PlayerSubHitY > y ? kHitDropY : 0;
  frameCounter += 1;
  if (!dead) EnterDrawList();
}

// The car point is read afresh every update, so the ghost homes in on a
// moving point: after the move it stands at s + (c - s) f / 30.
void VexoChaserGhostTask::Join() {
  const int32_t f = frameCounter;
  const double cx = TrainCarX[carIndex], cy = TrainCarY[carIndex];
  vx = spawnX + (cx - spawnX) * f / kJoinFrames - x;
  vy = spawnY + (cy - spawnY) * f / kJoinFrames - y;
  flip = vx < 0;
  if (f >= kJoinFrames) {
    vx = vy = 0;
    if (!PowerMode) hitShape = ShapeCircle;
    state = ChaserInTrain;
    frameCounter = 0;
  }
}

void VexoChaserGhostTask::RideTrain() {
  const double cx = TrainCarX[carIndex], cy = TrainCarY[carIndex];
  if (MissCountdown > 0 && regliding) {
    // As the train counts 59 .. 1 down, 1/60, 2/60, ... 59/60 of what is left.
    const double share = static_cast<double>(kMissFrame - MissCountdown) / kMissFrame;
    vx = (cx - x) * share;
    vy = (cy - y) * share;
  } else {
    x = cx;
    y = cy;
    vx = vy = 0;
    regliding = false;
  }
  if (PowerMode) {
    hitShape = ShapeNone;
    vx = vy = 0;
    state = ChaserFrightened;
    frameCounter = 0;
    return;
  }
  flip = PlayerCentreX() <= x;
  srcX = kTrainCellX;
  srcY = BlinkCellY(frameCounter);
}

void VexoChaserGhostTask::Frighten() {
  const double px = PlayerCentreX(), py = PlayerCentreY();
  if (GoalProgress == GoalNone && PlayerHp > 0 && exact::Hypot(x - px, y - py) < kEatDistance) {
    Eat();
    return;
  }
  // The ghost the player is pouncing at holds still until the pounce arrives.
  const bool pouncedAt = PlayerState == PhasePounce && !PounceArrived &&
                         PlayerTargetKind == TargetChaser && ChaserTargetIndex == carIndex;
  if (!pouncedAt) {
    x = TrainCarX[carIndex];
    y = TrainCarY[carIndex];
    flip = true;
  }
  // The nearest frightened ghost within range ends up offered to the pounce.
  const double d = exact::Hypot(x - px, y - py);
  if (d <= TargetRange && exact::Hypot(ChaserTargetPoint[0] - px, ChaserTargetPoint[1] - py) > d) {
    ChaserTargetPoint[0] = static_cast<int32_t>(x);
    ChaserTargetPoint[1] = static_cast<int32_t>(y);
    ChaserTargetIndex = carIndex;
  }
  srcX = kFrightenedCellX;
  srcY = BlinkCellY(frameCounter);
  if (x < kFleeOffX) dead = true;
}

void VexoChaserGhostTask::Eat() {
  spawnX = static_cast<int32_t>(x);
  spawnY = static_cast<int32_t>(y);
  drawLayer = kEatenLayer;
  GhostJustEaten = true;
  Uncount();
  PlaySe(SeEatGhost);
  hp = 0;
  frameCounter = 0;
  state = ChaserEaten;
  StageGhostsEaten += 1;
  // Eating does not shorten the train: later ghosts of the same power mode
  // still earn the part for its cars.
  const int32_t points =
      (GhostChain * SpeedLevel * Stage + kPointsPerCar * TrainLength) * kPointsPerStep;
  char16_t text[16];
  FormatWide(text, u"%d", points);
  new PopStrTask(spawnX - CameraX, spawnY - 8, text, kPointsLayer, kPointsSpeed);
  Score += points;
  GhostChain += 1;
}

// Into the player's centre over 8 updates, sticking to it afterwards, while
// shrinking and spinning.
void VexoChaserGhostTask::ShrinkIntoPlayer() {
  const int32_t f = frameCounter;
  const double px = PlayerCentreX(), py = PlayerCentreY();
  if (f > kEatenGlideFrames) {
    x = px;
    y = py;
  } else {
    x = spawnX + (px - spawnX) * f / kEatenGlideFrames;
    y = spawnY + (py - spawnY) * f / kEatenGlideFrames;
  }
  scale -= kEatenShrink;
  angle += kEatenTurn;
  // Twelve steps of 1/12 need not leave exactly 0 in floating point: the
  // scale is gone once less than half a step is left, on the 12th update.
  if (scale < kEatenShrink / 2) {
    scale = 0;
    dead = true;
  }
}

void VexoChaserGhostTask::Leave() {
  if (frameCounter == 0) {
    hitShape = ShapeNone;
    srcX = kLeavingCellX;
    srcY = kLeavingCellY;
    // 200 pixels higher and up to 128 to either side.
    const double dx = RandomInt(2 * kLeaveSpread) - kLeaveSpread;
    const double dy = -kLeaveRise;
    const double length = exact::Hypot(dx, dy);
    vx = kLeaveSpeed * dx / length;
    vy = kLeaveSpeed * dy / length;
    flip = vx < 0;
    return;
  }
  if (y < kLeftAboveY) dead = true;
}

void VexoChaserGhostTask::Draw() {
  if ((state == ChaserJoining || state == ChaserLeaving) && frameCounter % kBlinkPeriod < 2)
    SetBlend(BlendAlpha, kFaintAlpha);
  DrawPartRotated(static_cast<int>(std::trunc(x)) - CameraX,
                  static_cast<int>(std::trunc(y)) - CameraY, srcX, srcY, kCell, kCell, scale, angle,
                  graph, true, flip, false);
  SetBlend(BlendNone, 0);
}
