// The title menu and its records page: the whole title scene in one task.
//
// The menu fades in over 32 updates and then takes input: up and down move
// the cursor (wrapping), confirm or start chooses, Escape held chooses
// EXIT GAME. START GAME fades out and asks for a new game; EXIT GAME fades the
// picture and the music out and asks to quit; RECORDS cross-fades to the page
// with the current mode's hi-score and the achievement medals, where holding
// Delete for 240 frames erases the hi-score.
//
// A key held across a change of screen counts only after it has been
// released: Escape still held from the option menu, the records page or the
// scene before (the results, game over, the pause menu) does not choose
// EXIT GAME, nor does Delete held while RECORDS is chosen erase anything.
#pragma once

#include <cstdint>

#include "shell/task.h"

// VexoTitleScreenTask::state.
enum TitlePhase : int32_t {
  TitlePhaseMenu = 0,      // fade in, then menu input
  TitlePhaseStarting = 2,  // fade out, then a new game is requested
  TitlePhaseOptions = 3,   // the option menu is open
  TitlePhaseQuitting = 4,  // fade out with the music, then quit is requested
  TitlePhaseRecords = 5,   // records page: cross-fade in, erase, leave
  TitlePhaseBack = 6,      // cross-fade back to the menu
};

// The menu items, top to bottom (VexoTitleScreenTask::cursor).
enum TitleItem : int32_t {
  TitleStart = 0,
  TitleRecords = 1,
  TitleOptions = 2,
  TitleExit = 3,
};

class VexoTitleScreenTask : public Character {
 public:
  // Registers itself in GroupGeneral, draw layer 17. Shows six medals on the
  // records page when the sixth achievement is not locked, else five.
  VexoTitleScreenTask();
  void Draw() override;
  void Update() override;

  int32_t menuAlpha = 0;  // fade of the whole menu; goes below 0 while leaving
  int32_t logoAlpha = 255;
  int32_t itemsAlpha = 255;
  int32_t cursorAlpha = 0;  // 0 or 255; the menu takes input only while it is above 200
  int32_t cursor = TitleStart;
  int32_t cursorFrameX = 0;  // source x of the cursor's animation frame, 0..96
  int32_t recordsAlpha = 0;  // fade of the records page, 0..255
  int32_t achievementsShown = 5;
  int32_t optionsDone = 0;  // set to 1 by the option menu when it has closed
  int32_t deleteHoldFrames = 0;
  bool deleting = false;  // the erase hint and its progress are shown
  uint32_t lineColour = 0;

 private:
  void UpdateMenu();
  void UpdateLeaving(int32_t n);
  void UpdateOptions();
  void UpdateRecords();
  void UpdateBack();
  void DrawMenu() const;
  void DrawRecords() const;
};

// Creates the title menu task (the title scene's only task).
void CreateTitleScreenTask();
