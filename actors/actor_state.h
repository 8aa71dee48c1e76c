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

// The resets that every scene build makes (the player's values, targets and
// counters). PowerMode, MissPending and the freeze belong to the shell.
void ResetActorStateForScene();
