// The single-copy lock: where it is kept (a folder only this user can
// change), what it refuses to go through (a link, another user's folder) and
// how a refusal is said.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/os.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "tests/support/bytes.h"
#include "tests/support/environment.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using test_env::Scoped;

constexpr uid_t kOtherUser = 65534;  // nobody

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = harness::MakeTempFolder("quenda-lock");
    fs::permissions(dir_, fs::perms(0755));
    name_ = "QUENDA-VOX-LOCKTEST-" + std::to_string(getpid());
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A folder of this user with the given mode.
  fs::path Folder(const std::string& rel, fs::perms mode) {
    const fs::path path = dir_ / rel;
    fs::create_directories(path);
    fs::permissions(path, mode);
    return path;
  }
  static mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  fs::path dir_;
  std::string name_;
};

// The runtime folder when it is this user's and private, else the game's
// folder in the user's data folder (made private), with a note saying why.
TEST_F(LockTest, ItIsKeptInAFolderOnlyTheUserCanChange) {
  const fs::path user = dir_ / "data/quenda-vox";
  const struct {
    const char* what;
    std::optional<std::string> runtime;  // relative to the test's folder
    fs::perms mode;
    bool link, otherOwner;
    std::string folder;  // where the lock goes, relative
    std::string note;    // what is said, after "the runtime folder <path> "
  } cases[] = {
      {"a private runtime folder", "run", fs::perms(0700), false, false, "run", ""},
      {"no runtime folder", std::nullopt, fs::perms(0700), false, false, "data/quenda-vox", ""},
      {"a runtime folder others may write", "run-open", fs::perms(0777), false, false,
       "data/quenda-vox", "is not private (other users may write in it)"},
      {"a runtime folder that is a link", "run-link", fs::perms(0700), true, false,
       "data/quenda-vox", "is not private (it is a link)"},
      {"another user's runtime folder", "run-other", fs::perms(0700), false, true,
       "data/quenda-vox", "is not private (it belongs to another user)"},
  };
  Scoped data("XDG_DATA_HOME", (dir_ / "data").string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherOwner && geteuid() != 0) continue;  // only root can give a folder away
    fs::remove_all(dir_ / "data");
    std::optional<std::string> runtime;
    if (c.runtime) {
      runtime = (dir_ / *c.runtime).string();
      if (c.link) {
        Folder("run-target", fs::perms(0700));
        fs::create_directory_symlink(dir_ / "run-target", *runtime);
      } else {
        Folder(*c.runtime, c.mode);
        if (c.otherOwner) {
          ASSERT_EQ(chown(runtime->c_str(), kOtherUser, kOtherUser), 0);
        }
      }
    }
    Scoped runtimeVar("XDG_RUNTIME_DIR", runtime);
    const os::LockResult lock = os::AcquireSingleCopyLock(name_);
    ASSERT_GE(lock.token, 0) << lock.why;
    EXPECT_FALSE(lock.heldElsewhere);
    EXPECT_EQ(lock.note, c.note.empty()
                             ? ""
                             : "the runtime folder " + *runtime + " " + c.note +
                                   "; the lock is kept in " + user.string() + " instead");
    const fs::path file = dir_ / c.folder / (name_ + ".lock");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
    EXPECT_EQ(ModeOf(file), 0600u);
    if (c.folder == "data/quenda-vox") {
      EXPECT_EQ(ModeOf(user), 0700u);
    }
    // A runtime folder that was refused holds nothing of the game's.
    if (c.runtime && c.folder != *c.runtime) {
      EXPECT_TRUE(fs::is_empty(c.link ? dir_ / "run-target" : fs::path(*runtime)));
    }
    os::ReleaseSingleCopyLock(lock.token);
  }
}

// A second taker is told that the lock is held, and gets it once it is given
// back.
TEST_F(LockTest, HeldOnceAtATime) {
  Scoped runtime("XDG_RUNTIME_DIR", Folder("run", fs::perms(0700)).string());
  const os::LockResult first = os::AcquireSingleCopyLock(name_);
  ASSERT_GE(first.token, 0) << first.why;
  const os::LockResult second = os::AcquireSingleCopyLock(name_);
  EXPECT_LT(second.token, 0);
  EXPECT_TRUE(second.heldElsewhere);
  EXPECT_EQ(second.why, "");
  os::ReleaseSingleCopyLock(first.token);
  const os::LockResult third = os::AcquireSingleCopyLock(name_);
  EXPECT_GE(third.token, 0) << third.why;
  os::ReleaseSingleCopyLock(third.token);
}

