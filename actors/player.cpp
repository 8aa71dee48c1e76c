// The player: construction, the order of one frame's steps, the gears and
// speed rules, the sprite cells, the published values and the drawing.
#include "actors/player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/actor_state.h"
#include "map/map_info.h"
#include "platform/platform.h"
#include "screens/speedometer.h"
#include "screens/status_display.h"
#include "shell/input.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"

namespace {

constexpr int kTopGear = 20;
constexpr int kCell = kPlayerCell;
constexpr int kLitRowOffset = 96;  // the lit copy of a cell lies this much lower
constexpr int kOverlayRow = 192;   // power-mode overlay cells
constexpr int kDrawLayer = 11;
constexpr int kReleaseHold = 20;  // decay starts this many frames after a release
constexpr double kCrawlStep = 0.3;
constexpr double kBrakeStep = 0.4;
constexpr double kDecayStep = 0.2;
constexpr double kStillSpeed = 0.001;  // below this the player is at rest
constexpr double kFacingSpeed = 0.2;   // above this the player faces its motion

double TableSpeed(const double table[kGearCount], int gear) {
  return gear < 0 ? -table[-gear] : table[gear];
}

}  // namespace

void BuildSpeedTable(double table[kGearCount]) {
  table[0] = 0.0;
  double a = 0.0;
  for (int i = 1; i < kGearCount; ++i) {
    a += 1.5 - 0.3 * (i - 1);
    const double step = i <= 16 ? 0.4 : 0.2;
    const double least = table[i - 1] + step;
    table[i] = least > a ? least : a;
  }
}

GrompPlayerKorbTask::GrompPlayerKorbTask() : Character(0, 0, 0) {
  graph = CommonSheet;
  hp = PlayerHp;
  srcX = srcY = 0;
  width = height = kCell;
  int startX = 0, startY = 0;
  PlayerStartPosition(&startX, &startY);
  x = startX;
  y = startY;
  holdEnded = false;
  onGround = true;
  speedLevel = SpeedLevel;
  targetX = targetY = -200;
  targetKind = pounceKind = TargetNone;
  beamColour = MakeColour(255, 255, 255);
  missScale = 1.0;
  puffCounter = 100;
  buttonsNow = &Buttons;
  buttonsPrev = &PrevButtons;
  BuildSpeedTable(speedTable);
  hitShape = ShapeBox;
  hitX = 14, hitY = 10, hitW = 20, hitH = 28;
  subHitX = 10, subHitY = 8, subHitW = 28, subHitH = 40;
  drawLayer = kDrawLayer;
  CharRegist(GroupPlayer);
}

Character* CreatePlayerTask() { return new GrompPlayerKorbTask(); }

int GrompPlayerKorbTask::GearFromSpeed(double s) const {
  const double magnitude = std::fabs(s);
  int g = kTopGear;
  for (int i = 1; i < kGearCount; ++i) {
    if (speedTable[i] > magnitude) {
      g = i - 1;
      break;
    }
  }
  return s < 0 ? -g : g;
}

void GrompPlayerKorbTask::Update() {
  PounceArrived = false;
  if (state != PhasePounce && state != PhaseGoal) vx = 0;
  if (state == PhaseStart) {
    // At a next stage the teardown deleted the speed gauge and the status
    // display: they are made again here (a new game's scene build has made
    // them already).
    EnsureSpeedometer();
    EnsureStatusDisplay();
    state = PhaseRun;
  }
  ReadJumpButton();
  // Power mode keeps the player invincible; one frame is taken off at the end of each update.
  if (PowerMode && state != PhaseGoal) invincibleFrames = std::max(invincibleFrames, 2);
  CheckDamage();
  showBeam = false;
  if (state == PhaseRun) {
    drawLayer = kDrawLayer;
    StartPounce();
  }

  switch (state) {
    case PhaseRun:
      UpdateRun();
      break;
    case PhasePounce:
      UpdatePounce();
      break;
    case PhaseSqueezed:
      UpdateSqueezed();
      break;
    case PhaseGoal:
      UpdateGoal();
      break;
    case PhaseMiss:
      UpdateMiss();
      break;
    default:
      break;
  }

  KeepInView();
  if (state != PhasePounce) ChooseSpriteCell();
  if (PowerMode) ChooseOverlayCell();
  TargetRange = TargetRangeFor(speedLevel);

  invincibleFrames -= 1;
  jumpHeldFrames = jumpHeld ? jumpHeldFrames + 1 : 0;
  airJumpFrames -= 1;
  for (HitRecord& record : hits) record.type = HitNone;
  Publish();
  frameCounter += 1;
  EnterDrawList();
}

void GrompPlayerKorbTask::UpdateRun() {
  ApplyGravityAndHold();
  StartJump();
  ReadDirections();
  RaiseSpeedLevel();
  leftReleasedFrames = leftHeld ? 0 : leftReleasedFrames + 1;
  rightReleasedFrames = rightHeld ? 0 : rightReleasedFrames + 1;
  PressGears();
  ApplySpeedRules();
  FaceAndCountSteps();
  vx += speed;
  if (hp > 0) MoveThroughMap();
  EnterGoal();
}

void GrompPlayerKorbTask::ReadDirections() {
  const int32_t now = *buttonsNow;
  const int32_t prev = *buttonsPrev;
  leftHeld = (now & ButtonLeft) != 0;
  leftPressed = leftHeld && (prev & ButtonLeft) == 0;
  rightHeld = (now & ButtonRight) != 0;
  rightPressed = rightHeld && (prev & ButtonRight) == 0;
  // Right wins over left.
  if (leftHeld && rightHeld) leftHeld = false;
  if (leftPressed && rightPressed) leftPressed = false;
}

