// The ghost train's leader: waiting, chasing and fleeing, the trail of its
// positions and the car points it publishes along that trail.
#include "actors/train.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include "actors/actor_state.h"
#include "actors/goal_door.h"
#include "actors/player.h"
#include "shell/collision.h"
#include "shell/exact_math.h"
#include "shell/shell_state.h"

uint32_t TrainCarsCut = 0;

namespace {

constexpr double kPi = std::numbers::pi;

constexpr int kStartDx = 48;  // the train waits this far inside the view's left edge
constexpr int kStartY = 144;
constexpr int kWaitFrames = 120;  // the chase starts after this at the latest
constexpr int kViewCentreX = kLogicalWidth / 2;
constexpr int kViewCentreY = kLogicalHeight / 2;

// Chasing.
constexpr double kBaseSpeed = 0.6;
constexpr double kSpeedPerCar = 0.4;
constexpr int kFastestLength = 16;  // more cars do not make the train faster
constexpr double kTopChaseSpeed = 5.0;
constexpr double kAcceleration = 0.1;
constexpr int kLongSlowTimer = 2;   // above this the slow-down acts everywhere
constexpr double kSlowNear = 96.0;  // a short slow-down acts only this near the player
constexpr double kSteerSpeedRef = 10.0;
constexpr double kSteerFactor = 1.5;
constexpr int kLeftEdgeInset = 16;
constexpr int kFarOutside = 80;  // beyond this outside the view the train heads for its centre
// SnapAngle16 reaches its multiples of pi/8 by repeated addition, a few ulps
// off: the kept turns are matched within this, far below the pi/8 spacing.
constexpr double kTurnTolerance = 1e-9;

// Fleeing.
constexpr int kWobbleCentreY = 128;
constexpr int kWobbleHalfHeight = 24;
constexpr double kWobbleStep = 0.2;
constexpr double kWobbleMax = 3.0;
constexpr double kFleeAcceleration = 0.2;
constexpr double kFleeLaunch = 0.4;          // vx at the start: -sqrt(0.4 x distance to the edge)
constexpr double kPlayerSpeedMargin = 0.25;  // the flight stays this much below the player's top
constexpr int kRestX = -256;                 // the leader comes to rest left of here
constexpr int kBrakeAfter = 60;              // a pounce brakes the flight after this many updates
constexpr double kBrakeMost = 0.55;
constexpr double kBrakePerCar = 0.02;
constexpr double kBrakeLeast = 0.3;

// Car points.
constexpr double kCarSpacing = 36.0;
constexpr int kLineUpFrames = 60;  // fleeing cars reach their row over this many updates
constexpr int kWaveStep = 12;      // car k takes the leader's height of 12 k updates ago
constexpr int kWaveDepth = 600;
constexpr int kLeastSearchedCars = 16;

constexpr int kMissFrame = 60;  // MissCountdown right after a miss

double PlayerCentreX() { return PlayerX + PlayerWidth / 2; }
double PlayerCentreY() { return PlayerY + PlayerHeight / 2; }

// TrainLength as far as the car tables go. The chaser ghosts never make a
// train longer than 124 cars, so this only guards the tables' ends: whatever
// the length, no update reads or writes past their 128 entries.
int32_t TableCars() { return std::clamp(TrainLength, 0, kMaxTrainCars); }

// A distance of at least one car spacing.
bool FarEnough(double dx, double dy) { return dx * dx + dy * dy >= kCarSpacing * kCarSpacing; }

double CarsSpeed(int32_t length) {
  return kBaseSpeed + kSpeedPerCar * std::min(length, kFastestLength);
}

}  // namespace

double SteeringTurn(double snappedTurn) {
  for (const double kept : {-kPi / 4, -kPi / 8, 0.0})
    if (std::fabs(snappedTurn - kept) < kTurnTolerance) return kept;
  return kPi / 8;
}

