// What a run that cannot start shows in its message box when nobody reads
// its standard error: the lines it said, for the exit codes of a run that
// ended before its game began, and nothing otherwise; each line without the
// program's name in front, which the box's title says, and the program's
// name inside a line with a hyphen that no line of the box breaks at.
#include "game/startup_failure.h"

#include <gtest/gtest.h>

#include <string>

#include "game/game_main.h"

namespace {

// U+2011, the non-breaking hyphen, in UTF-8.
#define NB "\xE2\x80\x91"

constexpr char kNoData[] =
    "quenda-vox: no data folder: none of ./Data_b/, C:/Games/Data_b and "
    "C:/share/quenda-vox/Data_b is there";
constexpr char kNoDataShown[] =
    "no data folder: none of ./Data_b/, C:/Games/Data_b and C:/share/quenda-vox/Data_b is there";

TEST(StartupFailure, TheBoxShowsWhatARunThatDidNotStartSaid) {
  struct Case {
    const char* what;
    int exitCode;
    std::string said;
    std::string shown;
  };
  const Case cases[] = {
      {"no data folder: a path keeps its own hyphens", kExitCannotRun, std::string(kNoData) + "\n",
       kNoDataShown},
      {"another copy: the caption's hyphen does not break", -1,
       "quenda-vox: another copy of QUENDA-VOX is already running\n",
       "another copy of QUENDA" NB "VOX is already running"},
      {"the usage line names the program", kExitCannotRun,
       "quenda-vox: window scale '5' is not 1, 2 or 3; usage: quenda-vox [--data DIR] "
       "[--window-scale N]\n",
       "window scale '5' is not 1, 2 or 3; usage: quenda" NB "vox [--data DIR] [--window-scale N]"},
      {"two lines, the first of a start that went on", -1,
       "quenda-vox: the data folder C:\\Games\\Data_b cannot be written; saving in "
       "C:\\Users\\a\\AppData\\Local\\quenda-vox instead\nquenda-vox: cannot open the window: "
       "no pixel format\n",
       "the data folder C:\\Games\\Data_b cannot be written; saving in "
       "C:\\Users\\a\\AppData\\Local\\quenda-vox instead\ncannot open the window: no pixel format"},
      {"the name as a word: at a line's start, before a colon, a semicolon, a comma or the end",
       kExitCannotRun,
       "quenda-vox: quenda-vox quenda-vox: quenda-vox; quenda-vox, quenda-vox\n"
       "quenda-vox\n",
       "quenda" NB "vox quenda" NB "vox: quenda" NB "vox; quenda" NB "vox, quenda" NB
       "vox\nquenda" NB "vox"},
      {"the name inside a word, a file's name or a path stays", kExitCannotRun,
       "quenda-vox: xquenda-vox quenda-voxes quenda-vox.exe /quenda-vox \\QUENDA-VOX\\ "
       "quenda-vox.lock\n",
       "xquenda-vox quenda-voxes quenda-vox.exe /quenda-vox \\QUENDA-VOX\\ quenda-vox.lock"},
      {"only the name with its colon and space in front is taken off", kExitCannotRun,
       "quenda-vox:x\n quenda-vox: indented\nQUENDA-VOX: capitals\n",
       "quenda" NB "vox:x\n quenda" NB "vox: indented\nQUENDA" NB "VOX: capitals"},
      {"written in text mode", kExitCannotRun, "quenda-vox: a\r\nquenda-vox: b\r\n", "a\nb"},
      {"a blank line inside and at the end", kExitCannotRun, "a\n\nb\n\n\n", "a\n\nb"},
      {"no last line break", kExitCannotRun, "quenda-vox: cut", "cut"},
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
