/*
 * Keeps the screen mode to save apart from the one the run uses. OverrideScreenMode is called
 * after the save is read and records the mode it displaces. FitWindowScale remembers a window
 * scale it shrank. WriteSettings puts the mode to save into FullScreen and WindowScale only around
 * WriteSaveData, then restores the run's own.
 */
#include "shell/screen_override.h"

#include <cstdio>

#include "platform/platform.h"
#include "shell/save.h"
#include "shell/shell_state.h"

namespace {

bool g_active = false;
bool g_savedFullScreen = false;
int g_savedWindowScale = 2;
int g_askedScale = 0;  // the scale asked for when a smaller one is in force, else 0

}  // namespace

void OverrideScreenMode(int screenMode) {
  if (screenMode < 0 || screenMode > 3) return;
  g_active = true;
  g_savedFullScreen = FullScreen;
  // Takes the asked scale, so a scale already shrunk to fit is saved as the one asked for.
  g_savedWindowScale = AskedWindowScale();
  FullScreen = screenMode == 0;
  WindowScale = FullScreen ? 2 : screenMode;
  g_askedScale = 0;
}

void ForgetScreenModeOverride() { g_active = false; }

void FitWindowScale() {
  g_askedScale = 0;
  if (FullScreen) return;
  const int fits = WindowScaleThatFits(kLogicalWidth, kLogicalHeight, WindowScale);
  if (fits >= WindowScale) return;
  std::fprintf(stderr,
               "quenda-vox: a %dx window (%d x %d) does not fit on the screen; opening it at %dx "
               "(%d x %d)\n",
               WindowScale, kLogicalWidth * WindowScale, kLogicalHeight * WindowScale, fits,
               kLogicalWidth * fits, kLogicalHeight * fits);
  // Example: asked 3 but only 2 fits, so WindowScale becomes 2 and AskedWindowScale still answers
  // 3.
  g_askedScale = WindowScale;
  WindowScale = fits;
}

int AskedWindowScale() { return g_askedScale != 0 ? g_askedScale : WindowScale; }

void WriteSettings() {
  const bool runFullScreen = FullScreen;
  const int runScale = WindowScale;
  FullScreen = g_active ? g_savedFullScreen : FullScreen;
  WindowScale = g_active ? g_savedWindowScale : AskedWindowScale();
  WriteSaveData();
  FullScreen = runFullScreen;
  WindowScale = runScale;
}

void ResetScreenModeOverride() {
  g_active = false;
  g_savedFullScreen = false;
  g_savedWindowScale = 2;
  g_askedScale = 0;
}
