// An invisible strip just above the floor that hurts the player on contact:
// it only stands in the hazard group, so that the collision pass gives the
// player a hazard record when their boxes overlap.
#pragma once

#include "shell/task.h"

constexpr int kHazardStripY = 226;
constexpr int kHazardStripHeight = 14;

class OnlyCollisionTask : public Character {
 public:
  // The box from (x, 226) to (x + width, 240); group 6, draw layer 0.
  OnlyCollisionTask(int x, int width);
  void Update() override;
};
