// The balls the player takes by touching them: the power ball of the goal
// chunk, which turns the stage to power mode (the train flees, its ghosts can
// be eaten, the player cannot be hurt), and the 1UP ball, one for every
// extra-life score passed, which adds a life. Both offer themselves as the
// ball target of the pounce while the player is near.
#pragma once

#include <cstdint>

#include "shell/task.h"

class VexoPowerBallTask : public Character {
 public:
  // Centred on (x, y) in map pixels; group 3, draw layer 15.
  VexoPowerBallTask(int x, int y, bool oneUp);

  void Update() override;
  void Draw() override;

  int32_t isOneUp = 0;
};
