// The READY / GO prompt at the start of a new game: it holds the world frozen
// for 180 frames while "READY" shows over still pictures of the player and a
// ghost, then releases the world, starts the timer and the stage music, shows
// "GO" for 60 frames and ends itself.
#pragma once

#include <cstdint>

#include "shell/task.h"

class VexoReadyTask : public Character {
 public:
  // Frame (value of frameCounter on entry to Update) at which the world is
  // released; "GO" shows from here on.
  static constexpr int32_t kGoFrame = 180;
  // First frame of the blinking stretch of "READY".
  static constexpr int32_t kBlinkFrame = 121;
  // Frame at which both still pictures go away.
  static constexpr int32_t kPicturesOffFrame = 183;
  // Frame at which the prompt ends itself.
  static constexpr int32_t kEndFrame = 240;

  // Takes the player's picture position from the live map's first start
  // point (the map must already be composed) and registers the task.
  VexoReadyTask();
  void Draw() override;
  void Update() override;
  // The prompt runs whether the world is frozen or not, and while paused.
  void FrozenUpdate() override;

  bool showPlayer = true;
  bool showGhost = true;
  int32_t playerX = 0;  // top-left corner of the player picture, screen pixels
  int32_t playerY = 0;
  int32_t ghostX = 48;  // centre of the ghost picture, screen pixels
  int32_t ghostY = 144;
  bool showText = true;  // the blink of "READY"
};

// Creates the ready prompt of a new game (after the stage map is composed)
// and, with it, freezes the world, forbids the pause and stops the timer.
void CreateReadyTask();
