// One copy of the game per save: a second copy that would write the same
// save does not start, whatever its environment; a playback takes no lock and
// runs beside a game; the folder the user links in place of the game's own
// is accepted; another user's file at the lock's name never stops the game.
// The first copy runs here, headless; the second is the real program, run
// without a display (the lock is taken before the window is opened).
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/game_main.h"
#include "platform/os.h"
#include "shell/game_files.h"
#include "shell/replay.h"
#include "shell/save.h"
#include "tests/support/bytes.h"
#include "tests/support/environment.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using harness::Game;
using test_env::Scoped;

constexpr uid_t kOtherUser = 65534;  // nobody
const std::string kAlreadyRunning = "quenda-vox: another copy of QUENDA-VOX is already running\n";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Starts a game that writes in the user's folder (--data given).
int StartWithDataGiven(Game& game) {
  LaunchOptions launch;
  launch.dataFolder = game.DataDir();
  return game.Start(launch);
}

// A second copy started from another environment (without the first one's
// runtime folder, through a link to the same user folder) is refused with
// 255 and one line, before it reads or writes anything.
TEST(SingleCopy, ASecondCopyOfTheSameSaveIsRefusedWhateverItsEnvironment) {
  const fs::path runtime = harness::MakeTempFolder("quenda-runtime");
  fs::permissions(runtime, fs::perms(0700));
  Game game;
  {
    Scoped runtimeVar("XDG_RUNTIME_DIR", runtime.string());
    ASSERT_EQ(StartWithDataGiven(game), 0);
  }
  const fs::path userFolder = fs::path(game.UserDataDir()) / "quenda-vox";
  EXPECT_TRUE(fs::is_regular_file(userFolder / kLockFileName));
  const test_bytes::Bytes save = test_bytes::ReadBytes(userFolder / "savedata.sav");
  const fs::path link = game.Dir() + "/user-data-link";
  fs::create_directory_symlink(game.UserDataDir(), link);
  const struct {
    const char* what;
    std::string userData;
  } cases[] = {{"the same environment but the runtime folder", game.UserDataDir()},
               {"the user's folder through a link", link.string()}};
  Scoped noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scoped userData(test_env::kUserDataVariable, c.userData);
    const test_process::Result second =
        test_process::RunGameWithoutDisplay("--data " + Quoted(game.DataDir()));
    EXPECT_EQ(second.exitCode, 255);
    EXPECT_EQ(second.err, kAlreadyRunning);
  }
  EXPECT_EQ(test_bytes::ReadBytes(userFolder / "savedata.sav"), save);
  // Once the first copy has gone, the next one starts (here: until it finds
  // no display).
  game.CloseWindow();
  game.Frames(2);
  ResetProgramState();
  const test_process::Result next =
      test_process::RunGameWithoutDisplay("--data " + Quoted(game.DataDir()));
  EXPECT_EQ(next.err.find("already running"), std::string::npos) << next.err;
  fs::remove_all(runtime);
}

// The game started here, in-process, is refused the same way, and says so.
TEST(SingleCopy, StartUpStopsWhenAnotherCopyHoldsTheLock) {
  Game game;
  const fs::path folder = fs::path(game.UserDataDir()) / "quenda-vox";
  fs::create_directories(folder);
  const os::LockResult held = os::AcquireLockFile((folder / kLockFileName).string());
  ASSERT_GE(held.token, 0) << held.why;
  testing::internal::CaptureStderr();
  EXPECT_EQ(StartWithDataGiven(game), kExitAlreadyRunning);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kAlreadyRunning);
  EXPECT_FALSE(fs::exists(folder / "savedata.sav"));
  os::ReleaseLockFile(held.token);
}

