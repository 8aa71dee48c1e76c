/*
 * Each update checks six conditions, built from the stage, misses, score and this stage's ghosts
 * eaten, and marks each locked entry whose condition holds as new.
 */
#include "actors/achievements.h"

#include "actors/actor_state.h"
#include "shell/shell_state.h"

namespace {

constexpr int32_t kFarStage = 7;
constexpr int32_t kFlawlessStage = 4;
constexpr int32_t kGhostsInOneStage = 8;
constexpr int32_t kScoreSteps[3] = {3000000, 5000000, 10000000};

}  // namespace

VexoAchievementsUnlockTask::VexoAchievementsUnlockTask() : Character(-1, 0, 0) {
  drawLayer = 0;
  CharRegist(GroupLast);
}

void VexoAchievementsUnlockTask::Update() {
  if (RandomMode != 0) return;
  // Entry i here decides Achievements[i], so reordering this table moves a condition to another
  // entry.
  const bool holds[kEarnable] = {
      Stage >= kFarStage,
      Misses == 0 && Stage == kFlawlessStage,  // no miss in the whole game so far
      StageGhostsEaten >= kGhostsInOneStage,
      Score >= kScoreSteps[0],
      Score >= kScoreSteps[1],
      Score >= kScoreSteps[2],
  };
  for (int i = 0; i < kEarnable; ++i)
    if (Achievements[i] == AchievementLocked && holds[i]) Achievements[i] = AchievementNew;
}
