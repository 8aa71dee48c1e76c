// Where the game reads and writes its files: the data folder's order (--data,
// the portable ./Data_b/, the installed folder beside the program), the
// folder of written files (the data folder in the portable layout, else the
// user's XDG data folder, made private when first written to), and the real
// game writing its save there and nowhere else.
#include "shell/game_files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/save.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "tests/support/bytes.h"
#include "tests/support/environment.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

using EnvVar = test_env::Scoped;

// A private folder, the working folder while the test runs, open to every
// user (so that an unprivileged child can look into it), with a home folder
// inside it and a program folder "prefix/bin".
class GameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("quenda-files-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "prefix/bin");
    fs::permissions(dir_, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::current_path(dir_);
    ResetGameFiles();
  }
  void TearDown() override {
    ResetGameFiles();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& rel) const { return (dir_ / rel).string(); }
  std::string Program() const { return Path("prefix/bin"); }
  void MakeInstalled() const { fs::create_directories(dir_ / "prefix/share/quenda-vox/Data_b"); }
  fs::path old_, dir_;
};

TEST_F(GameFilesTest, InstalledDataFolderIsBesideTheProgramsBinFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/bin", "/usr/share/quenda-vox/Data_b"},
      {"/usr/bin/", "/usr/share/quenda-vox/Data_b"},
      {"/opt/quenda/bin", "/opt/quenda/share/quenda-vox/Data_b"},
      {"/usr/local/games/../bin", "/usr/local/share/quenda-vox/Data_b"},
      {"", ""},
  };
  for (const auto& [program, data] : cases)
    EXPECT_EQ(InstalledDataFolder(program), data) << program;
}

TEST_F(GameFilesTest, TheDataFolderIsTheFirstThereAndDecidesWhereFilesAreWritten) {
  const std::string user = Path("xdg/quenda-vox");
  struct Case {
    const char* what;
    bool option, portable, beside, installed;
    DataFolderSource source;
    std::string data, write;
  };
  const Case cases[] = {
      {"all four", true, true, true, true, DataFolderSource::Option, Path("given"), user},
      {"--data alone", true, false, false, false, DataFolderSource::Option, Path("given"), user},
      {"portable and the rest", false, true, true, true, DataFolderSource::Portable, "./Data_b/",
       ""},
      {"portable alone", false, true, false, false, DataFolderSource::Portable, "./Data_b/", ""},
      {"beside the program and installed", false, false, true, true,
       DataFolderSource::BesideProgram, Path("prefix/bin/Data_b"), ""},
      {"beside the program alone", false, false, true, false, DataFolderSource::BesideProgram,
       Path("prefix/bin/Data_b"), ""},
      {"installed alone", false, false, false, true, DataFolderSource::Installed,
       Path("prefix/share/quenda-vox/Data_b"), user},
      {"none", false, false, false, false, DataFolderSource::None, "", user},
  };
  EnvVar xdg("XDG_DATA_HOME", Path("xdg"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "given");
    fs::remove_all(dir_ / "Data_b");
    fs::remove_all(dir_ / "prefix/share");
    fs::remove_all(dir_ / "prefix/bin/Data_b");
    if (c.option) fs::create_directories(dir_ / "given");
    if (c.portable) fs::create_directories(dir_ / "Data_b");
    if (c.beside) fs::create_directories(dir_ / "prefix/bin/Data_b");
    if (c.installed) MakeInstalled();
    testing::internal::CaptureStderr();
    LocateGameFiles(c.option ? Path("given") : "", Program());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(DataFolderFoundBy(), c.source);
    EXPECT_EQ(DataFolder(), c.data);
    EXPECT_EQ(WriteFolder(), c.write);
    EXPECT_EQ(WrittenFilePath("savedata.sav"),
              c.write.empty() ? "savedata.sav" : c.write + "/savedata.sav");
    if (c.source == DataFolderSource::None) {
      EXPECT_EQ(err, "quenda-vox: no data folder: none of ./Data_b/, " + Path("prefix/bin/Data_b") +
                         " and " + Path("prefix/share/quenda-vox/Data_b") + " is there\n");
    } else {
      EXPECT_EQ(err, "");
    }
  }
  // The folder is not made before anything is written.
  EXPECT_FALSE(fs::exists(dir_ / "xdg"));
}

TEST_F(GameFilesTest, TheUsersFolderFollowsXdgDataHomeElseTheHomeFolder) {
  const std::string home = Path("home");
  struct Case {
    std::optional<std::string> xdg;
    std::string write;
  };
  const Case cases[] = {
      {Path("xdg"), Path("xdg") + "/quenda-vox"},
      {std::nullopt, home + "/.local/share/quenda-vox"},
      {"", home + "/.local/share/quenda-vox"},
      {"relative/data", home + "/.local/share/quenda-vox"},  // not absolute: ignored
  };
  EnvVar homeVar("HOME", home);
  MakeInstalled();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(UserWriteFolder(), c.write);
    LocateGameFiles("", Program());
    EXPECT_EQ(WriteFolder(), c.write);
  }
}

