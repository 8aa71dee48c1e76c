// The lock that keeps a second copy from a folder, and the marks that keep a
// whole-file writer's temporary file from another writer's clean-up: held
// once at a time, also across processes and through another path to the
// same folder; nothing planted at their names is opened through or taken
// over, and nothing done to the files in a locked folder lets a second taker
// through.
#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/os.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // (Where another user can reach it: one of the tests acts as one.)
    dir_ = harness::MakeSharedTempFolder("quenda-lock");
    fs::permissions(dir_, fs::perms(0755));
    lock_ = (dir_ / "quenda-vox.lock").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  static mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  // A child process that holds the lock of `folder`.
  static pid_t HoldInAnotherProcess(const std::string& folder) {
    return test_process::HoldInChild(
        [&folder] { return os::AcquireFolderLock(folder, "quenda-vox.lock").token >= 0; });
  }
  static void End(pid_t pid) { test_process::EndChild(pid); }
  static os::LockResult Take(const fs::path& folder) {
    return os::AcquireFolderLock(folder.string(), "quenda-vox.lock");
  }
  fs::path dir_;
  std::string lock_;
};

// A second taker is told that the lock is held, and gets it once it is given
// back. Nothing is made in the folder.
TEST_F(LockTest, HeldOnceAtATime) {
  const os::LockResult first = Take(dir_);
  ASSERT_GE(first.token, 0) << first.why;
  const os::LockResult second = Take(dir_);
  EXPECT_LT(second.token, 0);
  EXPECT_TRUE(second.heldElsewhere);
  EXPECT_EQ(second.why, "");
  os::ReleaseLock(first.token);
  const os::LockResult third = Take(dir_);
  EXPECT_GE(third.token, 0) << third.why;
  os::ReleaseLock(third.token);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Another process holds it until it dies, however it dies; a link to the
// folder reaches the same lock.
TEST_F(LockTest, AnotherProcessHoldsItUntilItDiesAlsoThroughAnotherPath) {
  const fs::path viaLink = dir_.string() + "-link";
  fs::create_directory_symlink(dir_, viaLink);
  const pid_t holder = HoldInAnotherProcess(dir_.string());
  for (const fs::path& path : {dir_, viaLink}) {
    SCOPED_TRACE(path);
    const os::LockResult lock = Take(path);
    EXPECT_LT(lock.token, 0);
    EXPECT_TRUE(lock.heldElsewhere);
  }
  End(holder);
  const os::LockResult lock = Take(viaLink);
  EXPECT_GE(lock.token, 0) << lock.why;
  os::ReleaseLock(lock.token);
  fs::remove(viaLink);
}

// The lock is the folder's: whatever stands at the lock file's name, or is
// done to it while a copy holds the lock (removed as a stale file, a link, a
// FIFO, a folder, another user's file or one nobody can open put in its
// place), a second taker is still told that the lock is held, and a first one
// takes it all the same. Nothing planted there is opened or changed.
TEST_F(LockTest, WhatStandsAtTheLockFilesNameChangesNothing) {
  const fs::path target = dir_ / "precious.txt";
  test_bytes::WriteBytes(target, {'k', 'e', 'e', 'p'});
  fs::permissions(target, fs::perms(0644));
  const char* const cases[] = {
      "nothing", "a link to a file",       "a dangling link",    "a folder",
      "a FIFO",  "a file nobody can open", "another user's file"};
  for (const std::string what : cases) {
    SCOPED_TRACE(what);
    fs::remove_all(lock_);
    if (what == "a link to a file") fs::create_symlink(target, lock_);
    if (what == "a dangling link") fs::create_symlink(dir_ / "nowhere", lock_);
    if (what == "a folder") fs::create_directory(lock_);
    if (what == "a FIFO") {
      ASSERT_EQ(mkfifo(lock_.c_str(), 0600), 0);
    }
    if (what == "a file nobody can open") {
      test_bytes::WriteBytes(lock_, {});
      fs::permissions(lock_, fs::perms::none);
    }
    if (what == "another user's file") {
      if (geteuid() != 0) continue;  // only root can give a file away
      test_bytes::WriteBytes(lock_, {});
      ASSERT_EQ(chown(lock_.c_str(), kOtherUser, kOtherUser), 0);
      fs::permissions(lock_, fs::perms(0600));
    }
    // Planted before the first copy, and while it runs.
    const os::LockResult first = Take(dir_);
    ASSERT_GE(first.token, 0) << first.why;
    os::ReleaseLock(first.token);
    const pid_t holder = HoldInAnotherProcess(dir_.string());
    fs::remove_all(lock_);
    if (what == "a link to a file") fs::create_symlink(target, lock_);
    if (what == "a FIFO") {
      ASSERT_EQ(mkfifo(lock_.c_str(), 0600), 0);
    }
    const os::LockResult second = Take(dir_);
    EXPECT_LT(second.token, 0);
    EXPECT_TRUE(second.heldElsewhere) << second.why;
    End(holder);
    EXPECT_EQ(test_bytes::ReadBytes(target), (test_bytes::Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ModeOf(target), 0644u);
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  }
}

// Another user's program that can read the folder may hold its lock: that
// is no copy of this user's game, and the taker is told so rather than that
// the lock is held (the game then plays on without saving). The holder is a
// child process that became another user.
TEST_F(LockTest, AnotherUsersHolderIsNoOtherCopy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const pid_t holder = test_process::HoldInChild([this] {
    if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) return false;
    return Take(dir_).token >= 0;
  });
  const os::LockResult lock = Take(dir_);
  EXPECT_LT(lock.token, 0);
  EXPECT_FALSE(lock.heldElsewhere);
  EXPECT_EQ(lock.why, "another user's program holds the folder " + dir_.string());
  End(holder);
  const os::LockResult after = Take(dir_);
  EXPECT_GE(after.token, 0) << after.why;
  os::ReleaseLock(after.token);
}

// A folder that cannot be opened (not there, not a folder) is said, not
// taken for another copy.
TEST_F(LockTest, AFolderThatCannotBeOpenedIsSaid) {
  const struct {
    const char* what;
    fs::path folder;
    std::string error;
  } cases[] = {{"missing", dir_ / "missing", "No such file or directory"},
               {"a file", dir_ / "file", "Not a directory"}};
  test_bytes::WriteBytes(dir_ / "file", {1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const os::LockResult lock = Take(c.folder);
    EXPECT_LT(lock.token, 0);
    EXPECT_FALSE(lock.heldElsewhere);
    EXPECT_EQ(lock.why, "the folder " + c.folder.string() + " cannot be opened: " + c.error);
  }
}

// The lock stands for the folder it was taken on: through a link it still
// does; once that folder is moved away, removed, or another put in its place,
// it no longer does.
TEST_F(LockTest, TheLockStandsOnlyForTheFolderItWasTakenOn) {
  const fs::path folder = dir_ / "game";
  const fs::path link = dir_ / "link";
  const struct {
    const char* what;
    bool holds;
  } cases[] = {{"left alone", true},
               {"reached through a link", true},
               {"moved away", false},
               {"removed", false},
               {"replaced by another", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::remove_all(dir_ / "moved");
    fs::remove(link);
    fs::create_directory(folder);
    fs::create_directory_symlink(folder, link);
    const os::LockResult lock = Take(folder);
    ASSERT_GE(lock.token, 0) << lock.why;
    const std::string what = c.what;
    fs::path asked = folder;
    if (what == "reached through a link") asked = link;
    if (what == "moved away") fs::rename(folder, dir_ / "moved");
    if (what == "removed") fs::remove(folder);
    if (what == "replaced by another") {
      fs::rename(folder, dir_ / "moved");
      fs::create_directory(folder);
    }
    EXPECT_EQ(os::FolderLockHolds(lock.token, asked.string()), c.holds);
    os::ReleaseLock(lock.token);
  }
  EXPECT_FALSE(os::FolderLockHolds(-1, folder.string()));
}

// A temporary file that a writer holds is left to it; one nobody holds goes;
// so does a link (never what it points to) or a FIFO at such a name; another
// user's file stays.
TEST_F(LockTest, OnlyAbandonedTemporariesAreRemoved) {
  const fs::path held = dir_ / "a.sav.tmp-heldhere";
  const fs::path free = dir_ / "a.sav.tmp-nobodys0";
  const fs::path link = dir_ / "a.sav.tmp-linklink";
  const fs::path fifo = dir_ / "a.sav.tmp-fifofifo";
  const fs::path target = dir_ / "precious.txt";
  test_bytes::WriteBytes(target, {'k'});
  const int fd = os::CreateNewFile(held.c_str());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(os::ClaimTemporary(fd));
  test_bytes::WriteBytes(free, {1, 2});
  fs::create_symlink(target, link);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(os::RemoveAbandonedTemporary(held.c_str()));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(os::RemoveAbandonedTemporary(free.c_str()));
  EXPECT_FALSE(fs::exists(free));
  EXPECT_TRUE(os::RemoveAbandonedTemporary(link.c_str()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(test_bytes::ReadBytes(target), test_bytes::Bytes{'k'});
  EXPECT_TRUE(os::RemoveAbandonedTemporary(fifo.c_str()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(fifo)));
  // Closed, the writer's file is abandoned too.
  os::CloseFile(fd);
  EXPECT_TRUE(os::RemoveAbandonedTemporary(held.c_str()));
  EXPECT_FALSE(fs::exists(held));

  if (geteuid() == 0) {
    const fs::path foreign = dir_ / "a.sav.tmp-foreign0";
    test_bytes::WriteBytes(foreign, {3});
    ASSERT_EQ(chown(foreign.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_FALSE(os::RemoveAbandonedTemporary(foreign.c_str()));
    EXPECT_TRUE(fs::exists(foreign));
  }
}

// A temporary file that a writer in another process holds is left to it
// until that writer is gone.
TEST_F(LockTest, AWriterInAnotherProcessKeepsItsTemporary) {
  const fs::path other = dir_ / "a.sav.tmp-elsewher";
  const pid_t pid = test_process::HoldInChild([&other] {
    const int f = os::CreateNewFile(other.c_str());
    return f >= 0 && os::ClaimTemporary(f);
  });
  EXPECT_FALSE(os::RemoveAbandonedTemporary(other.c_str()));
  EXPECT_TRUE(fs::exists(other));
  End(pid);
  EXPECT_TRUE(os::RemoveAbandonedTemporary(other.c_str()));
}

// A file taken for abandoned between its making and its mark is not the
// writer's any more: the mark says so, and the writer makes another.
TEST_F(LockTest, AMarkOnAFileThatLostItsNameFails) {
  const fs::path temp = dir_ / "a.sav.tmp-racedone";
  const int fd = os::CreateNewFile(temp.c_str());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(os::RemoveAbandonedTemporary(temp.c_str()));
  EXPECT_FALSE(os::ClaimTemporary(fd));
  os::CloseFile(fd);
}

}  // namespace
#endif
