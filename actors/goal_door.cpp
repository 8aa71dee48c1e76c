/*
 * Runs the goal door each frame: Update reads the player's contact from hits[0], steps through the
 * falling, hovering and entered phases, animates the opening cells and hitbox, then lets Move
 * drift or chase before applying velocity. Once entered, it sets GoalTouched and the doorway point
 * in the shared goal state, and closes after another task reports GoalInside.
 */
#include "actors/goal_door.h"

#include <algorithm>
#include <cmath>

#include "actors/actor_state.h"
#include "platform/platform.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"

namespace {

constexpr int kLeftLimit = 32;  // the door stays right of this until it chases
constexpr int kStartY = -112;
constexpr double kFallSpeed = 8;
constexpr int kBrakeLine = 48;
constexpr double kBrake = 0.92;
constexpr int kChaseAfter = 180;
constexpr double kChaseGrowth = 0.005;
constexpr double kChaseMax = 8;
constexpr double kTopSpeed = 10;
constexpr int kCellW = 96, kCellH = 128, kCellY = 288, kWideOpen = 384;
constexpr int kDoorwayX = 60, kDoorwayY = 48;  // the doorway's centre in the cell

}  // namespace

VexoGoalDoorTask::VexoGoalDoorTask() : Character(-1, std::max(CameraX, kLeftLimit), kStartY) {
  graph = CommonSheet;
  srcX = 0;
  srcY = kCellY;
  width = kCellW;
  height = kCellH;
  vy = kFallSpeed;
  GoalProgress = GoalNone;
  GoalPoint[0] = GoalPoint[1] = 0;
  hitShape = ShapeNone;
  hitX = 40;
  hitY = 8;
  hitW = 40;
  hitH = 80;
  drawLayer = 18;
  state = DoorFalling;
  CharRegist(GroupItem);
}

VexoGoalDoorTask::~VexoGoalDoorTask() {
  GoalProgress = GoalNone;
  GoalPoint[0] = GoalPoint[1] = 0;
}

void CreateGoalDoor() { new VexoGoalDoorTask(); }

void VexoGoalDoorTask::Update() {
  // A touch counts only while the player is alive, and the record is cleared every frame.
  const bool touched = hits[0].type == HitTaken && PlayerHp > 0;
  hits[0].type = HitNone;
  if (state != DoorEntered && touched) {
    state = DoorEntered;
    frameCounter = 0;
  }
  const int f = frameCounter;
  switch (state) {
    case DoorFalling:
      if (f == 1) PlaySe(SeDoor);
      if (y + vy > kBrakeLine) {
        vy *= kBrake;
        if (vy < 0.2) {
          vy = 0;
          frameCounter = 0;
          state = DoorHovering;
          // The hover phase steers y toward this line in steps of 0.1, capped at 2 either way.
          hoverY = static_cast<int32_t>(std::trunc(y)) - kBrakeLine;
        }
      }
      if (vy < 3) open = true;
      break;
    case DoorHovering:
      // From frame 180 on, Move takes over with the chase.
      if (f >= kChaseAfter) {
        chasing = true;
      } else if (hoverY > y) {
        vy = std::min(vy + 0.1, 2.0);
      } else {
        vy = std::max(vy - 0.1, -2.0);
      }
      break;
    case DoorEntered:
      if (f == 0) {
        vx = vy = 0;
        PlaySe(SeGoal);
        GoalProgress = GoalTouched;
        Pausable = false;
        GoalPoint[0] = static_cast<int32_t>(std::trunc(x)) + kDoorwayX;
        GoalPoint[1] = static_cast<int32_t>(std::trunc(y)) + kDoorwayY;
      } else if (GoalProgress == GoalInside) {
        // GoalClosed is reported only once the cells have stepped back to srcX 0.
        if (srcX == 0)
          GoalProgress = GoalClosed;
        else
          open = false;
      }
      break;
    default:
      break;
  }
  // One cell every 4 frames; the doorway can be entered in the three widest.
  if (frameCounter % 4 == 0)
    srcX = open ? std::min(srcX + kCellW, kWideOpen) : std::max(srcX - kCellW, 0);
  // Only the cells at srcX 192, 288 and 384 carry a hitbox.
  hitShape = srcX >= 2 * kCellW ? ShapeBox : ShapeNone;
  if (state != DoorEntered) Move();
  frameCounter += 1;
  x += vx;
  y += vy;
  EnterDrawList();
}

void VexoGoalDoorTask::Move() {
  if (chasing) {
    chaseSpeed = std::min(chaseSpeed + kChaseGrowth, kChaseMax);
    // The chase accelerates from the doorway centre toward the player's centre, its step growing
    // by 0.005 a frame up to 8, with total speed capped at 10.
    const double dx = (PlayerX + PlayerWidth / 2) - (x + kDoorwayX);
    const double dy = (PlayerY + PlayerHeight / 2) - (y + kDoorwayY);
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d == 0) {
      vy += chaseSpeed;
    } else {
      vx += chaseSpeed * dx / d;
      vy += chaseSpeed * dy / d;
    }
    const double speed = std::sqrt(vx * vx + vy * vy);
    if (speed > kTopSpeed) {
      vx *= kTopSpeed / speed;
      vy *= kTopSpeed / speed;
    }
    return;
  }
  // Drifting after a player to its left.
  if (x + 32 > PlayerX + 80) {
    // The door accelerates left by 0.2 a frame up to 4; otherwise it slows by 5% a frame and snaps
    // to rest below 0.2.
    vx = std::max(vx - 0.2, -4.0);
  } else {
    vx *= 0.95;
    if (vx > -0.2 && vx < 0.2) vx = 0;
  }
  if (x + vx < kLeftLimit) {
    x = kLeftLimit;
    vx = 0;
  }
}

void VexoGoalDoorTask::Draw() {
  DrawPart(static_cast<int>(std::trunc(x)) - CameraX, static_cast<int>(std::trunc(y)) - CameraY,
           srcX, srcY, kCellW, kCellH, graph, true, false, false);
}
