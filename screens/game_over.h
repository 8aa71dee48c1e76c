// The game-over screen, opened by the miss that leaves fewer than zero lives:
// it darkens the stage, shows "GAME OVER", takes the score panel over from the
// status display and glides it to the middle, fades the music out, waits for
// the confirm button, then fades to black and asks for the title. It never
// ends itself; the scene teardown deletes it, and its destructor lifts the
// freeze and stops the music.
#pragma once

#include <cstdint>

#include "shell/task.h"

// VexoGameOverScreenTask::state. (There is no phase 2.)
enum GameOverPhase : int32_t {
  GameOverFadingIn = 0,  // overlay and text fade in, the panel glides in
  GameOverWaiting = 1,   // prompt shown, waiting for the confirm press
  GameOverLeaving = 3,   // text and panel fade out, the overlay goes black
};

// Set from the game-over screen's second update until its destructor: the
// status display then leaves the score to it.
extern bool GameOverShown;

class VexoGameOverScreenTask : public Character {
 public:
  // Draw layer 7, registered in GroupGeneral: it gets its first update in the
  // frame in which the player creates it.
  VexoGameOverScreenTask();
  // Lifts the freeze, drops a pending pause resume, stops the music and
  // clears GameOverShown.
  ~VexoGameOverScreenTask() override;
  void Draw() override;
  void Update() override;
  // The screen runs while the world is frozen.
  void FrozenUpdate() override;

  int32_t textAlpha = 0;     // "GAME OVER"; while leaving also the score panel
  int32_t overlayAlpha = 0;  // black over the whole screen
  bool showPrompt = false;
  int32_t panelX = 396;  // top-left of the score digits; starts where the bar has them
  int32_t panelY = 272;
};

// The game over of the player's miss: stops the timer and opens the screen.
void CreateGameOverScreen();
