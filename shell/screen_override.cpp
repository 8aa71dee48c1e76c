#include "shell/screen_override.h"

#include <utility>

#include "shell/save.h"
#include "shell/shell_state.h"

namespace {

bool g_active = false;
bool g_savedFullScreen = false;
int g_savedWindowScale = 2;

}  // namespace

void OverrideScreenMode(int screenMode) {
  if (screenMode < 0 || screenMode > 3) return;
  g_active = true;
  g_savedFullScreen = FullScreen;
  g_savedWindowScale = WindowScale;
  FullScreen = screenMode == 0;
  WindowScale = FullScreen ? 2 : screenMode;
}

void ForgetScreenModeOverride() { g_active = false; }

void WriteSettings() {
  if (!g_active) {
    WriteSaveData();
    return;
  }
  std::swap(FullScreen, g_savedFullScreen);
  std::swap(WindowScale, g_savedWindowScale);
  WriteSaveData();
  std::swap(FullScreen, g_savedFullScreen);
  std::swap(WindowScale, g_savedWindowScale);
}

void ResetScreenModeOverride() {
  g_active = false;
  g_savedFullScreen = false;
  g_savedWindowScale = 2;
}
