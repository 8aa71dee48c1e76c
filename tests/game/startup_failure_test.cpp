// What a run that cannot start shows in its message box when nobody reads
// its standard error: the lines it said, for the exit codes of a run that
// ended before its game began, and nothing otherwise.
#include "game/startup_failure.h"

#include <gtest/gtest.h>

#include <string>

#include "game/game_main.h"

namespace {

constexpr char kNoData[] =
    "quenda-vox: no data folder: none of ./Data_b/, C:/Games/Data_b and "
    "C:/share/quenda-vox/Data_b is there";

TEST(StartupFailure, TheBoxShowsWhatARunThatDidNotStartSaid) {
  struct Case {
    const char* what;
    int exitCode;
    std::string said;
    std::string shown;
  };
  const Case cases[] = {
      {"no data folder", kExitCannotRun, std::string(kNoData) + "\n", kNoData},
      {"another copy", -1, "quenda-vox: another copy of QUENDA-VOX is already running\n",
       "quenda-vox: another copy of QUENDA-VOX is already running"},
      {"two lines, the first of a start that went on", -1,
       "quenda-vox: the data folder C:/Games/Data_b cannot be written; saving in "
       "C:/Users/a/AppData/Local/quenda-vox instead\nquenda-vox: cannot open the window: "
       "no pixel format\n",
       "quenda-vox: the data folder C:/Games/Data_b cannot be written; saving in "
       "C:/Users/a/AppData/Local/quenda-vox instead\nquenda-vox: cannot open the window: "
       "no pixel format"},
      {"written in text mode", kExitCannotRun, "quenda-vox: a\r\nquenda-vox: b\r\n",
       "quenda-vox: a\nquenda-vox: b"},
      {"a blank line inside and at the end", kExitCannotRun, "a\n\nb\n\n\n", "a\n\nb"},
      {"no last line break", kExitCannotRun, "quenda-vox: cut", "quenda-vox: cut"},
      {"said nothing", kExitCannotRun, "", ""},
      {"only line breaks", -1, "\r\n\n", ""},
      {"played and quit", 0, "quenda-vox: no sound: no audio device; playing silently\n", ""},
      {"a replay that does not verify", 1, "quenda-vox: cannot load se/jump.ogg: damaged\n", ""},
      {"another failure", 3, "quenda-vox: x\n", ""},
      {"another negative code", -2, "quenda-vox: x\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StartupFailureText(c.exitCode, c.said), c.shown);
  }
}

TEST(StartupFailure, OnlyTheExitCodesOfARunThatCouldNotStartEndBeforeTheGame) {
  EXPECT_TRUE(EndedBeforeTheGame(2));   // kExitCannotRun
  EXPECT_TRUE(EndedBeforeTheGame(-1));  // the platform did not start
  for (const int played : {0, 1, 3, -2, 255}) EXPECT_FALSE(EndedBeforeTheGame(played)) << played;
}

}  // namespace
