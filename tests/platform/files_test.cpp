// Files opened for reading: handles, sizes, reads, and what is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("quenda-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "list.txt").string();
    std::ofstream(path_, std::ios::binary) << "32,18\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(FilesTest, OpenSizeReadRelease) {
  EXPECT_EQ(FileSizeOf(path_.c_str()), 6);
  const int32_t h = OpenFileForRead(path_.c_str());
  ASSERT_GT(h, 0);
  char buf[16] = {};
  EXPECT_EQ(ReadFileBytes(buf, 16, h), 6);
  EXPECT_STREQ(buf, "32,18\n");
  EXPECT_EQ(ReadFileBytes(buf, 16, h), 0);  // at the end
  EXPECT_EQ(ReleaseHandle(h), 0);
  EXPECT_EQ(ReadFileBytes(buf, 16, h), -1);
  EXPECT_EQ(ReleaseHandle(h), -1);
}

TEST_F(FilesTest, WidePathsWork) {
  std::u16string wide(path_.begin(), path_.end());
  EXPECT_EQ(FileSizeOf(wide.c_str()), 6);
  const int32_t h = OpenFileForRead(wide.c_str());
  ASSERT_GT(h, 0);
  ReleaseHandle(h);
}

TEST_F(FilesTest, MissingFilesAndFolders) {
  const std::string missing = (dir_ / "nope.txt").string();
  EXPECT_EQ(OpenFileForRead(missing.c_str()), 0);
  EXPECT_EQ(FileSizeOf(missing.c_str()), -1);
  EXPECT_EQ(OpenFileForRead(dir_.string().c_str()), 0);  // a folder is no file
  EXPECT_EQ(FileSizeOf(dir_.string().c_str()), -1);
  char buf[4];
  EXPECT_EQ(ReadFileBytes(buf, 4, 0), -1);
  EXPECT_EQ(ReadFileBytes(buf, 4, 99999), -1);
}

// Every way the platform opens a data file refuses what is no regular file
// at once, with the reason: a FIFO without a writer, a folder, a character
// device. Opening a FIFO for reading without looking first would wait for a
// writer for ever (the alarm ends the test then).
#ifndef _WIN32  // (no FIFOs and no /dev on Windows)
TEST_F(FilesTest, SpecialFilesAreRefusedAtOnce) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string folder = dir_.string();
  const struct {
    const char* name;
    std::function<bool(const char*)> refused;
  } openers[] = {
      {"OpenFileForRead", [](const char* p) { return OpenFileForRead(p) == 0; }},
      {"ReadFileHead",
       [](const char* p) {
         char b[8];
         return ReadFileHead(p, b, sizeof b) == -2;
       }},
      {"LoadImageFile", [](const char* p) { return LoadImageFile(p) == -1; }},
      {"LoadSoundFile", [](const char* p) { return LoadSoundFile(p, 1) == -1; }},
  };
  for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
    for (const auto& opener : openers) {
      SCOPED_TRACE(path + " by " + opener.name);
      alarm(20);
      EXPECT_TRUE(opener.refused(path.c_str()));
      alarm(0);
      EXPECT_STREQ(LoadFailureReason(), "not a regular file");
    }
  }
  // Nothing there is told apart from something unreadable.
  char b[8];
  EXPECT_EQ(ReadFileHead((dir_ / "nope").c_str(), b, sizeof b), -1);
  EXPECT_EQ(ReadFileHead(path_.c_str(), b, sizeof b), 6);
  EXPECT_EQ(std::string(b, 6), "32,18\n");
}
#endif

TEST_F(FilesTest, HandlesAreNeverReused) {
  const int32_t a = OpenFileForRead(path_.c_str());
  ReleaseHandle(a);
  const int32_t b = OpenFileForRead(path_.c_str());
  EXPECT_GT(b, a);
  ReleaseHandle(b);
}

}  // namespace
