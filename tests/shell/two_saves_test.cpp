// A portable data folder that its user cannot write: the game keeps its save
// in the user's folder, and the save left in the data folder is a second one,
// which it reads when it holds the later play but never changes. Whatever
// the two files are (damaged, unreadable, dated ahead of the clock or on a
// date that cannot be read), an intact save is never replaced by the defaults
// or by older values, and the user's own save that the game did not read is
// kept beside it before the game first saves over it.
//
// Every case runs the whole game as a user other than root (the nobody user,
// with the data folder left root's; a test run by an ordinary user takes the
// folder's write permission away instead), on real files. The cases with
// ./Data_b run it headless here: start-up, a new game, back to the title, the
// window closed. The cases with Data_b beside the program run the program
// itself, copied beside a data folder and started from another folder. Each
// gives the lines said on stderr, the hi-score the game took, and what each
// file holds afterwards.
#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/save.h"
#include "shell/shell_state.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using test_bytes::Bytes;
using test_bytes::Int32At;
using test_bytes::ReadBytes;
using test_bytes::WriteBytes;

constexpr uid_t kNobody = 65534;

// A save as the game writes it, with this normal-mode hi-score.
Bytes SaveWith(int32_t hiScore) {
  Bytes image(96, 0);
  auto put = [&](int offset, int32_t v) {
    for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(uint32_t(v) >> (8 * i));
  };
  put(SaveData::bgmVolumePercent, 70);
  put(SaveData::seVolumeTenths, 10);
  put(SaveData::windowScale, 2);
  put(SaveData::formatNumber, 2);
  put(SaveData::normalHiScore, hiScore);
  std::memcpy(&image[SaveData::normalVersion], "  1.00", 6);
  std::memcpy(&image[SaveData::randomVersion], "  1.00", 6);
  return image;
}

const Bytes kDamaged = [] {
  Bytes b(50);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + 11);
  return b;
}();

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One of the two save files before the run.
struct File {
  bool there = false;
  Bytes bytes;
  int hoursOld = 0;          // negative: dated ahead of the clock
  bool unreadable = false;   // the user cannot read it
  bool dateUnknown = false;  // dated where the game cannot read the date
};
File None() { return File{}; }
File Intact(int32_t hiScore, int hoursOld, bool unreadable = false) {
  return File{true, SaveWith(hiScore), hoursOld, unreadable};
}
File Damaged(int hoursOld) { return File{true, kDamaged, hoursOld, false}; }
// Dated in the year 2300: the file's date is there, but the clock of the
// file library (a 64-bit count of nanoseconds) ends in 2262, so the game
// cannot read it.
File Undated(int32_t hiScore) { return File{true, SaveWith(hiScore), 0, false, true}; }
constexpr time_t kYear2300 = 10413792000;