// A home folder given as a relative path would name one folder before the
// game enters its data folder (where the lock is taken) and another after
// (where the save is read): it is ignored as a relative XDG_DATA_HOME is, and
// the user database's home folder is taken instead. Whatever the variables
// hold, the folder of the written files is an absolute path.
TEST_F(GameFilesTest, ARelativeHomeIsIgnored) {
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->pw_dir[0], '/');
  const std::string fromDatabase = std::string(entry->pw_dir) + "/.local/share/quenda-vox";
  const struct {
    std::optional<std::string> home;
    std::string write;
  } cases[] = {
      {"relhome", fromDatabase},
      {"./relhome", fromDatabase},
      {"", fromDatabase},
      {std::nullopt, fromDatabase},
      {Path("home"), Path("home") + "/.local/share/quenda-vox"},
  };
  EnvVar xdg("XDG_DATA_HOME", std::nullopt);
  MakeInstalled();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home.value_or("(unset)"));
    EnvVar homeVar("HOME", c.home);
    EXPECT_EQ(UserWriteFolder(), c.write);
    LocateGameFiles("", Program());
    EXPECT_EQ(WriteFolder(), c.write);
  }
}

TEST_F(GameFilesTest, TheWriteFolderIsMadePrivateWhenFirstUsed) {
  EnvVar xdg("XDG_DATA_HOME", Path("home/.local/share"));
  fs::create_directories(dir_ / "home/.local");
  fs::permissions(dir_ / "home/.local", fs::perms(0755));
  MakeInstalled();
  LocateGameFiles("", Program());
  ASSERT_EQ(WriteFolder(), Path("home/.local/share/quenda-vox"));
  const mode_t oldMask = umask(0);  // the modes are the game's own, not the umask's
  EXPECT_TRUE(PrepareWriteFolder());
  umask(oldMask);
  auto mode = [&](const char* rel) {
    struct stat st {};
    EXPECT_EQ(stat(Path(rel).c_str(), &st), 0) << rel;
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode("home/.local/share/quenda-vox"), 0700u);
  EXPECT_EQ(mode("home/.local/share"), 0700u);  // made on the way
  EXPECT_EQ(mode("home/.local"), 0755u);        // already there: kept
  EXPECT_TRUE(PrepareWriteFolder());            // there now
  // Something else in the way.
  fs::remove_all(dir_ / "home/.local/share");
  test_bytes::WriteBytes(dir_ / "home/.local/share", {1});
  EXPECT_FALSE(PrepareWriteFolder());
}