VexoTrainTask::VexoTrainTask() : Character(-1, 0, 0) {
  x = CameraX + kStartDx;
  y = kStartY;
  mode = TrainWaiting;
  heading = SnapAngle16(kPi / 2);
  const int32_t startX = CameraX + kStartDx;
  std::fill(std::begin(trailX), std::end(trailX), startX);
  std::fill(std::begin(trailY), std::end(trailY), kStartY);
  // The first cars are made before this train has updated twice, and each
  // takes its point from the table at once: every point starts here, so no car
  // of a new train appears on a point that the last stage's train left.
  std::fill(std::begin(TrainCarX), std::end(TrainCarX), startX);
  std::fill(std::begin(TrainCarY), std::end(TrainCarY), kStartY);
  TrainCarTrailIndex[0] = 0;
  GhostChain = 0;
  drawLayer = 0;
  CharRegist(GroupLate);
}

VexoTrainTask* CreateTrainTask() { return new VexoTrainTask(); }

VexoTrainTask::~VexoTrainTask() {
  TrainLength = 0;
  GhostChain = 0;
  MissCountdown = 0;
}

void VexoTrainTask::Update() {
  ShrinkAfterMiss();
  switch (mode) {
    case TrainWaiting:
      Wait();
      break;
    case TrainChasing:
      Chase();
      break;
    case TrainFleeing:
      Flee();
      break;
    default:
      break;
  }
  x += vx;
  y += vy;
  RecordTrail();
  if (mode == TrainFleeing)
    PublishFleePoints();
  else
    PublishChasePoints();
  TrainSlowTimer -= 1;
  frameCounter += 1;
  EnterDrawList();
}

// A miss halves the train (at least one car is left). The cars removed are
// counted in TrainCarsCut rather than left for the cars to work out from the
// length: a car that joined in this frame, after others had looked at the
// length, would otherwise shift by one place more than they and share a point.
void VexoTrainTask::ShrinkAfterMiss() {
  if (MissCountdown == kMissFrame) {
    const int32_t before = TrainLength;
    TrainLength = std::max(TrainLength / 2, 1);
    if (before > TrainLength) TrainCarsCut += static_cast<uint32_t>(before - TrainLength);
  }
  MissCountdown -= 1;
}

void VexoTrainTask::Wait() {
  if (PlayerCentreX() > CameraX + kViewCentreX || frameCounter > kWaitFrames) {
    mode = TrainChasing;
    frameCounter = 0;
  }
}

void VexoTrainTask::Chase() {
  targetSpeed = CarsSpeed(TrainLength);
  if (TrainSlowTimer > kLongSlowTimer) {
    targetSpeed /= 2;
  } else if (TrainSlowTimer > 0 &&
             exact::Hypot(PlayerCentreX() - x, PlayerCentreY() - y) < kSlowNear) {
    targetSpeed /= 2;
  }
  targetSpeed = std::min(targetSpeed, kTopChaseSpeed);
  speed = std::min(speed + kAcceleration, targetSpeed);
  steerPeriod = static_cast<int32_t>(kSteerFactor * std::max(1.0, kSteerSpeedRef - targetSpeed));
  if (frameCounter > 0 && frameCounter % steerPeriod == 0) Steer();

  vx = speed * exact::Sin(heading);
  vy = -speed * exact::Cos(heading);
  // Never further left than 16 pixels inside the view: a view scrolling past
  // drags the leader along.
  if (x + vx < CameraX + kLeftEdgeInset) vx = CameraX + kLeftEdgeInset - x;
  // Far outside the view the leader heads straight for its centre; the
  // heading stays as it was.
  if (x < CameraX - kFarOutside || x > CameraX + kLogicalWidth + kFarOutside ||
      y < CameraY - kFarOutside || y > CameraY + kLogicalHeight + kFarOutside) {
    const double dx = CameraX + kViewCentreX - x;
    const double dy = CameraY + kViewCentreY - y;
    const double length = exact::Hypot(dx, dy);
    vx = speed * dx / length;
    vy = speed * dy / length;
  }
  // Power mode turns the train about for the rest of the stage.
  if (PowerMode) {
    vx = vy = 0;
    frameCounter = 0;
    mode = TrainFleeing;
  }
}

// The heading is taken afresh from the velocity actually travelled (the left
// edge and the recentring may have changed it), then turned: at most pi/4
// counter-clockwise toward the player, or pi/8 clockwise whenever the player
// lies further from straight ahead, so a player behind makes the train circle.
void VexoTrainTask::Steer() {
  const double turn =
      SteeringTurn(SnapAngle16(SignedAngle(vx, vy, PlayerCentreX() - x, PlayerCentreY() - y)));
  heading = SignedAngle(0, -1, vx, vy) + turn;
}

