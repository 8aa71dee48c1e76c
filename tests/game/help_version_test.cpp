// --help and --version answer and end: the real program, run as a user would
// run it, prints exactly its text on standard output and nothing on standard
// error, ends with 0 at once, opens no window (without a display, and on a
// live X server where it could) and leaves every folder as it was: no lock,
// no save, no recorded game, nothing made or changed in the data folders, the
// user's folder or the home folder. A run that went on into the game would
// take the lock and write its save in the portable data folder, and on a
// display open its window and play until it is closed.
#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/command_line.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

// The answer takes milliseconds; a game started for real plays on until it
// is closed, and is ended here. (A limit for that, not a speed goal.)
constexpr int kSecondsAllowed = 20;

// One line per entry in the folder, the folder's own included: its path,
// type and permissions, size and time of the last change.
std::vector<std::string> Listing(const fs::path& top) {
  std::vector<std::string> lines;
  const auto add = [&](const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      lines.push_back(path.string() + " cannot be read");
      return;
    }
    char line[96];
    std::snprintf(line, sizeof line, " %06o %lld %lld.%09ld", static_cast<unsigned>(st.st_mode),
                  static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                  st.st_mtim.tv_nsec);
    lines.push_back(fs::relative(path, top).string() + line);
  };
  add(top);
  for (const auto& entry : fs::recursive_directory_iterator(top)) add(entry.path());
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What differs between two listings: "- " and the line of each entry gone or
// changed, "+ " and the line of each entry made or changed.
std::vector<std::string> Changes(const std::vector<std::string>& before,
                                 const std::vector<std::string>& after) {
  std::vector<std::string> gone, made, changes;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(made));
  for (const std::string& line : gone) changes.push_back("- " + line);
  for (const std::string& line : made) changes.push_back("+ " + line);
  return changes;
}

