// The values the game runs with from the program's start. The game itself
// never resets them before it builds its first scene (only tests and
// restarts do), so they are taken here before any test has run: the first
// run opens a window of scale 2, the title cannot be paused, and no sheet
// holds a handle yet, so the first load of the sheets releases nothing.
#include <gtest/gtest.h>

#include <cstdint>

#include "shell/sheets.h"
#include "shell/shell_state.h"

namespace {

struct StartValues {
  int windowScale;
  bool fullScreen;
  bool pausable;
  int32_t commonSheet;
  int32_t titleSheet;
};

// Taken while the test program starts, before main: the game's globals have
// their initial values by then, and nothing has changed them.
const StartValues kAtStart = {WindowScale, FullScreen, Pausable, CommonSheet, TitleSheet};

TEST(ProgramStart, AWindowOfScaleTwoNothingToPauseAndNoSheetsYet) {
  EXPECT_EQ(kAtStart.windowScale, 2);
  EXPECT_FALSE(kAtStart.fullScreen);
  EXPECT_FALSE(kAtStart.pausable);
  EXPECT_EQ(kAtStart.commonSheet, 0);
  EXPECT_EQ(kAtStart.titleSheet, 0);
}

}  // namespace
