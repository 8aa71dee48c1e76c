// Processes in tests: the real game program started without a display, and
// the end of a test's own child process.
#pragma once

#include <string>

#ifndef _WIN32
namespace test_process {

struct Result {
  int exitCode = -1;  // -1: it did not exit by itself (a signal, or the timeout)
  std::string out, err;
};

// Runs quenda-vox with the arguments (words of the POSIX shell) with no X or
// Wayland display, so that a line that starts the game fails instead of
// opening a window; ended after 20 s. (POSIX systems only: the Windows build's
// program is checked under Wine by scripts/wine-window.sh.)
Result RunGameWithoutDisplay(const std::string& args);

// Ends a test's child process (a death test's, a fork's) at once, as _exit
// does, without the test program's teardown; a build with coverage counters
// (QUENDA_COVERAGE) writes the child's counters first, so that the mutation
// tool knows which code the child ran.
[[noreturn]] void ExitChild(int code);

}  // namespace test_process
#endif
