// Processes in tests: the real game program started without a display, any
// program started with its own folder and environment and ended when it
// takes too long, and the end of a test's own child process.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
namespace test_process {

struct Result {
  int exitCode = -1;  // -1: it did not exit by itself (a signal, or the timeout)
  std::string out, err;
  int pid = 0;  // the process's id while it ran (RunProgram only)
};

// How RunProgram starts a program.
struct Start {
  std::vector<std::string> args;  // after the program's own name
  std::string folder;             // the working folder ("": this process's)
  // The program gets this process's environment with these variables set
  // (or, with nullopt, removed).
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // A program still running after this long is killed (exit code -1).
  int secondsAllowed = 20;
};

// Runs the program (its path) as this process's child, its standard input
// /dev/null, and gives what it printed on each output and its exit code.
Result RunProgram(const std::string& program, const Start& start);

// Runs quenda-vox with the arguments (words of the POSIX shell) with no X or
// Wayland display, so that a line that starts the game fails instead of
// opening a window; ended after 20 s. (POSIX systems only: the Windows build's
// program is checked under Wine by scripts/wine-window.sh.)
Result RunGameWithoutDisplay(const std::string& args);

// A child process that runs `hold` (which takes something, a lock, a file,
// and says whether it has it), tells this one, and then waits to be ended.
// Returns its pid once `hold` has run; a failed test when it has not got what
// it took.
int HoldInChild(const std::function<bool()>& hold);
// Kills such a child and waits for its end.
void EndChild(int pid);

// Ends a test's child process (a death test's, a fork's) at once, as _exit
// does, without the test program's teardown; a build with coverage counters
// (QUENDA_COVERAGE) writes the child's counters first, so that the mutation
// tool knows which code the child ran.
[[noreturn]] void ExitChild(int code);

}  // namespace test_process
#endif