// A speed-up item raised the level: holding the direction of motion at the old
// top gear shifts up to the new one at once.
void GrompPlayerKorbTask::RaiseSpeedLevel() {
  if (SpeedUpRequest <= 0) return;
  SpeedLevel = std::min(SpeedLevel + SpeedUpRequest, kTopGear);
  SpeedUpRequest = 0;
  speedLevel = SpeedLevel;
  if (rightHeld && gear >= SpeedLevel - 1) {
    gear = std::min(gear + 1, kTopGear);
    speed = speedTable[std::abs(gear)];
    PlaySe(SeRun);
  } else if (leftHeld && gear <= 1 - SpeedLevel) {
    gear = std::max(gear - 1, -kTopGear);
    speed = -speedTable[std::abs(gear)];
    PlaySe(SeRun);
  }
}

// One press moves one gear, at most the speed level either way; a press at the
// top gear is silent.
void GrompPlayerKorbTask::PressGears() {
  if (rightPressed) {
    gear += 1;
    if (gear > speedLevel)
      gear = speedLevel;
    else
      PlaySe(SeRun);
  }
  if (leftPressed) {
    gear -= 1;
    if (gear < -speedLevel)
      gear = -speedLevel;
    else
      PlaySe(SeRun);
  }
  if (rightPressed || leftPressed) speed = TableSpeed(speedTable, gear);
}

void GrompPlayerKorbTask::ApplySpeedRules() {
  double s = speed;
  if ((s > 0 && rightHeld) || (s < 0 && leftHeld)) {
    // Holding the direction of motion keeps the gear's speed; from rest it
    // crawls up to gear 1.
    if (gear == 0 && rightHeld) {
      if (s < 1.5) {
        s += kCrawlStep;
        if (s >= speedTable[1]) {
          s = speedTable[1];
          gear = 1;
        }
      }
    } else if (gear == 0) {
      if (s > -1.5) {
        s -= kCrawlStep;
        if (s <= -speedTable[1]) {
          s = -speedTable[1];
          gear = -1;
        }
      }
    }
  } else if (s > 0 && leftHeld) {
    s = std::max(s - kBrakeStep, 0.0);
    gear = GearFromSpeed(s);
  } else if (s < 0 && rightHeld) {
    s = std::min(s + kBrakeStep, 0.0);
    gear = GearFromSpeed(s);
  } else if (-kStillSpeed < s && s < kStillSpeed) {
    s = 0.0;
    gear = 0;
    if (rightHeld)
      s = kCrawlStep;
    else if (leftHeld)
      s = -kCrawlStep;
  } else if (s > 0 && rightReleasedFrames >= kReleaseHold) {
    s = std::max(s - kDecayStep, 0.0);
    gear = GearFromSpeed(s);
  } else if (s < 0 && leftReleasedFrames >= kReleaseHold) {
    s = std::min(s + kDecayStep, 0.0);
    gear = GearFromSpeed(s);
  }
  speed = s;
}

void GrompPlayerKorbTask::FaceAndCountSteps() {
  if (speed > kFacingSpeed || speed < -kFacingSpeed) {
    flip = speed < 0;
    if (onGround) runFrames += 1;
  } else {
    runFrames = 0;
  }
}

void GrompPlayerKorbTask::ChooseSpriteCell() {
  if (!onGround) {
    srcX = 0;
    srcY = kCell;
    return;
  }
  srcY = 0;
  if (runFrames > 0) {
    const int framesPerCell = std::max(1, 10 - std::abs(gear));
    srcX = kCell * ((runFrames / framesPerCell) % 4);
  } else {
    srcX = 0;
  }
}

// After a jump the overlay shows its cells 1 to 3 for 8 frames each, then cell 0.
void GrompPlayerKorbTask::ChooseOverlayCell() {
  const int cellX = kCell * (puffCounter / 8 + 1);
  puffSrcX = cellX >= 4 * kCell ? 0 : cellX;
  puffCounter += 1;
}

void GrompPlayerKorbTask::Publish() const {
  PlayerX = x;
  PlayerY = y;
  PlayerWidth = width;
  PlayerHeight = height;
  PlayerSubHitX = subHitX;
  PlayerSubHitY = subHitY;
  PlayerSubHitW = subHitW;
  PlayerSubHitH = subHitH;
  PlayerVx = vx;
  PlayerVy = vy;
  PlayerFlip = flip;
  PlayerState = state;
  PlayerHp = hp;
  SpeedLevel = speedLevel;
  PlayerGear = gear;
  PlayerSpeed = speed;
  PlayerTopSpeed = speedTable[SpeedLevel];
  PlayerTargetKind = targetKind;
}

void GrompPlayerKorbTask::Draw() {
  DrawBeam();
  const int sx = static_cast<int>(std::trunc(x)) - CameraX;
  const int sy = static_cast<int>(std::trunc(y)) - CameraY;
  if (state == PhaseMiss) {
    if (missScale > 0)
      DrawPartRotated(sx + width / 2, sy + height / 2, kCell, kCell, width, height, missScale,
                      missAngle, graph, true, flip, false);
    return;
  }
  DrawPart(sx, sy, srcX, srcY, width, height, graph, true, flip, false);
  // While invincible the sprite lights up every other 3 frames.
  if (invincibleFrames > 0 && frameCounter % 6 < 3) {
    SetBlend(BlendAdd, 255);
    DrawPart(sx, sy, srcX, srcY + kLitRowOffset, width, height, graph, true, flip, false);
  }
  SetBlend(BlendNone, 0);
  if (PowerMode)
    DrawPart(flip ? sx + 16 : sx - 16, sy, puffSrcX, kOverlayRow, width, height, graph, true, flip,
             false);
}
