// The achievement watcher: records each of the six achievements as earned the
// first time its condition holds. One per stage, created by the stage
// population; it checks every frame, frozen and paused too, so that points
// added during the results count. In the random mode it earns nothing.
#pragma once

#include <cstdint>

#include "shell/task.h"

class VexoAchievementsUnlockTask : public Character {
 public:
  static constexpr int kEarnable = 6;  // entries 0..5; 6 and 7 are never earned

  // Kind -1 at (0, 0), draw layer 0 (never drawn), registered in GroupLast.
  VexoAchievementsUnlockTask();
  // Turns every locked entry whose condition holds into a new one; entries
  // already earned never change. Does not request a save.
  void Update() override;
  void FrozenUpdate() override { Update(); }
};
