// One copy of the game per save: a second copy that would write the same
// save does not start, whatever its environment and whatever stands at the
// lock file's name; a playback takes no lock and runs beside a game; the
// folder the user links in place of the game's own is accepted; nothing
// another user does stops the game, and a copy that cannot be sure it is
// alone, or whose folder was replaced under it, writes nothing over the save.
// The first copy runs here, headless; the second is the real program, run
// without a display (the lock is taken before the window is opened).
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/game_main.h"
#include "platform/os.h"
#include "shell/game_files.h"
#include "shell/replay.h"
#include "shell/save.h"
#include "shell/shell_state.h"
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
  EXPECT_TRUE(os::AcquireFolderLock(userFolder.string(), kLockFileName).heldElsewhere);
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
  const os::LockResult held = os::AcquireFolderLock(folder.string(), kLockFileName);
  ASSERT_GE(held.token, 0) << held.why;
  testing::internal::CaptureStderr();
  EXPECT_EQ(StartWithDataGiven(game), kExitAlreadyRunning);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kAlreadyRunning);
  EXPECT_FALSE(fs::exists(folder / "savedata.sav"));
  os::ReleaseLock(held.token);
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
  EXPECT_TRUE(os::AcquireFolderLock(elsewhere.string(), kLockFileName).heldElsewhere);
  game.CloseWindow();
  game.Frames(2);
  EXPECT_EQ(test_bytes::ReadBytes(elsewhere / "savedata.sav").size(), 96u);
}

