// Standard error of the windowed program started without a console (from
// Explorer, a shortcut): what is written there is kept, however it is
// written and however much, and standard error that leads somewhere is left
// alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/console.h"

namespace {

// Standard error as a windowed program started without standard handles has
// it: descriptor 2 without a handle. Put back afterwards.
class StandardErrorNowhere : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stderr);
    saved_ = _dup(2);
    ASSERT_GE(saved_, 0);
    _close(2);
    SetStdHandle(STD_ERROR_HANDLE, nullptr);
  }
  void TearDown() override {
    os::TakeKeptStandardError();
    _dup2(saved_, 2);
    _close(saved_);
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
  }

 private:
  int saved_ = -1;
};

TEST_F(StandardErrorNowhere, EverythingWrittenIsKeptUntilTaken) {
  ASSERT_TRUE(os::KeepStandardError());
  EXPECT_TRUE(os::KeepStandardError());  // already kept: nothing changes
  std::fprintf(stderr, "quenda-vox: no data folder: none of %s is there\n", ".\\Data_b\\");
  std::fputs("quenda-vox: second line\n", stderr);
  EXPECT_EQ(_write(2, "raw\n", 4), 4);
  std::thread([] { std::fputs("from another thread\n", stderr); }).join();
  // More than a pipe holds: the writer does not wait for the taking.
  const std::string long_line(20000, 'x');
  std::fputs((long_line + "\n").c_str(), stderr);
  std::fputs("last, without a line break", stderr);
  EXPECT_EQ(os::TakeKeptStandardError(),
            "quenda-vox: no data folder: none of .\\Data_b\\ is there\n"
            "quenda-vox: second line\nraw\nfrom another thread\n" +
                long_line + "\nlast, without a line break");
  // Taken: standard error leads nowhere again, and nothing more is kept.
  std::fputs("after\n", stderr);
  EXPECT_EQ(os::TakeKeptStandardError(), "");
}

TEST_F(StandardErrorNowhere, AtMostTheBoundIsKept) {
  ASSERT_TRUE(os::KeepStandardError());
  std::string written;
  for (int i = 0; written.size() < os::kKeptStandardErrorBytes + 40000; ++i)
    written += "quenda-vox: line " + std::to_string(i) + "\n";
  std::fputs(written.c_str(), stderr);
  EXPECT_EQ(os::TakeKeptStandardError(), written.substr(0, os::kKeptStandardErrorBytes));
}

// Standard error sent to a file: not kept, written there.
TEST(StandardErrorSomewhere, IsLeftAlone) {
  char path[MAX_PATH];
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "qv", 0, path), 0u);
  std::fflush(stderr);
  const int saved = _dup(2);
  const int file = _open(path, _O_WRONLY | _O_TRUNC | _O_BINARY);
  ASSERT_GE(file, 0);
  ASSERT_EQ(_dup2(file, 2), 0);
  _close(file);
  const bool kept = os::KeepStandardError();
  std::fputs("to the file\n", stderr);
  const std::string taken = os::TakeKeptStandardError();
  std::fflush(stderr);
  _dup2(saved, 2);
  _close(saved);
  EXPECT_FALSE(kept);
  EXPECT_EQ(taken, "");
  std::FILE* in = std::fopen(path, "rb");
  ASSERT_NE(in, nullptr);
  char read[64] = {};
  const size_t n = std::fread(read, 1, sizeof read - 1, in);
  std::fclose(in);
  DeleteFileA(path);
  EXPECT_EQ(std::string(read, n), "to the file\n");
}

}  // namespace
