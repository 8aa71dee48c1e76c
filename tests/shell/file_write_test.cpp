// Writing files whole: the save file and the replays are written this way,
// through a temporary file that nothing planted beside it can redirect.
#include "shell/file_write.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using test_bytes::Bytes;
using test_bytes::ReadBytes;
using test_bytes::TemporaryFilesIn;
using test_bytes::WriteBytes;

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = harness::MakeTempFolder("quenda-write"); }
  void TearDown() override {
    SetFileWriteFaultForTest(FileWriteFault::None);
    fs::remove_all(dir_);
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

Bytes Pattern(size_t size, int seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  return bytes;
}

TEST_F(WholeFileTest, TheFileHoldsEveryByteWhateverItsSizeAndNothingElseIsLeft) {
  const fs::path path = dir_ / "file.bin";
  WriteBytes(path, Bytes(1000, 0x55));  // a longer file before
  for (const size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{96}, size_t{300000}}) {
    SCOPED_TRACE(size);
    const Bytes bytes = Pattern(size, 3);
    std::string error;
    ASSERT_TRUE(WriteWholeFile(path.string(), bytes.data(), bytes.size(), &error)) << error;
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"file.bin"});
  }
}

#ifdef __linux__
// The descriptors this process has open.
long OpenDescriptors() {
  return static_cast<long>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}
#endif

// (A save written at every scene change onto a full disk must not leak a
// descriptor each time either.)
TEST_F(WholeFileTest, AFailureAtAnyStepKeepsTheOldFileAndLeavesNoTemporary) {
#ifdef __linux__
  const long descriptors = OpenDescriptors();
#endif
  const fs::path path = dir_ / "file.bin";
  const Bytes old = Pattern(96, 1), next = Pattern(96, 2);
  for (const bool hadFile : {true, false}) {
    for (const FileWriteFault fault : {FileWriteFault::Write, FileWriteFault::Sync,
                                       FileWriteFault::Close, FileWriteFault::Rename}) {
      SCOPED_TRACE(static_cast<int>(fault) + 10 * hadFile);
      fs::remove(path);
      if (hadFile) WriteBytes(path, old);
      SetFileWriteFaultForTest(fault);
      std::string error;
      EXPECT_FALSE(WriteWholeFile(path.string(), next.data(), next.size(), &error));
      EXPECT_EQ(error, "injected failure");
      SetFileWriteFaultForTest(FileWriteFault::None);
      if (hadFile) {
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_EQ(Entries(), std::vector<std::string>{"file.bin"});
      } else {
        EXPECT_TRUE(Entries().empty());
      }
    }
  }
#ifdef __linux__
  EXPECT_EQ(OpenDescriptors(), descriptors);
#endif
}