// Nothing planted at the lock's name is opened through or counted as another
// copy: the lock is refused, saying why, and a link's target stays as it was.
TEST_F(LockTest, WhatIsPlantedAtItsNameIsNeverTakenOver) {
  const fs::path run = Folder("run", fs::perms(0700));
  Scoped runtime("XDG_RUNTIME_DIR", run.string());
  const fs::path file = run / (name_ + ".lock");
  const fs::path target = dir_ / "precious.txt";
  test_bytes::WriteBytes(target, {'k', 'e', 'e', 'p'});
  fs::permissions(target, fs::perms(0644));
  const struct {
    const char* what;
    std::string why;  // after the lock's path
  } cases[] = {
      {"a link to a file", ": Too many levels of symbolic links"},
      {"a dangling link", ": Too many levels of symbolic links"},
      {"a folder", ": Is a directory"},
      {"another user's file", ": not a file of this user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file);
    const std::string what = c.what;
    if (what == "a link to a file") fs::create_symlink(target, file);
    if (what == "a dangling link") fs::create_symlink(dir_ / "nowhere", file);
    if (what == "a folder") fs::create_directory(file);
    if (what == "another user's file") {
      if (geteuid() != 0) continue;
      test_bytes::WriteBytes(file, {});
      ASSERT_EQ(chown(file.c_str(), kOtherUser, kOtherUser), 0);
    }
    const os::LockResult lock = os::AcquireSingleCopyLock(name_);
    EXPECT_LT(lock.token, 0);
    EXPECT_FALSE(lock.heldElsewhere);
    EXPECT_EQ(lock.why, file.string() + c.why);
    EXPECT_EQ(test_bytes::ReadBytes(target), (test_bytes::Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ModeOf(target), 0644u);
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  }
}

// Without a runtime folder the lock no longer lives in /tmp, where any user
// could make it first: another user's file at the old place stops nothing.
TEST_F(LockTest, AnotherUsersFileAtTheOldPlaceInTmpStopsNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
  const fs::path old = fs::path("/tmp") / (name_ + "." + std::to_string(getuid()) + ".lock");
  test_bytes::WriteBytes(old, {});
  ASSERT_EQ(chown(old.c_str(), kOtherUser, kOtherUser), 0);
  fs::permissions(old, fs::perms(0600));
  Scoped runtime("XDG_RUNTIME_DIR", std::nullopt);
  Scoped data("XDG_DATA_HOME", (dir_ / "data").string());
  const os::LockResult lock = os::AcquireSingleCopyLock(name_);
  EXPECT_GE(lock.token, 0) << lock.why;
  os::ReleaseSingleCopyLock(lock.token);
  fs::remove(old);
}

// The user's own folder for it must be private too; when it is not, the lock
// is refused and the reason named.
TEST_F(LockTest, AUserFolderOthersMayWriteIsRefused) {
  Folder("data/quenda-vox", fs::perms(0777));
  Scoped runtime("XDG_RUNTIME_DIR", std::nullopt);
  Scoped data("XDG_DATA_HOME", (dir_ / "data").string());
  const os::LockResult lock = os::AcquireSingleCopyLock(name_);
  EXPECT_LT(lock.token, 0);
  EXPECT_FALSE(lock.heldElsewhere);
  EXPECT_EQ(lock.why, "the folder " + (dir_ / "data/quenda-vox").string() +
                          " cannot keep it (other users may write in it)");
}

// The window's start-up says "already running" only for a lock another copy
// holds, and names any other failure.
TEST_F(LockTest, StartUpSaysWhyTheLockWasNotTaken) {
  harness::SetEnvironment("SDL_VIDEODRIVER", "dummy");
  harness::SetEnvironment("SDL_AUDIODRIVER", "dummy");
  const fs::path run = Folder("run", fs::perms(0700));
  Scoped runtime("XDG_RUNTIME_DIR", run.string());
  inspect::UseHeadless(false);
  SetWindowCaption(name_.c_str());
  SetScreenMode(512, 288, 32, 60);
  ChangeWindowMode(true);
  const os::LockResult held = os::AcquireSingleCopyLock(name_);
  ASSERT_GE(held.token, 0) << held.why;
  testing::internal::CaptureStderr();
  EXPECT_EQ(PlatformInit(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quenda-vox: another copy of " + name_ + " is already running\n");
  os::ReleaseSingleCopyLock(held.token);
  fs::remove(run / (name_ + ".lock"));
  fs::create_directory(run / (name_ + ".lock"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(PlatformInit(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quenda-vox: cannot take the lock that keeps a second copy out: " +
                (run / (name_ + ".lock")).string() + ": Is a directory\n");
  fs::remove(run / (name_ + ".lock"));
  inspect::UseHeadless(true);
}

}  // namespace
#endif
