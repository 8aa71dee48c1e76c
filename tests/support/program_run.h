// The real game program started without a display, as a player's shell would
// start it: its exit code and what it printed on each stream.
#pragma once

#include <string>

#ifndef _WIN32
namespace program_run {

struct Result {
  int exitCode = -1;  // -1: it did not exit by itself (a signal, or the timeout)
  std::string out, err;
};

// Runs quenda-vox with the arguments (words of the POSIX shell) with no X or
// Wayland display, so that a line that starts the game fails instead of
// opening a window; ended after 20 s. (POSIX systems only: the Windows build's
// program is checked under Wine by scripts/wine-window.sh.)
Result RunGameWithoutDisplay(const std::string& args);

}  // namespace program_run
#endif