// An X server of the test's own (Xvfb) that logs every client that connects
// to it, with the client's process id.
class LiveDisplay {
 public:
  explicit LiveDisplay(const fs::path& log) : log_(log) {
    int ready[2];
    if (pipe(ready) != 0) return;
    const std::string readyFd = std::to_string(ready[1]);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_RDWR);
      const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (null < 0 || err < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0)
        _exit(126);
      execlp("Xvfb", "Xvfb", "-displayfd", readyFd.c_str(), "-nolisten", "tcp", "-noreset",
             "-audit", "4", "-screen", "0", "640x480x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // The server writes its display's number once it takes clients (and
    // nothing when it cannot start).
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    for (char c;
         poll(&wait, 1, kSecondsAllowed * 1000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n';)
      number += c;
    close(ready[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~LiveDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  LiveDisplay(const LiveDisplay&) = delete;
  LiveDisplay& operator=(const LiveDisplay&) = delete;

  // The display's name (":N"), or "" when the server did not start.
  const std::string& Name() const { return name_; }
  // Whether the process connected to the server (a window needs that).
  bool ConnectedFrom(int pid) const {
    const test_bytes::Bytes log = test_bytes::ReadBytes(log_);
    return std::string(log.begin(), log.end()).find(" pid=" + std::to_string(pid) + " ") !=
           std::string::npos;
  }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  std::string name_;
};

// A user's world in a folder of its own, the program's working folder: a
// portable layout (Data_b with the game's data, a save and a recorded game),
// another data folder for --data, the home folder, the user's data folder
// with the game's folder in it (a save, a recorded game) and the runtime
// folder. Everything in it dated an hour back, so that any change shows.
class HelpAndVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = harness::MakeTempFolder("quenda-answers");
    world_ = top_ / "world";
    fs::create_directory(world_);
    for (const char* data : {"Data_b", "given"}) {
      fs::copy(QUENDA_DATA_DIR, world_ / data, fs::copy_options::recursive);
      fs::remove(world_ / data / "savedata.sav");
      fs::remove_all(world_ / data / "replays");
    }
    PutSaveAndReplay(world_ / "Data_b");
    PutSaveAndReplay(world_ / "xdg/quenda-vox");
    fs::create_directories(world_ / "home");
    fs::create_directories(world_ / "run");
    fs::permissions(world_ / "run", fs::perms(0700));
    fs::permissions(world_ / "xdg/quenda-vox", fs::perms(0700));
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(world_, anHourAgo);
    for (const auto& entry : fs::recursive_directory_iterator(world_))
      fs::last_write_time(entry.path(), anHourAgo);
  }
  void TearDown() override { fs::remove_all(top_); }

  static void PutSaveAndReplay(const fs::path& folder) {
    fs::create_directories(folder / "replays");
    test_bytes::WriteBytes(folder / "savedata.sav", test_bytes::Bytes(96, 0));
    test_bytes::WriteBytes(folder / "replays/best-normal.qvr", {'Q', 'V', 'R'});
  }

  struct Case {
    std::vector<std::string> args;
    std::string text;  // the whole of standard output
  };
  std::vector<Case> Cases() const {
    const std::string given = (world_ / "given").string();
    return {{{"--help"}, HelpText()},
            {{"--version"}, VersionText()},
            {{"--help", "--data", given}, HelpText()},
            {{"--version", "--data", given}, VersionText()}};
  }

  // The program, in the world, with that display (none with nullopt).
  test_process::Result Run(const std::vector<std::string>& args,
                           const std::optional<std::string>& display) const {
    test_process::Start start;
    start.args = args;
    start.folder = world_.string();
    start.environment = {{"HOME", (world_ / "home").string()},
                         {"XDG_DATA_HOME", (world_ / "xdg").string()},
                         {"XDG_RUNTIME_DIR", (world_ / "run").string()},
                         {"XDG_CONFIG_HOME", std::nullopt},
                         {"XDG_CACHE_HOME", std::nullopt},
                         {"DISPLAY", display},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"SDL_VIDEODRIVER", std::nullopt}};
    start.secondsAllowed = kSecondsAllowed;
    return test_process::RunProgram(QUENDA_GAME_EXE, start);
  }

  // Runs the case and checks what it printed, its end and the folders.
  test_process::Result RunAndCheck(const Case& c, const std::optional<std::string>& display) {
    const std::vector<std::string> before = Listing(world_);
    const test_process::Result run = Run(c.args, display);
    EXPECT_EQ(run.exitCode, 0) << "(-1: still running after " << kSecondsAllowed << " s)";
    EXPECT_EQ(run.out, c.text);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Changes(before, Listing(world_)), std::vector<std::string>{});
    return run;
  }

  static std::string Line(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    return line;
  }

  fs::path top_;  // the world and, beside it, the X server's log
  fs::path world_;
};

TEST_F(HelpAndVersion, WithoutADisplayTheyPrintTheirTextAndLeaveEveryFolderAsItWas) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Line(c.args));
    RunAndCheck(c, std::nullopt);
  }
}

// On a display where the game could open its window, the program never
// connects to it.
TEST_F(HelpAndVersion, OnALiveDisplayTheyOpenNoWindowAndLeaveEveryFolderAsItWas) {
  const LiveDisplay display(top_ / "x.log");
  if (display.Name().empty()) GTEST_SKIP() << "Xvfb did not start (scripts/deps.sh installs it)";
  // The server's log names a client that connects: here xdpyinfo's.
  test_process::Start probe;
  probe.args = {"-c", "exec xdpyinfo >/dev/null"};
  probe.environment = {{"DISPLAY", display.Name()}};
  const test_process::Result seen = test_process::RunProgram("/bin/sh", probe);
  ASSERT_EQ(seen.exitCode, 0) << "xdpyinfo (x11-utils) did not reach " << display.Name();
  ASSERT_TRUE(display.ConnectedFrom(seen.pid)) << "the X server does not log its clients";
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Line(c.args));
    const test_process::Result run = RunAndCheck(c, display.Name());
    EXPECT_FALSE(display.ConnectedFrom(run.pid));
  }
}

}  // namespace
#endif
