// Values the actors publish for each other: the player's position, size and
// speed mirrored every frame, and the pounce targets and counters that the
// scene build resets.
#pragma once

#include <cstdint>

extern double PlayerX, PlayerY, PlayerVx, PlayerVy, PlayerSpeed, PlayerTopSpeed;
extern int32_t PlayerWidth, PlayerHeight;
extern int32_t PlayerSubHitX, PlayerSubHitY, PlayerSubHitW, PlayerSubHitH;
extern bool PlayerFlip;
extern int32_t PlayerState;
extern int32_t PlayerHp;
extern int32_t PlayerGear;
extern int32_t PlayerTargetKind;

extern int32_t TargetRange;
extern int32_t SpeedUpRequest;
extern int32_t StageGhostsEaten;
extern bool GhostJustEaten;
extern bool PounceArrived;

// Pounce target candidates posted by ghosts, rows and balls, (x, y) in map
// pixels; (-200, -200) means none.
extern int32_t ChaserTargetPoint[2];
extern int32_t FruitTargetPoint[2];
extern int32_t PowerBallTargetPoint[2];

// ---- the ghost train and its cars ----
// At most 124 cars: the car tables hold the cars and four more points.
constexpr int kTrainCarPoints = 128;
extern int32_t TrainLength;                // cars of the train
extern double TrainCarX[kTrainCarPoints];  // where car k rides; 0 is the leader
extern double TrainCarY[kTrainCarPoints];
extern int32_t TrainCarTrailIndex[kTrainCarPoints];  // each car's point on the leader's trail
extern int32_t MissCountdown;      // 60 at a miss; the train halves itself when it sees 60
extern int32_t TrainSlowTimer;     // slow-down of the chasing train, frames
extern int32_t ChaserCount;        // chaser ghosts made and not yet eaten, cut off or gone
extern int32_t GhostChain;         // ghosts eaten in this power mode: the score multiplier
extern int32_t ChaserTargetIndex;  // car index of the ghost in ChaserTargetPoint

extern int32_t GhostCount;  // flying ghosts in existence: at most 3 act at a time

// ---- rows ----
extern int32_t NextBonusItem;  // what the next finished row's last slot becomes

// ---- the goal ----
enum GoalState : int32_t {
  GoalNone = 0,     // no door touched
  GoalTouched = 1,  // the player touched the open door
  GoalInside = 2,   // the player has walked in
  GoalClosed = 3,   // the door has closed behind it: the stage ends
};
extern int32_t GoalProgress;  // GoalState
extern int32_t GoalPoint[2];  // the doorway's centre when it was touched

// The resets that every scene build makes (the player's values, targets and
// counters). PowerMode, MissPending and the freeze belong to the shell.
void ResetActorStateForScene();
// Program-start values of everything here (tests run many games in one
// process).
void ResetActorProgramState();