struct Case {
  const char* name;
  File own;       // in the user's folder: the save the game writes
  File portable;  // in the read-only data folder
  int32_t hiScoreTaken;
  // Lines on stderr after the first (the read-only data folder's); "{own}"
  // and "{portable}" stand for the two files' paths, "{folder}" for the
  // user's folder.
  std::vector<std::string> lines;
  // What the user's folder holds afterwards: the hi-score of its save, and
  // whether the damaged one was set aside.
  std::optional<int32_t> ownAfter;
  bool ownSetAside = false;
  // Earlier copies of the user's save kept there before the run
  // (savedata.sav.old, .old.1, ...), and the one that holds the user's save
  // afterwards, if it was kept.
  int keptBefore = 0;
  std::optional<int> keptAt = std::nullopt;
  // False: the run ends right after start-up, before anything is saved (as
  // a run that is killed or cannot open its window).
  bool plays = true;
  // The user's save is removed after start-up, before the first save.
  bool ownGoneBeforeTheFirstSave = false;
  // The user's folder can no longer be written after start-up.
  bool ownFolderReadOnlyBeforeTheFirstSave = false;
  // The window is closed right after start-up: the quit's save is the only
  // one.
  bool quitsAtOnce = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TwoSaves : public ::testing::TestWithParam<Case> {};

std::string Expand(std::string line, const std::string& own, const std::string& portable) {
  const std::string folder = fs::path(own).parent_path().string();
  for (const auto& [key, value] :
       {std::pair{std::string("{own}"), own}, std::pair{std::string("{portable}"), portable},
        std::pair{std::string("{folder}"), folder}}) {
    for (size_t at; (at = line.find(key)) != std::string::npos;)
      line.replace(at, key.size(), value);
  }
  return line;
}

// Dates are counted back from one moment taken once, so that two files of
// the same age carry the same date to the nanosecond.
void Place(const fs::path& path, const File& file) {
  static const fs::file_time_type now = fs::file_time_type::clock::now();
  if (!file.there) return;
  WriteBytes(path, file.bytes);
  if (file.dateUnknown) {
    const timespec times[2] = {{kYear2300, 0}, {kYear2300, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  } else {
    fs::last_write_time(path, now - std::chrono::hours(file.hoursOld));
  }
}

// Whether this system keeps a date of the year 2300 on the file and the
// game's file library cannot read it (else the undated cases cannot be set up).
bool DateUnknownHere(const fs::path& path) {
  std::error_code error;
  static_cast<void>(fs::last_write_time(path, error));
  return static_cast<bool>(error);
}

// A copy of the user's save kept before a run: small and different each.
Bytes EarlierKept(int k) {
  return Bytes(static_cast<size_t>(k + 1), static_cast<uint8_t>(0xC0 + k));
}

// The name of the k-th kept copy of the save at `save`.
fs::path KeptPath(const fs::path& save, int k) {
  return save.string() + ".old" + (k == 0 ? "" : "." + std::to_string(k));
}

// The kept copies beside the user's save afterwards: the earlier ones as
// they were, the user's save at `at` (when kept) with its exact bytes, and no
// other.
void ExpectKept(const fs::path& own, int before, std::optional<int> at, const Bytes& ownBytes) {
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(KeptPath(own, k));
    if (k < before) {
      EXPECT_EQ(ReadBytes(KeptPath(own, k)), EarlierKept(k));
    } else if (at && k == *at) {
      EXPECT_EQ(ReadBytes(KeptPath(own, k)), ownBytes);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(KeptPath(own, k))));
    }
  }
}

