// The six yellow circles of a revive: they fly out from the spot of the miss,
// slow down, come back and rest there until the player reappears.
#pragma once

#include <cstdint>

#include "shell/task.h"

enum RevivePhase : int32_t { ReviveFlying = 0, ReviveHome = 1 };

class VexoReviveYellowCircleTask : public Character {
 public:
  // Circle i (0..5) of a miss at (homeX, homeY), map pixels: 3 pixels a
  // frame in the direction i x 60 degrees clockwise from straight right.
  // Group 8, draw layer 11.
  VexoReviveYellowCircleTask(int homeX, int homeY, int i);
  void Update() override;
  void Draw() override;

  double scale = 0.1;
  int32_t homeX = 0;
  int32_t homeY = 0;
  double decelX = 0;
  double decelY = 0;
  double launchVx = 0;
  double launchVy = 0;
};
