// Flying ghosts: a generator launches one every 140 frames from beyond the
// view's right edge while the player is within its span, at heights taken in
// turn from a shuffled list. A flying ghost flies left in a straight line; its
// body is deadly, but it carries a one-way platform the player can stand on.
// A ghost stood on stops, blinks and turns into a new car of the ghost train.
#pragma once

#include <cstdint>

#include "shell/task.h"

constexpr int kGhostHeights = 20;
constexpr int kMaxFlyingGhosts = 3;

class VexoGhostGenerateTask : public Character {
 public:
  // Launches over spanFrom < player's centre x < spanTo. Types 0..3 choose a
  // height list; shuffling it draws 5 (types 0, 2) or 6 (types 1, 3) random
  // numbers. Group 8, never drawn.
  VexoGhostGenerateTask(int spanFrom, int spanTo, int type, double ghostSpeed);
  void Update() override;

  int32_t spanFrom = 0;
  int32_t spanTo = 0;
  int32_t type = 0;
  int32_t heights[kGhostHeights] = {};  // the list ends at the first entry below -1000
  int32_t nextHeight = 0;
  int32_t period = 140;
  double ghostSpeed = 0;
};

enum StraightPhase : int32_t { StraightFlying = 0, StraightTurning = 15 };

class VexoGhostStraight : public Character {
 public:
  // A ghost centred at (x, y) flying at `speed`, with its platform; group 4,
  // draw layer 14.
  VexoGhostStraight(int x, int y, double speed);
  ~VexoGhostStraight() override;
  void Update() override;
  void Draw() override;

  int32_t platform = -1;  // its entry of SolidRects, or -1 without one
  // The platform's edges at the ghost's position after its last update: the
  // platform's movement is measured from them.
  int32_t platformLeft = 0;
  int32_t platformTop = 0;

 private:
  bool StoodOn() const;
  void SetPlatform();
};
