// The camera: which part of the stage map is on screen. Updated last in every
// unfrozen frame, it moves the map scroll a bounded step toward the player and
// publishes the view's top-left corner as CameraX and CameraY.
#pragma once

#include <cstdint>

#include "shell/task.h"

class CameraTask : public Character {
 public:
  static constexpr int32_t kMaxStep = 13;      // pixels per frame and axis
  static constexpr int32_t kAimOffsetY = -16;  // added to the player's top + 32
  static constexpr int32_t kViewCentreX = 256;
  static constexpr int32_t kViewCentreY = 144;

  // Kind -1 at (0, 0), draw layer 0 (never drawn), registered in GroupLast.
  CameraTask();
  // Steps the map scroll toward the player and publishes it. While the world
  // is frozen the base FrozenUpdate runs: the view stays where it was.
  void Update() override;

  int32_t targetX = 0;  // map x the view tries to put at screen x 256
  int32_t targetY = 0;  // map y the view tries to put at screen y 144
  int32_t stepX = 0;    // this frame's scroll step, pixels
  int32_t stepY = 0;
  int32_t maxStepX = 0;
  int32_t maxStepY = 0;
  int32_t aimOffsetY = kAimOffsetY;
};

// Creates the camera of a stage scene.
void CreateCameraTask();