void VexoTrainTask::Flee() {
  if (frameCounter == 1) {
    vx = -std::sqrt(kFleeLaunch * std::fabs(CameraX + kLeftEdgeInset - x));
    targetSpeed = -CarsSpeed(TrainLength);
    wobbleCentreY = kWobbleCentreY;
    wobbleDir = y < kWobbleCentreY ? 1 : -1;
    vy = kWobbleMax * wobbleDir;
  }
  if (vx > targetSpeed) {
    vx = targetSpeed;
  } else if (vx < targetSpeed) {
    vx = std::min(vx + kFleeAcceleration, targetSpeed);
  }
  if (x < kRestX) vx = 0;
  // Never faster than the player's top speed less 0.25, from the next update.
  if (std::fabs(targetSpeed) > PlayerTopSpeed - kPlayerSpeedMargin)
    targetSpeed = -(PlayerTopSpeed - kPlayerSpeedMargin);

  if (y + vy > wobbleCentreY + kWobbleHalfHeight) {
    wobbleDir = -1;
  } else if (y + vy < wobbleCentreY - kWobbleHalfHeight) {
    wobbleDir = 1;
  }
  vy = std::clamp(vy + kWobbleStep * wobbleDir, -kWobbleMax, kWobbleMax);

  // A pounce brakes this update's move.
  if (PowerMode && PlayerState == PhasePounce && frameCounter > kBrakeAfter) {
    const double brake = std::max(kBrakeLeast, kBrakeMost - kBrakePerCar * TrainLength);
    vx *= brake;
    vy *= brake;
  }

  if (!doorMade && (ChaserCount <= 0 || CameraX <= 0)) {
    CreateGoalDoor();
    doorMade = true;
  }
}

void VexoTrainTask::RecordTrail() {
  std::memmove(trailX + 1, trailX, sizeof(trailX) - sizeof(trailX[0]));
  std::memmove(trailY + 1, trailY, sizeof(trailY) - sizeof(trailY[0]));
  trailX[0] = static_cast<int32_t>(x);
  trailY[0] = static_cast<int32_t>(y);
}

// Car j rides the first trail point at least 36 pixels (straight-line) beyond
// car j - 1's. The search goes on from where the last car's search stopped, so
// each trail point is visited once; once the trail runs out, the later cars
// keep the indices they had.
void VexoTrainTask::PublishChasePoints() {
  const int32_t cars = TableCars();
  const int32_t searched = std::max(kLeastSearchedCars, cars + 4);
  int i = 1;
  for (int j = 1; j < searched && i < kTrailPoints; ++j) {
    const int32_t ref = TrainCarTrailIndex[j - 1];
    const double px = trailX[ref], py = trailY[ref];
    while (i < kTrailPoints && !FarEnough(trailX[i] - px, trailY[i] - py)) ++i;
    if (i < kTrailPoints) TrainCarTrailIndex[j] = i;
  }
  for (int k = 0; k <= cars + 3; ++k) {
    TrainCarX[k] = trailX[TrainCarTrailIndex[k]];
    TrainCarY[k] = trailY[TrainCarTrailIndex[k]];
  }
}

// Over the first 60 flee updates the cars leave the path for a row 36 pixels
// apart ahead of the leader (to its left), moving with its horizontal speed;
// car k takes the height the leader had 12 k updates ago, so the wobble runs
// down the row as a wave.
void VexoTrainTask::PublishFleePoints() {
  const int32_t cars = TableCars();
  const int32_t f = frameCounter;
  TrainCarX[0] = std::trunc(x);
  TrainCarY[0] = std::trunc(y);
  for (int k = 1; k <= cars + 3; ++k) {
    const int32_t wave = trailY[std::min(kWaveStep * k, kWaveDepth)];
    if (f <= kLineUpFrames) {
      const double a = TrainCarX[k] + vx;
      const double b = TrainCarX[k - 1] - kCarSpacing;
      TrainCarX[k] = a + (b - a) * f / kLineUpFrames;
      const double c = TrainCarY[k];
      TrainCarY[k] = c + (wave - c) * f / kLineUpFrames;
    } else {
      TrainCarX[k] += vx;
      TrainCarY[k] = wave;
    }
  }
}