TEST_P(TwoSaves, AnIntactSaveIsNeverLost) {
  const Case& c = GetParam();
  harness::Options options;
  harness::Game game(options);
  const fs::path dir = game.Dir();
  const fs::path userFolder = fs::path(game.UserDataDir()) / "quenda-vox";
  const fs::path own = userFolder / "savedata.sav";
  const fs::path portable = game.SavePath();
  fs::create_directories(userFolder);
  Place(own, c.own);
  Place(portable, c.portable);
  if ((c.own.dateUnknown && !DateUnknownHere(own)) ||
      (c.portable.dateUnknown && !DateUnknownHere(portable)))
    GTEST_SKIP() << "this system reads a file date of the year 2300";
  for (int k = 0; k < c.keptBefore; ++k) WriteBytes(KeptPath(own, k), EarlierKept(k));
  const Bytes portableBefore = ReadBytes(portable);
  const Bytes ownBefore = ReadBytes(own);

  // Everything the user's, but the data folder and its save.
  const bool root = geteuid() == 0;
  if (root) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.path().string().rfind(game.DataDir(), 0) != 0) {
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
      }
    }
    ASSERT_EQ(lchown(dir.c_str(), kNobody, kNobody), 0);
    if (c.own.unreadable) {
      ASSERT_EQ(chown(own.c_str(), 0, 0), 0);
      fs::permissions(own, fs::perms(0600));
    }
    if (c.portable.unreadable) {
      fs::permissions(portable, fs::perms(0600));
    }
  } else {
    fs::permissions(game.DataDir(), fs::perms(0555));
    if (c.own.unreadable) fs::permissions(own, fs::perms(0));
    if (c.portable.unreadable) fs::permissions(portable, fs::perms(0));
  }

  const fs::path errFile = dir / "child.err";
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // The test's own stderr comes back before the child ends: a build with
    // coverage counters says there that this user cannot write them.
    const int testErr = dup(2);
    dup2(fd, 2);
    if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      test_process::ExitChild(3);
    if (game.Start() != 0) {
      dup2(testErr, 2);
      test_process::ExitChild(4);
    }
    const bool taken = HiScores[0].score == c.hiScoreTaken;
    if (!c.plays) {
      std::fflush(stderr);
      dup2(testErr, 2);
      test_process::ExitChild(taken ? 0 : 1);
    }
    if (c.ownGoneBeforeTheFirstSave) fs::remove(own);
    if (c.ownFolderReadOnlyBeforeTheFirstSave) fs::permissions(userFolder, fs::perms(0500));
    if (!c.quitsAtOnce) {
      game.Frames(2);
      RequestedScene = SceneNewGame;
      game.Frames(3);
      RequestedScene = SceneTitle;
      game.Frames(3);
    }
    game.CloseWindow();
    game.Frames(2);
    std::fflush(stderr);
    dup2(testErr, 2);
    test_process::ExitChild(taken && !game.Running() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (c.ownFolderReadOnlyBeforeTheFirstSave) fs::permissions(userFolder, fs::perms(0700));
  if (!root) {
    fs::permissions(game.DataDir(), fs::perms(0755));
    if (c.own.unreadable) fs::permissions(own, fs::perms(0600));
    if (c.portable.unreadable) fs::permissions(portable, fs::perms(0600));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the game took another hi-score than " << c.hiScoreTaken;

  std::ifstream in(errFile);
  const std::vector<std::string> lines =
      Lines(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  std::vector<std::string> expected = {
      "quenda-vox: the data folder ./Data_b/ cannot be written; saving in " + userFolder.string() +
      " instead"};
  for (const std::string& line : c.lines)
    expected.push_back(Expand(line, own.string(), "./Data_b/savedata.sav"));
  EXPECT_EQ(lines, expected);

  // The portable save is never changed.
  EXPECT_EQ(ReadBytes(portable), portableBefore);
  if (c.ownAfter) {
    const Bytes after = ReadBytes(own);
    ASSERT_EQ(after.size(), 96u);
    EXPECT_EQ(Int32At(after, SaveData::normalHiScore), *c.ownAfter);
    // A save that the run did not write is the same file.
    const bool held = std::any_of(c.lines.begin(), c.lines.end(), [](const std::string& line) {
      return line.find("nothing is saved in this run") != std::string::npos;
    });
    if (!c.plays || held) {
      EXPECT_EQ(after, ownBefore);
    }
  } else {
    EXPECT_FALSE(fs::exists(own));
  }
  EXPECT_EQ(fs::exists(userFolder / "savedata.sav.bad"), c.ownSetAside);
  if (c.ownSetAside) {
    EXPECT_EQ(ReadBytes(userFolder / "savedata.sav.bad"), kDamaged);
  }
  ExpectKept(own, c.keptBefore, c.keptAt, ownBefore);
  EXPECT_TRUE(test_bytes::TemporaryFilesIn(userFolder).empty());
}

const std::string kLeft = "; left as it is, reading the save file {own} instead";
const std::string kReadingPortable = "reading the save file {portable} instead";
const std::string kPortableIsLater =
    "quenda-vox: the save file {portable} is dated later than the game's own, {own}; reading it "
    "instead";
const std::string kOwnUndated =
    "quenda-vox: the date of the save file {own} cannot be read; reading the save file {portable} "
    "instead";
const std::string kOwnKept =
    "quenda-vox: the save file {own} was not read in this run; kept as {own}.old, and saving in "
    "its place";
const std::string kPortableAhead =
    "quenda-vox: the save file {portable} is dated later than now; reading the game's own, {own}";

INSTANTIATE_TEST_SUITE_P(
    Saves, TwoSaves,
    ::testing::Values(
        // A damaged or unreadable portable save, newer: the user's is read
        // and kept.
        Case{"DamagedPortableNewer",
             Intact(55555, 1),
             Damaged(0),
             55555,
             {"quenda-vox: the save file {portable} is damaged (50 bytes, not 96)" + kLeft},
             55555},
        Case{"UnreadablePortableNewer",
             Intact(55555, 1),
             Intact(11111, 0, true),
             55555,
             {"quenda-vox: cannot read the save file {portable}: Permission denied; reading the "
              "save file {own} instead"},
             55555},
        // A damaged newer save of the user's beside an intact older
        // portable one: the damaged one is set aside and the portable one
        // read and carried on.
        Case{"DamagedOwnNewer",
             Damaged(0),
             Intact(33333, 1),
             33333,
             {"quenda-vox: the save file {own} is damaged (50 bytes, not 96); kept as {own}.bad, " +
              kReadingPortable},
             33333,
             true},
        // The user's save cannot be read: the portable one is read, and the
        // user's is never written over.
        Case{
            "UnreadableOwn",
            Intact(44444, 0, true),
            Intact(22222, 1),
            22222,
            {"quenda-vox: cannot read the save file {own}: Permission denied; " + kReadingPortable +
             ", and nothing is saved in this run so that the file stays as it is"},
            44444},
        // Two intact saves, by their dates: the portable one dated later
        // (and not later than now) wins, and the user's, not read, is kept
        // before the game saves over it. Dated ahead of the clock, or on a
        // date that cannot be read, the portable one never counts as the
        // later; the user's save on a date that cannot be read counts as the
        // earlier.
        Case{"PortableNewer",
             Intact(500, 2),
             Intact(100, 1),
             100,
             {kPortableIsLater, kOwnKept},
             100,
             false,
             0,
             0},
        Case{"OwnNewer", Intact(30000, 1), Intact(40000, 2), 30000, {}, 30000},
        Case{"PortableDatedAheadOfTheClock",
             Intact(88888, 0),
             Intact(77777, -24 * 365 * 4),
             88888,
             {kPortableAhead},
             88888},
        Case{"PortableNewerOwnUndated",
             Undated(600),
             Intact(200, 1),
             200,
             {kOwnUndated, kOwnKept},
             200,
             false,
             0,
             0},
        Case{"PortableAheadOfTheClockOwnUndated",
             Undated(700),
             Intact(300, -24 * 365 * 4),
             700,
             {kPortableAhead},
             700},
        Case{"PortableUndated", Intact(800, 2), Undated(400), 800, {}, 800},
        Case{"BothUndated", Undated(900), Undated(500), 900, {}, 900},
        // The user's save is kept under the first free name: the copies
        // kept before stay as they are. With every name taken, nothing is
        // saved in that run.
        Case{"EarlierCopiesKept",
             Intact(500, 2),
             Intact(100, 1),
             100,
             {kPortableIsLater,
              "quenda-vox: the save file {own} was not read in this run; kept as {own}.old.2, and "
              "saving in its place"},
             100,
             false,
             2,
             2},
        Case{"EveryNameForACopyTaken",
             Intact(500, 2),
             Intact(100, 1),
             100,
             {kPortableIsLater,
              "quenda-vox: the save file {own} was not read and cannot be set aside ({own}.old to "
              "{own}.old.4 all hold earlier saves already); nothing is saved in this run so that "
              "the file stays as it is"},
             500,
             false,
             5},
        // A run that saves nothing moves nothing.
        Case{"NothingSaved",
             Intact(500, 2),
             Intact(100, 1),
             100,
             {kPortableIsLater},
             500,
             false,
             0,
             std::nullopt,
             false},
        // The user's save cannot be kept at the first save (its folder can
        // no longer be written): nothing is saved, said once, and the
        // user's save stays as it is.
        Case{"UsersSaveCannotBeKept",
             Intact(500, 2),
             Intact(100, 1),
             100,
             {kPortableIsLater,
              "quenda-vox: the save file {own} was not read and cannot be set aside (Permission "
              "denied); nothing is saved in this run so that the file stays as it is",
              "quenda-vox: cannot write the replay of this game into {folder}/replays: No such "
              "file or directory"},
             500,
             false,
             0,
             std::nullopt,
             true,
             false,
             true},
        // Nothing left to keep at the first save: the save is written.
        Case{"UsersSaveGoneBeforeTheFirstSave",
             Intact(500, 2),
             Intact(100, 1),
             100,
             {kPortableIsLater},
             100,
             false,
             0,
             std::nullopt,
             true,
             true},
        // The same when the quit's save is the only one.
        Case{"UsersSaveGoneThenTheWindowClosed",
             Intact(500, 2),
             Intact(100, 1),
             100,
             {kPortableIsLater},
             100,
             false,
             0,
             std::nullopt,
             true,
             true,
             false,
             true},
        // Dated alike: the portable one is not the later, and the user's is
        // read, as it is.
        Case{"SameDate", Intact(500, 1), Intact(100, 1), 500, {}, 500},
        // Only one of them there.
        Case{"OnlyPortable", None(), Intact(50000, 1), 50000, {}, 50000},
        // Neither can be taken: the defaults, the user's set aside.
        Case{"BothDamaged",
             Damaged(0),
             Damaged(1),
             0,
             {"quenda-vox: the save file {own} is damaged (50 bytes, not 96); kept as {own}.bad, "
              "starting with the default settings",
              "quenda-vox: the save file {portable} is damaged (50 bytes, not 96); left as it is, "
              "starting with the default settings"},
             0,
             true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Data_b beside the program ----
//
// The program itself, hard-linked (or copied) into a folder beside a Data_b
// that its user cannot write, started from another folder: it finds the data
// folder through its own file's path, and the same rule holds.

// A new folder, mode 0755, that the other user can enter: under the system's
// temporary folder when every folder above it lets others through, else in
// the build folder (which that user reads the generated data from anyway).
fs::path FolderOthersCanEnter(const std::string& prefix) {
  static int serial = 0;
  fs::path base = fs::temp_directory_path();
  for (fs::path p = base; !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
      base = fs::path(QUENDA_DATA_DIR).parent_path();
      break;
    }
    if (p == p.parent_path()) break;
  }
  for (;;) {
    const fs::path dir =
        base / (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    if (fs::create_directory(dir)) {
      fs::permissions(dir, fs::perms(0755));
      return fs::canonical(dir);
    }
  }
}

// How the program runs: into its title until a hang-up (SIGHUP) ends it,
// saving; without a display (it ends before anything is saved); or
// verifying a recorded game (a playback, which saves nothing).
enum class How { Play, NoDisplay, Verify };

struct BesideCase {
  const char* name;
  How how;
  File own, portable;
  int exitCode;
  // Every line on stderr: "{own}", "{portable}", "{data}" (the data folder)
  // and "{users}" (the user's folder of the game) stand for the paths; a
  // line that ends in "..." stands for any line that begins with the rest.
  std::vector<std::string> lines;
  int32_t ownAfter;  // the hi-score of the user's save afterwards
  bool ownKept;      // the user's save kept as savedata.sav.old
};

void PrintTo(const BesideCase& c, std::ostream* os) { *os << c.name; }

class TwoSavesBesideTheProgram : public ::testing::TestWithParam<BesideCase> {};

// Whether the process has its own handler for the hang-up signal: the game
// sets it once its window is open, and from then on a hang-up saves and
// quits.
bool CatchesHangUp(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0)
      return ((std::stoull(line.substr(7), nullptr, 16) >> (SIGHUP - 1)) & 1) != 0;
  }
  return false;
}

// Removes the folder when the test ends, however it ends.
struct RemovedAtEnd {
  fs::path dir;
  ~RemovedAtEnd() {
    std::error_code error;
    fs::remove_all(dir, error);
  }
};

TEST_P(TwoSavesBesideTheProgram, AnIntactSaveIsNeverLost) {
  const BesideCase& c = GetParam();
  const fs::path dir = FolderOthersCanEnter("quenda-beside");
  const RemovedAtEnd removed{dir};
  const fs::path program = dir / "game" / "quenda-vox";
  const fs::path data = dir / "game" / "Data_b";
  const fs::path start = dir / "elsewhere";
  const fs::path userData = dir / "user-data";
  const fs::path users = userData / "quenda-vox";
  const fs::path runtime = dir / "runtime";
  const fs::path own = users / "savedata.sav";
  const fs::path portable = data / "savedata.sav";
  fs::create_directories(data);
  std::error_code linked;
  fs::create_hard_link(QUENDA_GAME_EXE, program, linked);
  if (linked) fs::copy_file(QUENDA_GAME_EXE, program);
  // The data folder's parts as links into the generated data.
  for (const auto& entry : fs::directory_iterator(QUENDA_DATA_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name != "savedata.sav" && name.rfind(".", 0) != 0)
      fs::create_symlink(entry.path(), data / name);
  }
  for (const fs::path& folder : {start, users, runtime}) fs::create_directories(folder);
  fs::permissions(users, fs::perms(0700));
  fs::permissions(runtime, fs::perms(0700));
  Place(own, c.own);
  Place(portable, c.portable);
  const Bytes ownBefore = ReadBytes(own);
  const Bytes portableBefore = ReadBytes(portable);
  const bool root = geteuid() == 0;
  if (root) {
    for (const fs::path& path : {start, userData, users, runtime, own})
      ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << path;
  } else {
    fs::permissions(data, fs::perms(0555));
  }

  // The program's environment: this one without a display, with the user's
  // folders here.
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name.rfind("XDG_", 0) != 0 &&
        name.rfind("SDL_", 0) != 0)
      environment.push_back(entry);
  }
  environment.push_back("XDG_DATA_HOME=" + userData.string());
  environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
  environment.push_back("SDL_AUDIODRIVER=dummy");
  // SDL's driver that draws nowhere (asked for, so the game takes it) and
  // loads no graphics library, whose own leaks the sanitizer build would see.
  if (c.how == How::Play) environment.push_back("SDL_VIDEODRIVER=dummy");
  std::vector<std::string> args = {program.string()};
  if (c.how == How::Verify) {
    args.push_back("--verify");
    args.push_back(std::string(QUENDA_SOURCE_DIR) + "/tests/golden/stage1_goal.qvr");
  }
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  const fs::path errFile = dir / "program.err";
  // Closed in the child by its exec: from then on, the signal handlers are
  // the program's own.
  int execed[2];
  ASSERT_EQ(pipe2(execed, O_CLOEXEC), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(execed[0]);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int out = open("/dev/null", O_WRONLY);
    if (err < 0 || out < 0 || dup2(err, 2) < 0 || dup2(out, 1) < 0) test_process::ExitChild(3);
    if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      test_process::ExitChild(3);
    if (chdir(start.c_str()) != 0) test_process::ExitChild(3);
    // The hang-up as a terminal's program has it, even when the tests run
    // under nohup.
    std::signal(SIGHUP, SIG_DFL);
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &hangUp, nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    test_process::ExitChild(4);
  }
  close(execed[1]);
  char none;
  while (read(execed[0], &none, 1) < 0 && errno == EINTR) {
  }
  close(execed[0]);
  int status = 0;
  if (c.how == How::Play) {
    // Waits for the game to stand at its title (or to end by itself), then
    // hangs up. The limit only keeps a game that never gets there from
    // holding the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (!CatchesHangUp(pid)) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      if (std::chrono::steady_clock::now() > limit) {
        kill(pid, SIGKILL);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
      kill(pid, SIGHUP);
      waitpid(pid, &status, 0);
    }
  } else {
    waitpid(pid, &status, 0);
  }
  if (!root) fs::permissions(data, fs::perms(0755));

  std::ifstream in(errFile);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << err;
  const std::vector<std::string> lines = Lines(err);
  ASSERT_EQ(lines.size(), c.lines.size()) << err;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string expected = Expand(c.lines[i], own.string(), portable.string());
    for (const auto& [key, value] : {std::pair{std::string("{data}"), data.string()},
                                     std::pair{std::string("{users}"), users.string()}}) {
      for (size_t at; (at = expected.find(key)) != std::string::npos;)
        expected.replace(at, key.size(), value);
    }
    const size_t dots = expected.size() >= 3 ? expected.size() - 3 : 0;
    if (expected.compare(dots, 3, "...") == 0) {
      EXPECT_EQ(lines[i].substr(0, dots), expected.substr(0, dots));
    } else {
      EXPECT_EQ(lines[i], expected);
    }
  }

  EXPECT_EQ(ReadBytes(portable), portableBefore);
  const Bytes after = ReadBytes(own);
  ASSERT_EQ(after.size(), 96u);
  EXPECT_EQ(Int32At(after, SaveData::normalHiScore), c.ownAfter);
  if (c.how != How::Play) {
    EXPECT_EQ(after, ownBefore);
  }
  ExpectKept(own, 0, c.ownKept ? std::optional<int>(0) : std::nullopt, ownBefore);
  EXPECT_TRUE(test_bytes::TemporaryFilesIn(users).empty());
}

