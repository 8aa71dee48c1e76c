// A portable data folder that its user cannot write: the game keeps its save
// in the user's folder, and the save left in the data folder is a second one,
// which it reads when it holds the later play but never changes. Whatever
// the two files are (damaged, unreadable, dated ahead of the clock), an
// intact save is never replaced by the defaults or by older values.
//
// Every case runs the whole game headless as a user other than root (the
// nobody user, with the data folder left root's; a test run by an ordinary
// user takes the folder's write permission away instead), on real files:
// start-up, a new game, back to the title, the window closed. It gives the
// lines said on stderr, the hi-score the game took, and what each file holds
// afterwards.
#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/save.h"
#include "shell/shell_state.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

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
  int hoursOld = 0;         // negative: dated ahead of the clock
  bool unreadable = false;  // the user cannot read it
};
File None() { return File{}; }
File Intact(int32_t hiScore, int hoursOld, bool unreadable = false) {
  return File{true, SaveWith(hiScore), hoursOld, unreadable};
}
File Damaged(int hoursOld) { return File{true, kDamaged, hoursOld, false}; }

struct Case {
  const char* name;
  File own;       // in the user's folder: the save the game writes
  File portable;  // in the read-only data folder
  int32_t hiScoreTaken;
  // Lines on stderr after the first (the read-only data folder's); "{own}"
  // and "{portable}" stand for the two files' paths.
  std::vector<std::string> lines;
  // What the user's folder holds afterwards: the hi-score of its save, and
  // whether the damaged one was set aside.
  std::optional<int32_t> ownAfter;
  bool ownSetAside = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TwoSaves : public ::testing::TestWithParam<Case> {};

std::string Expand(std::string line, const std::string& own, const std::string& portable) {
  for (const auto& [key, value] :
       {std::pair{std::string("{own}"), own}, std::pair{std::string("{portable}"), portable}}) {
    for (size_t at; (at = line.find(key)) != std::string::npos;)
      line.replace(at, key.size(), value);
  }
  return line;
}

void Place(const fs::path& path, const File& file) {
  if (!file.there) return;
  WriteBytes(path, file.bytes);
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(file.hoursOld));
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
  const Bytes portableBefore = ReadBytes(portable);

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
    game.Frames(2);
    RequestedScene = SceneNewGame;
    game.Frames(3);
    RequestedScene = SceneTitle;
    game.Frames(3);
    game.CloseWindow();
    game.Frames(2);
    std::fflush(stderr);
    dup2(testErr, 2);
    test_process::ExitChild(taken && !game.Running() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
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
  } else {
    EXPECT_FALSE(fs::exists(own));
  }
  EXPECT_EQ(fs::exists(userFolder / "savedata.sav.bad"), c.ownSetAside);
  if (c.ownSetAside) {
    EXPECT_EQ(ReadBytes(userFolder / "savedata.sav.bad"), kDamaged);
  }
  EXPECT_TRUE(test_bytes::TemporaryFilesIn(userFolder).empty());
}

const std::string kLeft = "; left as it is, reading the save file {own} instead";
const std::string kReadingPortable = "reading the save file {portable} instead";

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
        // A portable save dated ahead of the clock never counts as newer.
        Case{"PortableDatedAheadOfTheClock",
             Intact(88888, 0),
             Intact(77777, -24 * 365 * 4),
             88888,
             {"quenda-vox: the save file {portable} is dated later than now; reading the game's "
              "own, {own}"},
             88888},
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
        // Two intact saves: the later play wins.
        Case{"PortableNewer", Intact(10000, 2), Intact(20000, 1), 20000, {}, 20000},
        Case{"OwnNewer", Intact(30000, 1), Intact(40000, 2), 30000, {}, 30000},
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

}  // namespace
#endif