// Runs `check` where the portable data folder cannot be written: as an
// unprivileged user when the test runs as root (to whom every folder is
// writable), else with the folder's write permission taken away.
bool WhereDataIsReadOnly(const fs::path& data, const std::function<bool()>& check) {
  if (geteuid() != 0) {
    fs::permissions(data, fs::perms(0555));
    const bool ok = check();
    fs::permissions(data, fs::perms(0755));
    return ok;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(GameFilesTest, AReadOnlyPortableFolderSendsTheSaveToTheUsersFolderAndSaysSo) {
  fs::create_directories(dir_ / "Data_b");
  fs::permissions(dir_ / "Data_b", fs::perms(0755));
  EnvVar xdg("XDG_DATA_HOME", Path("xdg"));
  const std::string expected =
      "quenda-vox: the data folder ./Data_b/ cannot be written; saving in " +
      Path("xdg/quenda-vox") + " instead\n";
  EXPECT_TRUE(WhereDataIsReadOnly(dir_ / "Data_b", [&] {
    testing::internal::CaptureStderr();
    LocateGameFiles("", Program());
    const std::string err = testing::internal::GetCapturedStderr();
    return DataFolderFoundBy() == DataFolderSource::Portable && DataFolder() == "./Data_b/" &&
           WriteFolder() == Path("xdg/quenda-vox") && err == expected;
  }));
}

// A run that writes nothing (a playback) has nothing to say about where it
// would write.
TEST_F(GameFilesTest, ARunThatWritesNothingSaysNothingOfAReadOnlyFolder) {
  fs::create_directories(dir_ / "Data_b");
  fs::permissions(dir_ / "Data_b", fs::perms(0755));
  EnvVar xdg("XDG_DATA_HOME", Path("xdg"));
  EXPECT_TRUE(WhereDataIsReadOnly(dir_ / "Data_b", [&] {
    testing::internal::CaptureStderr();
    LocateGameFiles("", Program(), false);
    const std::string err = testing::internal::GetCapturedStderr();
    return DataFolder() == "./Data_b/" && WriteFolder() == Path("xdg/quenda-vox") && err.empty();
  }));
}

// ---- the real game ----

using harness::Game;
using test_bytes::Bytes;
using test_bytes::Int32At;
using test_bytes::ReadBytes;

TEST(GameFilesInGame, WithDataGivenTheSaveGoesIntoTheUsersFolderOnly) {
  Game game;
  LaunchOptions launch;
  launch.dataFolder = game.DataDir();  // not the portable layout, though it is there too
  ASSERT_EQ(game.Start(launch), 0);
  EXPECT_EQ(DataFolderFoundBy(), DataFolderSource::Option);
  EXPECT_GT(TitleSheet, 0);  // the data loaded
  game.CloseWindow();
  game.Frames(2);
  const std::string folder = game.UserDataDir() + "/quenda-vox";
  EXPECT_EQ(ReadBytes(folder + "/savedata.sav").size(), 96u);
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(fs::exists(game.SavePath()));
  EXPECT_TRUE(test_bytes::TemporaryFilesIn(folder).empty());
}

// With --data the save is the user's only: a newer one inside the data
// folder is none of this game's (it may be a portable copy's).
TEST(GameFilesInGame, WithDataGivenANewerSaveInTheDataFolderIsNotRead) {
  harness::Options options;
  Bytes inData(96, 0), users(96, 0);
  inData[SaveData::windowScale] = 1;
  users[SaveData::windowScale] = 3;
  options.saveFile = inData;
  options.withSaveFile = true;
  Game game(options);
  const fs::path folder = fs::path(game.UserDataDir()) / "quenda-vox";
  fs::create_directories(folder);
  test_bytes::WriteBytes(folder / "savedata.sav", users);
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(folder / "savedata.sav", now - std::chrono::hours(2));
  fs::last_write_time(game.SavePath(), now - std::chrono::hours(1));
  LaunchOptions launch;
  launch.dataFolder = game.DataDir();
  ASSERT_EQ(game.Start(launch), 0);
  EXPECT_EQ(DataFolderFoundBy(), DataFolderSource::Option);
  EXPECT_EQ(WindowScale, 3);
}

TEST(GameFilesInGame, ThePortableLayoutReadsAndWritesTheSaveInTheDataFolder) {
  harness::Options options;
  Bytes save(96, 0);
  save[SaveData::bgmVolumePercent] = 30;
  save[SaveData::seVolumeTenths] = 4;
  save[SaveData::windowScale] = 1;
  options.saveFile = save;
  options.withSaveFile = true;
  Game game(options);
  ASSERT_EQ(game.Start(), 0);
  EXPECT_EQ(DataFolderFoundBy(), DataFolderSource::Portable);
  EXPECT_EQ(WindowScale, 1);
  game.CloseWindow();
  game.Frames(2);
  const Bytes written = game.ReadSaveFile();
  ASSERT_EQ(written.size(), 96u);
  EXPECT_EQ(Int32At(written, SaveData::bgmVolumePercent), 30);
  EXPECT_EQ(Int32At(written, SaveData::seVolumeTenths), 4);
  EXPECT_FALSE(fs::exists(game.UserDataDir()));
}

// A portable data folder that cannot be written sends the saves to the
// user's folder, and the records kept in the data folder before still count:
// start-up reads the newer of the two saves.
TEST(GameFilesInGame, AReadOnlyPortableFolderReadsTheNewerOfTheTwoSaves) {
  const auto saveWithScale = [](int scale) {
    Bytes save(96, 0);
    save[SaveData::bgmVolumePercent] = 30;
    save[SaveData::windowScale] = static_cast<uint8_t>(scale);
    return save;
  };
  const struct {
    const char* what;
    bool inData, inUsers;
    bool dataNewer;
    int scale;  // the window scale that start-up takes
  } cases[] = {
      {"the data folder's is newer", true, true, true, 1},
      {"the user's is newer", true, true, false, 3},
      {"only the data folder's", true, false, false, 1},
      {"only the user's", false, true, false, 3},
      {"neither", false, false, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Options options;
    options.withSaveFile = c.inData;
    options.saveFile = saveWithScale(1);
    Game game(options);
    const fs::path users = fs::path(game.UserDataDir()) / "quenda-vox";
    fs::create_directories(users);
    if (c.inUsers) test_bytes::WriteBytes(users / "savedata.sav", saveWithScale(3));
    if (c.inData && c.inUsers) {
      const auto now = fs::file_time_type::clock::now();
      fs::last_write_time(game.SavePath(), now - std::chrono::hours(c.dataNewer ? 1 : 2));
      fs::last_write_time(users / "savedata.sav", now - std::chrono::hours(c.dataNewer ? 2 : 1));
    }
    // An unprivileged user (running as root) may write only the user's folder.
    if (geteuid() == 0) {
      fs::permissions(game.UserDataDir(), fs::perms::all);
      fs::permissions(users, fs::perms::all);
      if (c.inUsers) fs::permissions(users / "savedata.sav", fs::perms::all);
    }
    EXPECT_TRUE(WhereDataIsReadOnly(game.DataDir(), [&] {
      testing::internal::CaptureStderr();
      const int started = game.Start();
      const std::string err = testing::internal::GetCapturedStderr();
      const bool ok = started == 0 && DataFolderFoundBy() == DataFolderSource::Portable &&
                      WriteFolder() == users.string() && WindowScale == c.scale;
      if (!ok)
        std::fprintf(stderr, "start %d, scale %d, said: %s", started, WindowScale, err.c_str());
      return ok;
    }));
  }
}

}  // namespace
