// The lock file that keeps a second copy from a folder, and the marks that
// keep a whole-file writer's temporary file from another writer's clean-up:
// held once at a time, also across processes and through another path to
// the same folder; nothing planted at their names is opened through or taken
// over.
#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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
    dir_ = harness::MakeTempFolder("quenda-lock");
    fs::permissions(dir_, fs::perms(0755));
    lock_ = (dir_ / "quenda-vox.lock").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  static mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  // A child process that runs `hold` (which takes something and says whether
  // it has it), says so through a pipe and then waits to be killed. Returns
  // its pid once `hold` has run.
  static pid_t HoldInAnotherProcess(const std::function<bool()>& hold) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      const char held = hold() ? 'y' : 'n';
      if (write(ready[1], &held, 1) != 1) test_process::ExitChild(2);
      for (;;) pause();
    }
    close(ready[1]);
    char held = 0;
    EXPECT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, 'y');
    return pid;
  }
  // A child process that holds the lock at `path`.
  static pid_t HoldInAnotherProcess(const std::string& path) {
    return HoldInAnotherProcess([&path] { return os::AcquireLockFile(path).token >= 0; });
  }
  static void End(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  fs::path dir_;
  std::string lock_;
};

// A second taker is told that the lock is held, and gets it once it is given
// back. The file is private to the user.
TEST_F(LockTest, HeldOnceAtATime) {
  const os::LockResult first = os::AcquireLockFile(lock_);
  ASSERT_GE(first.token, 0) << first.why;
  EXPECT_EQ(ModeOf(lock_), 0600u);
  const os::LockResult second = os::AcquireLockFile(lock_);
  EXPECT_LT(second.token, 0);
  EXPECT_TRUE(second.heldElsewhere);
  EXPECT_EQ(second.why, "");
  os::ReleaseLockFile(first.token);
  const os::LockResult third = os::AcquireLockFile(lock_);
  EXPECT_GE(third.token, 0) << third.why;
  os::ReleaseLockFile(third.token);
}

// Another process holds it until it dies, however it dies; a link to the
// folder reaches the same lock.
TEST_F(LockTest, AnotherProcessHoldsItUntilItDiesAlsoThroughAnotherPath) {
  fs::create_directory_symlink(dir_, dir_.string() + "-link");
  const std::string viaLink = dir_.string() + "-link/quenda-vox.lock";
  const pid_t holder = HoldInAnotherProcess(lock_);
  for (const std::string& path : {lock_, viaLink}) {
    SCOPED_TRACE(path);
    const os::LockResult lock = os::AcquireLockFile(path);
    EXPECT_LT(lock.token, 0);
    EXPECT_TRUE(lock.heldElsewhere);
  }
  End(holder);
  const os::LockResult lock = os::AcquireLockFile(viaLink);
  EXPECT_GE(lock.token, 0) << lock.why;
  os::ReleaseLockFile(lock.token);
  fs::remove(dir_.string() + "-link");
}

// Nothing planted at the lock's name is opened through or counted as another
// copy: the lock is refused, saying why, and a link's target stays as it was.
TEST_F(LockTest, WhatIsPlantedAtItsNameIsNeverTakenOver) {
  const fs::path target = dir_ / "precious.txt";
  test_bytes::WriteBytes(target, {'k', 'e', 'e', 'p'});
  fs::permissions(target, fs::perms(0644));
  const struct {
    const char* what;
    std::string why;  // after the lock's path
  } cases[] = {
      {"a link to a file", ": it is a link"},
      {"a dangling link", ": it is a link"},
      {"a folder", ": Is a directory"},
      {"a FIFO", ": not a file of this user"},
      {"another user's file", ": not a file of this user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(lock_);
    const std::string what = c.what;
    if (what == "a link to a file") fs::create_symlink(target, lock_);
    if (what == "a dangling link") fs::create_symlink(dir_ / "nowhere", lock_);
    if (what == "a folder") fs::create_directory(lock_);
    if (what == "a FIFO") {
      ASSERT_EQ(mkfifo(lock_.c_str(), 0600), 0);
    }
    if (what == "another user's file") {
      if (geteuid() != 0) continue;  // only root can give a file away
      test_bytes::WriteBytes(lock_, {});
      ASSERT_EQ(chown(lock_.c_str(), kOtherUser, kOtherUser), 0);
      fs::permissions(lock_, fs::perms(0666));
    }
    const os::LockResult lock = os::AcquireLockFile(lock_);
    EXPECT_LT(lock.token, 0);
    EXPECT_FALSE(lock.heldElsewhere);
    EXPECT_EQ(lock.why, lock_ + c.why);
    EXPECT_EQ(test_bytes::ReadBytes(target), (test_bytes::Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ModeOf(target), 0644u);
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  }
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
  const pid_t pid = HoldInAnotherProcess([&other] {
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
