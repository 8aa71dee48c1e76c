// The shared actor values: what every scene build resets (the player's
// mirrored values and the pounce candidates, so nothing of the stage before
// is chosen or drawn) and what a new game resets on top of that (the train's
// car tables, the counters and the goal), so a second game of a run starts
// from the same values as the first.
#include "actors/actor_state.h"

#include <gtest/gtest.h>

namespace {

// Every value as a stage played for a while leaves it.
void DirtyEverything() {
  for (int32_t* point : {ChaserTargetPoint, FruitTargetPoint, PowerBallTargetPoint}) {
    point[0] = 300;
    point[1] = 120;
  }
  PlayerX = PlayerY = PlayerVx = PlayerVy = PlayerSpeed = PlayerTopSpeed = 7.5;
  PlayerWidth = PlayerHeight = 48;
  PlayerSubHitX = PlayerSubHitY = PlayerSubHitW = PlayerSubHitH = 9;
  PlayerFlip = true;
  PlayerState = PlayerTargetKind = 3;
  TargetRange = PlayerGear = SpeedUpRequest = StageGhostsEaten = 5;
  GhostJustEaten = PounceArrived = true;
  TrainLength = MissCountdown = TrainSlowTimer = ChaserCount = GhostChain = 4;
  for (int k = 0; k < kTrainCarPoints; ++k) {
    TrainCarX[k] = 100 + k;
    TrainCarY[k] = 200 + k;
    TrainCarTrailIndex[k] = k + 1;
  }
  ChaserTargetIndex = 6;
  GhostCount = 2;
  NextBonusItem = 3;
  GoalProgress = GoalClosed;
  GoalPoint[0] = 700;
  GoalPoint[1] = 90;
}

void ExpectSceneValuesReset() {
  for (const int32_t* point : {ChaserTargetPoint, FruitTargetPoint, PowerBallTargetPoint}) {
    EXPECT_EQ(point[0], -200);
    EXPECT_EQ(point[1], -200);
  }
  for (double v : {PlayerX, PlayerY, PlayerVx, PlayerVy, PlayerSpeed, PlayerTopSpeed})
    EXPECT_EQ(v, 0.0);
  for (int32_t v : {PlayerWidth, PlayerHeight, PlayerSubHitX, PlayerSubHitY, PlayerSubHitW,
                    PlayerSubHitH, TargetRange, PlayerGear, SpeedUpRequest, StageGhostsEaten})
    EXPECT_EQ(v, 0);
  EXPECT_FALSE(PlayerFlip);
  EXPECT_EQ(PlayerState, -1);
  EXPECT_EQ(PlayerTargetKind, -1);
  EXPECT_FALSE(GhostJustEaten);
  EXPECT_FALSE(PounceArrived);
}

TEST(ActorState, SceneResetClearsThePlayerAndTheCandidatesButKeepsTheTrain) {
  DirtyEverything();
  ResetActorStateForScene();
  ExpectSceneValuesReset();
  // The train, the counters and the goal run on across the scenes of a game.
  EXPECT_EQ(TrainLength, 4);
  EXPECT_EQ(TrainCarX[127], 227);
  EXPECT_EQ(GhostChain, 4);
  EXPECT_EQ(GoalProgress, GoalClosed);
  ResetActorProgramState();
}

TEST(ActorState, NewGameResetStartsEverythingFromNothing) {
  DirtyEverything();
  ResetActorProgramState();
  ExpectSceneValuesReset();
  for (int32_t v : {TrainLength, MissCountdown, TrainSlowTimer, ChaserCount, GhostChain, GhostCount,
                    NextBonusItem, GoalPoint[0], GoalPoint[1]})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(ChaserTargetIndex, -1);
  EXPECT_EQ(GoalProgress, GoalNone);
  // Every car point, the first and the last included.
  for (int k = 0; k < kTrainCarPoints; ++k) {
    EXPECT_EQ(TrainCarX[k], 0.0) << "car point " << k;
    EXPECT_EQ(TrainCarY[k], 0.0) << "car point " << k;
    EXPECT_EQ(TrainCarTrailIndex[k], 0) << "car point " << k;
  }
}

}  // namespace