#ifndef _WIN32  // (links need a privilege on Windows)
// Links planted where the writer works (the old fixed temporary name, the
// file itself, names of the temporary files' form) never redirect a write:
// every link's target keeps its bytes, and the file ends up in place, a file.
TEST_F(WholeFileTest, PlantedLinksAreNeverWrittenThrough) {
  const fs::path outside = harness::MakeTempFolder("quenda-write-outside");
  const fs::path target = outside / "precious.txt";
  const Bytes precious = {'k', 'e', 'e', 'p'};
  WriteBytes(target, precious);
  const fs::path path = dir_ / "savedata.sav";
  fs::create_symlink(target, dir_ / "savedata.sav.tmp");
  fs::create_symlink(target, dir_ / "savedata.sav.tmp-aaaaaaaa");
  fs::create_symlink(outside / "not-there", dir_ / "savedata.sav.tmp-bbbbbbbb");
  fs::create_symlink(target, path);
  const Bytes bytes = Pattern(96, 9);
  std::string error;
  ASSERT_TRUE(WriteWholeFile(path.string(), bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(ReadBytes(target), precious);
  EXPECT_FALSE(fs::exists(outside / "not-there"));
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(ReadBytes(path), bytes);
  // The leftovers of the temporary files' form went; only their entries.
  EXPECT_EQ(Entries(), std::vector<std::string>{"savedata.sav"});
  EXPECT_EQ(ReadBytes(target), precious);
  fs::remove_all(outside);
}

// The creation underneath: nothing at the path, or nothing is made.
TEST_F(WholeFileTest, ANewFileIsMadeOnlyWhereNothingIs) {
  const fs::path target = dir_ / "target";
  WriteBytes(target, {1, 2, 3});
  fs::create_symlink(target, dir_ / "link");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  for (const char* name : {"target", "link", "dangling"}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_EQ(os::CreateNewFile((dir_ / name).string().c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_EQ(ReadBytes(target), (Bytes{1, 2, 3}));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  const int fd = os::CreateNewFile((dir_ / "fresh").string().c_str());
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(os::CloseFile(fd));
}
#endif

// A write the system refuses fails with the system's reason, or quietly for
// a caller that does not ask for it.
TEST_F(WholeFileTest, AFolderThatIsNotThereIsTheSystemsFailure) {
  const std::string path = (dir_ / "missing" / "file.bin").string();
  const Bytes bytes = Pattern(96, 4);
  std::string error;
  EXPECT_FALSE(WriteWholeFile(path, bytes.data(), bytes.size(), &error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  EXPECT_FALSE(WriteWholeFile(path, bytes.data(), bytes.size(), nullptr));
  EXPECT_TRUE(Entries().empty());
}

// Only the names of the writer's own temporary files count as leftovers.
TEST_F(WholeFileTest, OtherFilesBesideItStay) {
  const fs::path path = dir_ / "a.qvr";
  for (const char* name : {"a.qvr.tmp-12345678", "a.qvr.tmp", "a.qvr.tmp-1234567", "b.qvr.tmp",
                           "a.qvr.tmp-123456789", "a.qvr.bak"})
    WriteBytes(dir_ / name, {7});
  const Bytes bytes = {1};
  std::string error;
  ASSERT_TRUE(WriteWholeFile(path.string(), bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.qvr", "a.qvr.bak", "a.qvr.tmp-1234567",
                                                 "a.qvr.tmp-123456789", "b.qvr.tmp"}));
}

// A killed writer's temporary file goes with the next write of any file of
// its kind (a replay's name is never written again); one that another writer
// still holds stays until that writer is done with it; files of another kind
// and names not of the temporary files' form stay. (The other writer is a
// descriptor of this process: its mark holds against another opening of the
// file as it would in another process.)
TEST_F(WholeFileTest, AbandonedTemporariesOfItsKindGoAndAWritersOwnStays) {
  const fs::path path = dir_ / "game-2.qvr";
  for (const char* name :
       {"game-1.qvr.tmp-abcdefgh", "best-normal.qvr.tmp-0a1b2c3d", "savedata.sav.tmp-abcdefgh",
        "game-4.qvr.tmp-ABCDEFGH", "game-1.qvr.tmp-abcdefg", "game-1.qvr.tmp-abcdefghi"})
    WriteBytes(dir_ / name, {7});
  const fs::path held = dir_ / "game-3.qvr.tmp-stillbsy";
  const int fd = os::CreateNewFile(held.string().c_str());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(os::ClaimTemporary(fd));
  const Bytes bytes = {1};
  std::string error;
  ASSERT_TRUE(WriteWholeFile(path.string(), bytes.data(), bytes.size(), &error)) << error;
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"game-1.qvr.tmp-abcdefg", "game-1.qvr.tmp-abcdefghi",
                                      "game-2.qvr", "game-3.qvr.tmp-stillbsy",
                                      "game-4.qvr.tmp-ABCDEFGH", "savedata.sav.tmp-abcdefgh"}));
  os::CloseFile(fd);
  ASSERT_TRUE(WriteWholeFile(path.string(), bytes.data(), bytes.size(), &error)) << error;
  EXPECT_FALSE(fs::exists(held));
}

#ifndef _WIN32  // (forks)
// Two processes writing the same file over and over (two copies of the game
// that the lock did not keep apart): every write goes through whole, and
// neither takes the other's temporary file for abandoned.
TEST_F(WholeFileTest, TwoWritersOfOneFileNeverSpoilEachOthersWrites) {
  const fs::path path = dir_ / "savedata.sav";
  constexpr int kWrites = 600;
  std::vector<pid_t> writers;
  for (int w = 0; w < 2; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      const Bytes bytes = Pattern(96, w);
      for (int i = 0; i < kWrites; ++i) {
        std::string error;
        if (!WriteWholeFile(path.string(), bytes.data(), bytes.size(), &error)) {
          std::fprintf(stderr, "write %d of writer %d: %s\n", i, w, error.c_str());
          test_process::ExitChild(1);
        }
      }
      test_process::ExitChild(0);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const Bytes last = ReadBytes(path);
  EXPECT_TRUE(last == Pattern(96, 0) || last == Pattern(96, 1));
  EXPECT_EQ(Entries(), std::vector<std::string>{"savedata.sav"});
}
#endif

TEST(WriteAllBytes, AWriteTheSystemRefusesIsAFailure) {
  const fs::path dir = harness::MakeTempFolder("quenda-write");
  const fs::path path = dir / "file.bin";
  WriteBytes(path, {1, 2, 3});
  const int fd = os::OpenForRead(path.string().c_str());  // not open for writing
  ASSERT_GE(fd, 0);
  const uint8_t bytes[10] = {};
  EXPECT_FALSE(WriteAllBytes(fd, bytes, sizeof bytes));
  os::CloseFile(fd);
  EXPECT_EQ(ReadBytes(path), (Bytes{1, 2, 3}));
  EXPECT_TRUE(TemporaryFilesIn(dir).empty());
  fs::remove_all(dir);
}

}  // namespace
