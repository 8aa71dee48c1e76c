/*
 * Defines the shared actor values with their program-start settings and two resets.
 * ResetActorStateForScene clears the player's mirrored values, the three pounce candidates and the
 * stage counters. ResetActorProgramState runs that first, then also clears the train tables, the
 * chaser and ghost counts, the bonus item and the goal.
 */
#include "actors/actor_state.h"

#include <initializer_list>

double PlayerX = 0, PlayerY = 0, PlayerVx = 0, PlayerVy = 0, PlayerSpeed = 0, PlayerTopSpeed = 0;
int32_t PlayerWidth = 0, PlayerHeight = 0;
int32_t PlayerSubHitX = 0, PlayerSubHitY = 0, PlayerSubHitW = 0, PlayerSubHitH = 0;
bool PlayerFlip = false;
int32_t PlayerState = -1;
// Neither reset below writes PlayerHp, so it keeps whatever value it was last given.
int32_t PlayerHp = 1;
int32_t PlayerGear = 0;
int32_t PlayerTargetKind = -1;

int32_t TargetRange = 0;
int32_t SpeedUpRequest = 0;
int32_t StageGhostsEaten = 0;
bool GhostJustEaten = false;
bool PounceArrived = false;

int32_t TrainLength = 0;
double TrainCarX[kTrainCarPoints] = {};
double TrainCarY[kTrainCarPoints] = {};
int32_t TrainCarTrailIndex[kTrainCarPoints] = {};
int32_t MissCountdown = 0;
int32_t TrainSlowTimer = 0;
int32_t ChaserCount = 0;
int32_t GhostChain = 0;
int32_t ChaserTargetIndex = -1;
int32_t GhostCount = 0;
int32_t NextBonusItem = 0;
int32_t GoalProgress = GoalNone;
int32_t GoalPoint[2] = {0, 0};

int32_t ChaserTargetPoint[2] = {-200, -200};
int32_t FruitTargetPoint[2] = {-200, -200};
int32_t PowerBallTargetPoint[2] = {-200, -200};

void ResetActorStateForScene() {
  // No candidate of an earlier stage may be chosen in this one.
  for (int32_t* point : {ChaserTargetPoint, FruitTargetPoint, PowerBallTargetPoint}) {
    point[0] = -200;
    point[1] = -200;
  }
  PlayerX = PlayerY = PlayerVx = PlayerVy = PlayerSpeed = PlayerTopSpeed = 0.0;
  PlayerWidth = PlayerHeight = 0;
  PlayerSubHitX = PlayerSubHitY = PlayerSubHitW = PlayerSubHitH = 0;
  PlayerFlip = false;
  // -1 restores the starting markers for no player phase and no pounce target kind.
  PlayerState = PlayerTargetKind = -1;
  TargetRange = PlayerGear = SpeedUpRequest = StageGhostsEaten = 0;
  GhostJustEaten = PounceArrived = false;
}

void ResetActorProgramState() {
  ResetActorStateForScene();
  TrainLength = MissCountdown = TrainSlowTimer = ChaserCount = GhostChain = 0;
  for (int k = 0; k < kTrainCarPoints; ++k) {
    TrainCarX[k] = TrainCarY[k] = 0.0;
    TrainCarTrailIndex[k] = 0;
  }
  // -1 again means no frightened ghost has been offered as the chaser target.
  ChaserTargetIndex = -1;
  GhostCount = 0;
  NextBonusItem = 0;
  GoalProgress = GoalNone;
  GoalPoint[0] = GoalPoint[1] = 0;
}