// The lock is the folder's: whatever stands at the lock file's old name (a
// link, a FIFO, a folder, a file nobody can open, another user's file) plays
// no part. The game starts without a word and saves as ever, and a second
// copy is refused all the same.
TEST(SingleCopy, WhatStandsAtTheLockFilesNameChangesNothing) {
  const struct {
    const char* what;
    bool needsRoot;
  } cases[] = {{"a link", false},
               {"a FIFO", false},
               {"a folder", false},
               {"a file nobody can open", false},
               {"another user's file", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) continue;
    Game game;
    const fs::path folder = fs::path(game.UserDataDir()) / "quenda-vox";
    const fs::path lock = folder / kLockFileName;
    const std::string what = c.what;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0700));
    if (what == "a link") fs::create_symlink(game.Dir() + "/nowhere", lock);
    if (what == "a FIFO") {
      ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    }
    if (what == "a folder") fs::create_directory(lock);
    if (what == "a file nobody can open" || what == "another user's file") {
      test_bytes::WriteBytes(lock, {});
      fs::permissions(lock, fs::perms::none);
      if (what == "another user's file") {
        ASSERT_EQ(chown(lock.c_str(), kOtherUser, kOtherUser), 0);
      }
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(StartWithDataGiven(game), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Scoped noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    Scoped userData(test_env::kUserDataVariable, game.UserDataDir());
    const test_process::Result second =
        test_process::RunGameWithoutDisplay("--data " + Quoted(game.DataDir()));
    EXPECT_EQ(second.exitCode, 255);
    EXPECT_EQ(second.err, kAlreadyRunning);
    testing::internal::CaptureStderr();
    game.CloseWindow();
    game.Frames(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(test_bytes::ReadBytes(folder / "savedata.sav").size(), 96u);
  }
}

// A copy that cannot make sure it is alone (its folder cannot be made;
// another user's program holds the folder's lock, which must never stop the
// game) says so in one line, plays on, and writes nothing over the save.
TEST(SingleCopy, ACopyThatCannotBeSureItIsAlonePlaysWithoutSaving) {
  const struct {
    const char* what;
    bool needsRoot;
  } cases[] = {{"a file where the game's folder goes", false},
               {"another user's program holds the folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && geteuid() != 0) continue;
    Game game;
    const fs::path folder = fs::path(game.UserDataDir()) / "quenda-vox";
    const std::string what = c.what;
    std::string why;
    pid_t holder = -1;
    test_bytes::Bytes before;
    if (what == "a file where the game's folder goes") {
      fs::create_directories(game.UserDataDir());
      test_bytes::WriteBytes(folder, {1});
      why = "the folder " + folder.string() + " cannot be made: ";
    } else {
      fs::create_directories(folder);
      fs::permissions(folder, fs::perms(0755));
      before = test_bytes::Bytes(96, 0);
      before[SaveData::formatNumber] = 2;
      before[SaveData::windowScale] = 2;
      test_bytes::WriteBytes(folder / "savedata.sav", before);
      holder = test_process::HoldInChild([&folder] {
        return setgid(kOtherUser) == 0 && setuid(kOtherUser) == 0 &&
               os::AcquireFolderLock(folder.string(), kLockFileName).token >= 0;
      });
      why = "another user's program holds the folder " + folder.string() + ")";
    }
    testing::internal::CaptureStderr();
    ASSERT_EQ(StartWithDataGiven(game), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string start =
        "quenda-vox: cannot make sure that no other copy of the game writes "
        "into " +
        folder.string() + " (" + why;
    EXPECT_EQ(err.rfind(start, 0), 0u) << err;
    EXPECT_TRUE(err.ends_with("); playing on, but nothing is saved in this run\n")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // A setting changed and the game left: nothing is written, nothing said.
    testing::internal::CaptureStderr();
    WindowScale = 3;
    game.CloseWindow();
    game.Frames(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (holder > 0) {
      EXPECT_EQ(test_bytes::ReadBytes(folder / "savedata.sav"), before);
      test_process::EndChild(holder);
    }
  }
}

// The folder of the written files moved away (or replaced) under a running
// copy: a second copy may start on the folder now at that path, and the
// first must not write its older values over that one's save. It says so
// once and saves nothing more.
TEST(SingleCopy, ACopyWhoseFolderWasReplacedWritesNothingMore) {
  Game game;
  ASSERT_EQ(StartWithDataGiven(game), 0);
  const fs::path folder = fs::path(game.UserDataDir()) / "quenda-vox";
  const fs::path moved = fs::path(game.UserDataDir()) / "moved";
  fs::rename(folder, moved);
  const test_bytes::Bytes movedSave = test_bytes::ReadBytes(moved / "savedata.sav");
  // The second copy's save in the new folder.
  fs::create_directory(folder);
  test_bytes::Bytes second(96, 0);
  second[SaveData::formatNumber] = 2;
  second[SaveData::normalHiScore] = 77;
  test_bytes::WriteBytes(folder / "savedata.sav", second);
  testing::internal::CaptureStderr();
  WindowScale = 3;
  game.CloseWindow();
  game.Frames(2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quenda-vox: the folder " + folder.string() +
                " was moved, removed or replaced while the game ran; nothing more is saved in "
                "this run, so that another copy's save is not written over\n");
  EXPECT_EQ(test_bytes::ReadBytes(folder / "savedata.sav"), second);
  EXPECT_EQ(test_bytes::ReadBytes(moved / "savedata.sav"), movedSave);
  // Nor does any later save of the run write, or say anything.
  testing::internal::CaptureStderr();
  WriteSaveData();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(test_bytes::ReadBytes(folder / "savedata.sav"), second);
  // The lock of the folder moved away was given back.
  const os::LockResult lock = os::AcquireFolderLock(moved.string(), kLockFileName);
  EXPECT_GE(lock.token, 0) << lock.why;
  os::ReleaseLock(lock.token);
}

// Started with its standard input closed, the game gets descriptor 0 for its
// lock: that is a lock like any other.
TEST(SingleCopy, TheLockWorksWithTheStandardInputClosed) {
  Game game;
  testing::internal::CaptureStderr();  // (its file open first)
  const int saved = dup(0);
  close(0);
  const int started = StartWithDataGiven(game);
  const std::string err = testing::internal::GetCapturedStderr();
  const fs::path folder = fs::path(game.UserDataDir()) / "quenda-vox";
  const os::LockResult second = os::AcquireFolderLock(folder.string(), kLockFileName);
  // Looked at again before a save, it stands for its folder as any other.
  fs::rename(folder, folder.string() + "-moved");
  testing::internal::CaptureStderr();
  WriteSaveData();
  const std::string moved = testing::internal::GetCapturedStderr();
  ResetProgramState();  // gives descriptor 0 back
  if (saved >= 0) {
    dup2(saved, 0);
    close(saved);
  }
  EXPECT_EQ(started, 0);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(second.heldElsewhere);
  os::ReleaseLock(second.token);
  EXPECT_NE(moved.find("was moved, removed or replaced while the game ran"), std::string::npos)
      << moved;
}

}  // namespace
#endif
