// A screen mode given on the command line holds for this run only: the save
// file goes on holding the one it had, until the player applies a screen
// mode in the option settings, which is then saved as usual.
#pragma once

// After the save file has been read: the run's FullScreen and WindowScale
// from the command line's screen mode (0 full screen, 1 to 3 a window of that
// scale; -1 leaves them as read).
void OverrideScreenMode(int screenMode);
// The player applied a screen mode: it is the one to save from now on.
void ForgetScreenModeOverride();
// Writes the save file (WriteSaveData) with the screen mode it is to keep.
void WriteSettings();
// Back to the program start: no override.
void ResetScreenModeOverride();
