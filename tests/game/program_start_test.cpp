// The values the game runs with from the program's start. The game itself
// never resets them before it builds its first scene (only tests and
// restarts do), so they are taken here before any test has run: the first
// run opens a window of scale 2, the title cannot be paused, no sheet holds
// a handle yet, so the first load of the sheets releases nothing, and neither
// the status display nor the speedometer is up (the first stage makes them)
// nor a game over shown. Without a save file (the very first run) nothing
// replaces the settings either: the up direction does not jump, random mode
// is locked, and the first title is the normal mode's.
#include <gtest/gtest.h>

#include <cstdint>

#include "screens/game_over.h"
#include "screens/speedometer.h"
#include "screens/status_display.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"

namespace {

struct StartValues {
  int windowScale;
  bool fullScreen;
  bool pausable;
  int32_t commonSheet;
  int32_t titleSheet;
  bool statusDisplayUp;
  bool speedometerUp;
  bool gameOverShown;
  bool upJumps;
  bool randomModeUnlocked;
  int randomMode;
};

// Taken while the test program starts, before main: the game's globals have
// their initial values by then, and nothing has changed them.
const StartValues kAtStart = {WindowScale, FullScreen,         Pausable,         CommonSheet,
                              TitleSheet,  StatusDispAlive,    SpeedometerAlive, GameOverShown,
                              UpJumps,     RandomModeUnlocked, RandomMode};

TEST(ProgramStart, AWindowOfScaleTwoNothingToPauseAndNoSheetsYet) {
  EXPECT_EQ(kAtStart.windowScale, 2);
  EXPECT_FALSE(kAtStart.fullScreen);
  EXPECT_FALSE(kAtStart.pausable);
  EXPECT_EQ(kAtStart.commonSheet, 0);
  EXPECT_EQ(kAtStart.titleSheet, 0);
  EXPECT_FALSE(kAtStart.statusDisplayUp);
  EXPECT_FALSE(kAtStart.speedometerUp);
  EXPECT_FALSE(kAtStart.gameOverShown);
}

TEST(ProgramStart, AFirstRunHasRandomModeLockedAndOffAndUpDoesNotJump) {
  EXPECT_FALSE(kAtStart.upJumps);
  EXPECT_FALSE(kAtStart.randomModeUnlocked);
  EXPECT_EQ(kAtStart.randomMode, 0);
}

}  // namespace
