// A screen mode given on the command line holds for this run only: the save
// file goes on holding the one it had, until the player applies a screen
// mode in the option settings, which is then saved as usual.
//
// A window scale too big for the display opens the largest window that fits
// instead; the scale asked for is the one saved and the one the option
// settings show.
#pragma once

// After the save file has been read: the run's FullScreen and WindowScale
// from the command line's screen mode (0 full screen, 1 to 3 a window of that
// scale; -1 leaves them as read).
void OverrideScreenMode(int screenMode);
// The player applied a screen mode: it is the one to save from now on.
void ForgetScreenModeOverride();
// Before the screen mode is set: in a window, WindowScale becomes the largest
// scale, up to the one asked for, whose window fits the display, and a
// smaller one is said on stderr in one line.
void FitWindowScale();
// The window scale asked for: WindowScale, or the one FitWindowScale made
// smaller.
int AskedWindowScale();
// Writes the save file (WriteSaveData) with the screen mode it is to keep.
void WriteSettings();
// Back to the program start: no override, no smaller window.
void ResetScreenModeOverride();
