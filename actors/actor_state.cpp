#include "actors/actor_state.h"

#include <initializer_list>

double PlayerX = 0, PlayerY = 0, PlayerVx = 0, PlayerVy = 0, PlayerSpeed = 0, PlayerTopSpeed = 0;
int32_t PlayerWidth = 0, PlayerHeight = 0;
int32_t PlayerSubHitX = 0, PlayerSubHitY = 0, PlayerSubHitW = 0, PlayerSubHitH = 0;
bool PlayerFlip = false;
int32_t PlayerState = -1;
int32_t PlayerHp = 1;
int32_t PlayerGear = 0;
int32_t PlayerTargetKind = -1;

int32_t TargetRange = 0;
int32_t SpeedUpRequest = 0;
int32_t StageGhostsEaten = 0;
bool GhostJustEaten = false;
bool PounceArrived = false;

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
  PlayerState = PlayerTargetKind = -1;
  TargetRange = PlayerGear = SpeedUpRequest = StageGhostsEaten = 0;
  GhostJustEaten = PounceArrived = false;
}
