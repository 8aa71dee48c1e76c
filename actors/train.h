// The ghost train's leader: an invisible task that waits at the left of the
// view when the stage begins, then steers after the player, records the path
// it travels and publishes a car point every 36 pixels along that path for the
// chaser ghosts to ride. In power mode it turns about for good, flees to the
// left with a vertical wobble while its cars line up in a row, and creates the
// goal door once no chaser ghost is left or the view is at the map's left end.
//
// The train runs in GroupLate, after the player and after its cars: the cars
// ride the points that the train published in the frame before.
#pragma once

#include <cstdint>

#include "actors/actor_state.h"
#include "shell/task.h"

// The values of VexoTrainTask::mode.
enum TrainMode : int32_t {
  TrainWaiting = -1,
  TrainChasing = 0,
  TrainFleeing = 1,
};

constexpr int kTrailPoints = 612;  // positions of the leader's last updates
// The car tables hold the cars and four more points.
constexpr int32_t kMaxTrainCars = kTrainCarPoints - 4;

// Cars cut off the front of a train by all the halvings since the program
// started (it wraps around). A chaser ghost moves forward by the part of it
// that it has not seen yet, so every car shifts by what a halving removed,
// also a car that joined in the frame of the halving, after the cars updated
// before it had compared lengths.
extern uint32_t TrainCarsCut;

class VexoTrainTask : public Character {
 public:
  // Waiting at (CameraX + 48, 144), heading right, every trail point and every
  // car point at that place; TrainCarTrailIndex[0] := 0 and GhostChain := 0.
  // Draw layer 0 (never drawn), registered in GroupLate.
  VexoTrainTask();
  // TrainLength, GhostChain and MissCountdown back to 0.
  ~VexoTrainTask() override;
  // The leader is invisible.
  void Draw() override {}
  // Miss halving, the step of the mode, the move, the trail, the car points
  // and the slow timer. While frozen the base FrozenUpdate runs: nothing
  // moves and no counter counts down.
  void Update() override;

  int32_t steerPeriod = 0;  // frames between steering decisions while chasing
  double speed = 0;         // while chasing, >= 0
  double targetSpeed = 0;   // what speed (chasing) or vx (fleeing, negative) approaches
  double heading = 0;       // clockwise from straight up: 0 up, pi/2 right
  int32_t mode = TrainWaiting;
  int32_t wobbleCentreY = 0;          // centre line of the flight's wobble
  int32_t wobbleDir = 0;              // +1 accelerating downwards, -1 upwards
  int32_t trailX[kTrailPoints] = {};  // the leader's truncated positions, newest at 0
  int32_t trailY[kTrailPoints] = {};
  bool doorMade = false;

 private:
  void ShrinkAfterMiss();
  void Wait();
  void Chase();
  void Steer();
  void Flee();
  void RecordTrail();
  void PublishChasePoints();
  void PublishFleePoints();
};

// Creates the stage's train (the stage population calls it on its first
// update).
VexoTrainTask* CreateTrainTask();

// The turn of one steering decision, given the snapped angle from the
// leader's velocity to the player: -pi/4, -pi/8 and 0 are kept, every other
// direction turns clockwise by pi/8. Snapped angles carry a few ulps of
// rounding; they are matched with a tolerance far below the pi/8 spacing.
double SteeringTurn(double snappedTurn);