// --replay and --verify write nothing and take no lock: they run beside a
// game, and they make no folder of the user's (here --replay ends at the
// display, --verify plays the golden game through).
TEST(SingleCopy, APlaybackTakesNoLock) {
  Game game;
  ASSERT_EQ(StartWithDataGiven(game), 0);
  const std::string golden = std::string(QUENDA_SOURCE_DIR) + "/tests/golden/stage1_goal.qvr";
  const fs::path fresh = game.Dir() + "/fresh-user-data";
  const struct {
    const char* option;
    std::string userData;
    int status;
  } cases[] = {{"--verify", game.UserDataDir(), 0},
               {"--replay", game.UserDataDir(), 255},
               {"--verify", fresh.string(), 0},
               {"--replay", fresh.string(), 255}};
  Scoped noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.userData);
    Scoped userData(test_env::kUserDataVariable, c.userData);
    const test_process::Result run = test_process::RunGameWithoutDisplay(
        std::string(c.option) + " " + Quoted(golden) + " --data " + Quoted(game.DataDir()));
    EXPECT_EQ(run.exitCode, c.status) << run.err;
    EXPECT_EQ(run.err.find("already running"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("lock"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(fresh));
}

// The user's data folder for the game may be a link the user made to a
// folder of their own: the lock and the save go there.
TEST(SingleCopy, AUsersOwnLinkForTheGamesFolderIsAccepted) {
  Game game;
  const fs::path elsewhere = game.Dir() + "/elsewhere";
  fs::create_directories(elsewhere);
  fs::permissions(elsewhere, fs::perms(0700));
  fs::create_directories(game.UserDataDir());
  fs::create_directory_symlink(elsewhere, fs::path(game.UserDataDir()) / "quenda-vox");
  testing::internal::CaptureStderr();
  ASSERT_EQ(StartWithDataGiven(game), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::is_regular_file(elsewhere / kLockFileName));
  game.CloseWindow();
  game.Frames(2);
  EXPECT_EQ(test_bytes::ReadBytes(elsewhere / "savedata.sav").size(), 96u);
}

// What stands at the lock's name and is not this user's lock file (another
// user's file, a folder), or a folder that cannot be made, never stops the
// game: it says why in one line, plays, and saves as ever.
TEST(SingleCopy, ALockThatCannotBeTakenNeverStopsTheGame) {
  const struct {
    const char* what;
    bool needsRoot;
    std::string why;  // after the lock's path (or the folder's words)
  } cases[] = {
      {"another user's file", true, ": not a file of this user"},
      {"a folder", false, ": Is a directory"},
      {"a file where the game's folder goes", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) continue;
    Game game;
    const fs::path folder = fs::path(game.UserDataDir()) / "quenda-vox";
    const fs::path lock = folder / kLockFileName;
    const std::string what = c.what;
    std::string expected;
    if (what == "a file where the game's folder goes") {
      fs::create_directories(game.UserDataDir());
      test_bytes::WriteBytes(folder, {1});
      expected = "the folder " + folder.string() + " cannot be made: ";
    } else {
      fs::create_directories(folder);
      if (what == "a folder") fs::create_directory(lock);
      if (what == "another user's file") {
        test_bytes::WriteBytes(lock, {});
        ASSERT_EQ(chown(lock.c_str(), kOtherUser, kOtherUser), 0);
        fs::permissions(lock, fs::perms(0600));
      }
      expected = lock.string() + c.why;
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(StartWithDataGiven(game), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        err.rfind("quenda-vox: cannot take the lock that keeps a second copy out: " + expected, 0),
        0u)
        << err;
    EXPECT_EQ(err.size() - err.rfind("; playing on without it\n"), 24u) << err;
    testing::internal::CaptureStderr();
    game.CloseWindow();
    game.Frames(2);
    const std::string quitErr = testing::internal::GetCapturedStderr();
    if (what != "a file where the game's folder goes") {
      EXPECT_EQ(quitErr, "");
      EXPECT_EQ(test_bytes::ReadBytes(folder / "savedata.sav").size(), 96u);
    } else {
      // The save cannot be written there either, and says so.
      EXPECT_EQ(quitErr.rfind("quenda-vox: cannot write the save file " +
                                  (folder / "savedata.sav").string() + ": ",
                              0),
                0u)
          << quitErr;
    }
  }
}

// Started with its standard input closed, the game gets descriptor 0 for its
// lock file: that is a lock like any other.
TEST(SingleCopy, TheLockWorksWithTheStandardInputClosed) {
  Game game;
  testing::internal::CaptureStderr();  // (its file open first)
  const int saved = dup(0);
  close(0);
  const int started = StartWithDataGiven(game);
  const std::string err = testing::internal::GetCapturedStderr();
  const os::LockResult second =
      os::AcquireLockFile((fs::path(game.UserDataDir()) / "quenda-vox" / kLockFileName).string());
  ResetProgramState();  // gives descriptor 0 back
  if (saved >= 0) {
    dup2(saved, 0);
    close(saved);
  }
  EXPECT_EQ(started, 0);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(second.heldElsewhere);
  os::ReleaseLockFile(second.token);
}

}  // namespace
#endif
