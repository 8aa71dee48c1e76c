#include "tests/support/process.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/bytes.h"

#ifdef QUENDA_COVERAGE
// The coverage runtime's call that writes the counters now (a build with
// coverage counters defines QUENDA_COVERAGE).
extern "C" void __gcov_dump(void);
#endif

namespace test_process {

namespace fs = std::filesystem;

Result RunGameWithoutDisplay(const std::string& args) {
  const fs::path dir = fs::temp_directory_path() / ("quenda-run-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= timeout 20 '" +
                              std::string(QUENDA_GAME_EXE) + "' " + args + " >'" +
                              (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  Result run;
  const int status = std::system(command.c_str());
  // timeout's own 124 is a game that did not end.
  if (WIFEXITED(status) && WEXITSTATUS(status) != 124) run.exitCode = WEXITSTATUS(status);
  const test_bytes::Bytes out = test_bytes::ReadBytes(dir / "out");
  const test_bytes::Bytes err = test_bytes::ReadBytes(dir / "err");
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  fs::remove_all(dir);
  return run;
}

void ExitChild(int code) {
#ifdef QUENDA_COVERAGE
  __gcov_dump();
#endif
  _exit(code);
}

}  // namespace test_process
#endif
