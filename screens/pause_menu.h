// The pause menu: silences the music, dims the frozen stage and offers
// "RETURN TO GAME" (hands the pause back to the frame loop) and "EXIT TO
// TITLE" (fades to black and requests the title). While Backspace is held it
// is hidden so that the stage can be seen; its input goes on. A Backspace
// already held when the menu opens hides it only after a release.
#pragma once

#include <cstdint>

#include "shell/task.h"

enum PauseItem : int { PauseReturn = 0, PauseExit = 1 };

enum PausePhase : int32_t {
  PauseActive = 0,    // menu input
  PauseResuming = 1,  // the overlay clears, then the pause ends
  PauseLeaving = 2,   // the screen goes black, then the title is requested
};

class GrompPauseMenuTask : public Character {
 public:
  static constexpr int32_t kOpenAlpha = 160;

  // Registers the menu (group 8, draw layer 4); it gets its first update in
  // the frame in which it is created.
  GrompPauseMenuTask();
  void Draw() override;
  // Runs only while Paused.
  void Update() override;
  // While Paused: Update. Otherwise (the pause was ended by someone else) the
  // menu stays as it was, without input: on screen if it was on screen in
  // the previous frame, hidden if it was hidden.
  void FrozenUpdate() override;

  int cursor = PauseReturn;  // PauseItem under the cursor
  int cursorFrameX = 0;      // source x of the cursor's animation frame: 0, 16, ..., 96
  int overlayAlpha = kOpenAlpha;
  // Whether the menu entered its draw layer in the latest frame. (The task
  // framework's `drawn` only ever becomes true, so it cannot tell.)
  bool enteredDrawLayer = false;

 private:
  void UpdateActive(int32_t n);
  void UpdateResuming(int32_t n);
  void UpdateLeaving(int32_t n);
};

// Creates the pause menu; the frame loop calls it when the pause opens (it
// has already set Paused and FreezeFlag).
void OpenPauseMenu();
// Ends any pause menu at once: it is no longer drawn and the next sweep
// deletes it. For a screen that takes over while it ends the pause itself.
void EndPauseMenu();
