// The "OPTION SETTINGS" menu that the title opens: music and effect volume,
// the screen mode (full screen or a window of 1 to 3 times the logical size),
// whether up also jumps, the random mode once it is unlocked, and a restore
// of the default settings. Volumes and the up option take effect at once; the
// screen mode when confirmed on its row; the random mode when the menu closes.
// Closing always asks for a save.
//
// It fades in over 17 updates, takes input (up and down move the cursor,
// wrapping; left and right change the row's value; confirm or start acts on
// the row; Escape held leaves), and fades out over 17 updates before it sets
// the owner's done flag and ends. The title it returns to does not take the
// Escape that closed it, still held, for EXIT GAME: that waits for a release.
#pragma once

#include <cstdint>

#include "shell/task.h"

// The rows, top to bottom (OptionSettingTask::cursor). Row 6 is empty and never
// reached; RANDOM MODE only while the random mode is unlocked.
enum OptionItem : int32_t {
  OptionBgmVolume = 0,
  OptionSeVolume = 1,
  OptionScreenMode = 2,
  OptionUpJumps = 3,
  OptionRandomMode = 4,
  OptionRestoreDefaults = 5,
  OptionExit = 7,
};
constexpr int kOptionRows = 8;

// The SCREEN MODE row's choices: full screen, or the window scale.
enum ScreenChoice : int32_t {
  ScreenFull = 0,
  ScreenWindowed1 = 1,
  ScreenWindowed2 = 2,
  ScreenWindowed3 = 3,
};
constexpr int kScreenChoices = 4;

// OptionSettingTask::state.
enum OptionPhase : int32_t {
  OptionOpening = 0,
  OptionActive = 1,
  OptionClosing = 2,
};

class OptionSettingTask : public Character {
 public:
  // doneFlag: the owner's flag, set to 1 when the menu has closed (may be
  // null). Draw layer 16, in front of the title; registered in GroupGeneral,
  // so it gets its first update in the frame of its creation.
  explicit OptionSettingTask(int32_t* doneFlag);
  void Draw() override;
  void Update() override;

  int32_t* doneFlag = nullptr;
  int32_t overlayAlpha = 0;  // the black over the whole screen; 255 while open
  int32_t textAlpha = 0;     // everything else; always equal to overlayAlpha
  int32_t cursor = OptionBgmVolume;
  int32_t cursorFrameX = 0;  // source x of the cursor's animation frame: 0, 16, ..., 96
  int32_t screenChoice = ScreenWindowed2;
  bool randomChoice = false;  // copied into RandomMode when the menu closes

 private:
  void UpdateActive(int32_t n);
  void Confirm();
  void Change(int step);
  void MoveCursor(int step);
};

// The screen mode in force as a ScreenChoice: ScreenFull in full screen, else
// the window scale asked for (a scale outside 1..3 counts as 2, the default),
// also when a smaller window fits the display.
int32_t ScreenChoiceInForce();

// Applies a ScreenChoice (0..3) to the window, as start-up sets it up: full
// screen (at window scale 2) or a window of 1 to 3 times the logical size (the
// largest that fits the display when that one does not: FitWindowScale). The
// platform drops every picture with the old mode, so the off-screen target,
// the sprite sheets and the font sheets are made again.
void ApplyScreenChoice(int32_t choice);

// The music volume in percent as the menu shows and steps it: rounded, as the
// save file writes it.
int BgmVolumePercent();
