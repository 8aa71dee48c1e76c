/*
 * Runs the game or another program as a child process and collects its exit code and what it
 * printed; this code is for POSIX systems only. RunGameWithoutDisplay goes through the shell with
 * timeout. RunProgram forks and executes directly with a built environment and polls against a
 * time limit. Both send output to files in a temporary folder that TakeOutputs reads and then
 * removes. HoldInChild and EndChild bracket a child that holds some state while the parent tests.
 * ExitChild ends a forked child at once, writing coverage counters first.
 */
#include "tests/support/process.h"

#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/support/bytes.h"
#include "tests/support/harness.h"

// The whole inherited environment is read from here and copied into the child's.
extern char** environ;

#ifdef QUENDA_COVERAGE
// The coverage runtime's call that writes the counters now (a build with
// coverage counters defines QUENDA_COVERAGE).
extern "C" void __gcov_dump(void);
#endif

namespace test_process {

namespace fs = std::filesystem;

namespace {

// What a run printed, from the files its outputs went to, and the folder of
// those files removed.
void TakeOutputs(const fs::path& dir, Result* run) {
  // A missing output file reads as empty.
  const test_bytes::Bytes out = test_bytes::ReadBytes(dir / "out");
  const test_bytes::Bytes err = test_bytes::ReadBytes(dir / "err");
  run->out.assign(out.begin(), out.end());
  run->err.assign(err.begin(), err.end());
  fs::remove_all(dir);
}

}  // namespace

Result RunGameWithoutDisplay(const std::string& args) {
  const fs::path dir = fs::temp_directory_path() / ("quenda-run-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // env -u hides both display variables and SDL_VIDEODRIVER is set empty; timeout 20 ends the game
  // after 20 seconds. args is pasted into the shell command as it is, so the caller does its own
  // quoting.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= timeout 20 '" +
                              std::string(QUENDA_GAME_EXE) + "' " + args + " >'" +
                              (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  Result run;
  const int status = std::system(command.c_str());
  // timeout's own 124 is a game that did not end.
  if (WIFEXITED(status) && WEXITSTATUS(status) != 124) run.exitCode = WEXITSTATUS(status);
  TakeOutputs(dir, &run);
  return run;
}

Result RunProgram(const std::string& program, const Start& start) {
  const fs::path dir = harness::MakeTempFolder("quenda-run");
  const std::string outPath = (dir / "out").string(), errPath = (dir / "err").string();
  // Everything the child needs is made before the fork: the child only opens,
  // moves descriptors, changes folder and executes.
  std::map<std::string, std::string> variables;
  // The environment is parsed into a map so that start.environment can replace a name or remove it
  // (nullopt).
  for (char** v = environ; *v != nullptr; ++v) {
    const char* equals = std::strchr(*v, '=');
    if (equals != nullptr)
      variables[std::string(*v, static_cast<size_t>(equals - *v))] = equals + 1;
  }
  for (const auto& [name, value] : start.environment) {
    if (value)
      variables[name] = *value;
    else
      variables.erase(name);
  }
  std::vector<std::string> envText, argText = {program};
  for (const auto& [name, value] : variables) envText.push_back(name + "=" + value);
  argText.insert(argText.end(), start.args.begin(), start.args.end());
  std::vector<char*> envp, argv;
  // These pointers point into envText and argText, which must stay alive and unchanged until
  // execve.
  for (std::string& e : envText) envp.push_back(e.data());
  for (std::string& a : argText) argv.push_back(a.data());
  envp.push_back(nullptr);
  argv.push_back(nullptr);

  // Flushing before the fork keeps the child from writing the parent's buffered output a second
  // time.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 126 marks a failure to set up the child and 127 an execve that returned, as shells do.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(126);
    if (!start.folder.empty() && chdir(start.folder.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  Result run;
  run.pid = pid;
  int status = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(start.secondsAllowed);
  pid_t ended = 0;
  // The child is polled every 10 ms. Past the limit it is killed and reaped, and ended stays 0, so
  // no exit code is recorded. A failed fork (pid < 0) skips the loop.
  while (pid > 0 && (ended = waitpid(pid, &status, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() >= limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  TakeOutputs(dir, &run);
  return run;
}

// The pipe is a handshake: the parent blocks until the child reports whether hold() held, and the
// child then waits in pause() until EndChild kills it. The pid is returned even when hold failed;
// the EXPECT records the failure.
int HoldInChild(const std::function<bool()>& hold) {
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    const char held = hold() ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) ExitChild(2);
    for (;;) pause();
  }
  close(ready[1]);
  char held = 0;
  EXPECT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  EXPECT_EQ(held, 'y');
  return pid;
}

void EndChild(int pid) {
  kill(pid, SIGKILL);
  int status = 0;
  // Waiting reaps the killed child so that it does not stay a zombie.
  waitpid(pid, &status, 0);
}

void ExitChild(int code) {
#ifdef QUENDA_COVERAGE
  __gcov_dump();
#endif
  // _exit skips atexit handlers and static destructors inherited from the parent; the coverage
  // counters, otherwise written at exit, are dumped above for that reason.
  _exit(code);
}

}  // namespace test_process
#endif