const std::string kDataReadOnly =
    "quenda-vox: the data folder {data} cannot be written; saving in {users} instead";
const std::string kHungUp = "quenda-vox: the terminal hung up (SIGHUP); saving and quitting";

INSTANTIATE_TEST_SUITE_P(
    Saves, TwoSavesBesideTheProgram,
    ::testing::Values(BesideCase{"PortableNewer",
                                 How::Play,
                                 Intact(500, 2),
                                 Intact(100, 1),
                                 0,
                                 {kDataReadOnly, kPortableIsLater, kHungUp, kOwnKept},
                                 100,
                                 true},
                      BesideCase{"OwnNewer",
                                 How::Play,
                                 Intact(300, 1),
                                 Intact(400, 2),
                                 0,
                                 {kDataReadOnly, kHungUp},
                                 300,
                                 false},
                      // Ended before it saved anything, the run moves nothing.
                      BesideCase{"PortableNewerWithoutADisplay",
                                 How::NoDisplay,
                                 Intact(500, 2),
                                 Intact(100, 1),
                                 255,
                                 {kDataReadOnly, kPortableIsLater, "quenda-vox: no display..."},
                                 500,
                                 false},
                      // A playback saves nothing and moves nothing.
                      BesideCase{"PortableNewerInAPlayback",
                                 How::Verify,
                                 Intact(500, 2),
                                 Intact(100, 1),
                                 0,
                                 {kPortableIsLater},
                                 500,
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
#endif
