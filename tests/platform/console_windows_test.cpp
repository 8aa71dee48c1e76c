// Standard error of the windowed program started without a console (from
// Explorer, a shortcut): what is written there is kept, however it is
// written and however much, and, once the run holds its lock, written into
// the log beside the save as it is said; standard error that leads
// somewhere is left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/console.h"

namespace {

namespace fs = std::filesystem;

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

// A folder of its own in the temporary folder, removed with the object.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    path_ = fs::path(folder) / ("qv-log-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TemporaryFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Once the log is opened, what was said before is its start (an older log
// there is gone), and every line is in the file as soon as it is said, with
// CR LF; nobody else may write it meanwhile. The box still gets everything.
TEST_F(StandardErrorNowhere, WhatIsSaidGoesIntoTheLogAsItIsSaid) {
  TemporaryFolder folder;
  const fs::path log = folder.Path() / "quenda-vox.log";
  { std::ofstream(log, std::ios::binary) << "quenda-vox: a line of the run before\r\n"; }
  ASSERT_TRUE(os::KeepStandardError());
  std::fputs("quenda-vox: said before the log\n", stderr);
  // The folder as the game names it, from the folder it was started in (the
  // portable data folder, .\\Data_b\\), which stops being the working folder
  // right after (the game enters its data folder).
  const struct BackToTheStart {
    fs::path folder = fs::current_path();
    ~BackToTheStart() { fs::current_path(folder); }
  } backToTheStart;
  fs::current_path(folder.Path().parent_path());
  const bool logged = os::LogKeptStandardError(".\\" + folder.Path().filename().string() + "\\");
  fs::current_path(folder.Path());
  ASSERT_TRUE(logged);
  EXPECT_FALSE(os::LogKeptStandardError(folder.Path().string()));  // one log per run
  EXPECT_EQ(FileText(log), "quenda-vox: said before the log\r\n");
  std::fprintf(stderr, "quenda-vox: the save file %s is damaged\n", "savedata.sav");
  EXPECT_EQ(_write(2, "raw\n", 4), 4);
  std::thread([] { std::fputs("from another thread\n", stderr); }).join();
  const std::string lines =
      "quenda-vox: said before the log\r\nquenda-vox: the save file savedata.sav is "
      "damaged\r\nraw\r\nfrom another thread\r\n";
  EXPECT_EQ(FileText(log), lines);
  // Another writer is refused the file, however much it would share it, and
  // the file stays as it is.
  const HANDLE other = CreateFileW(log.wstring().c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  EXPECT_EQ(FileText(log), lines);
  std::fputs("last, without a line break", stderr);
  EXPECT_EQ(os::TakeKeptStandardError(),
            "quenda-vox: said before the log\nquenda-vox: the save file savedata.sav is "
            "damaged\nraw\nfrom another thread\nlast, without a line break");
  // Taken: the log is closed, and nothing more goes there.
  std::fputs("after\n", stderr);
  EXPECT_EQ(FileText(log), lines + "last, without a line break");
  EXPECT_EQ(os::TakeKeptStandardError(), "");
}

// A log that cannot be made changes nothing: standard error is still kept.
TEST_F(StandardErrorNowhere, WithoutItsFolderNoLogAndStandardErrorIsStillKept) {
  TemporaryFolder folder;
  ASSERT_TRUE(os::KeepStandardError());
  std::fputs("quenda-vox: one\n", stderr);
  EXPECT_FALSE(os::LogKeptStandardError((folder.Path() / "missing").string()));
  std::fputs("quenda-vox: two\n", stderr);
  EXPECT_EQ(os::TakeKeptStandardError(), "quenda-vox: one\nquenda-vox: two\n");
  EXPECT_FALSE(fs::exists(folder.Path() / "missing"));
}

// Standard error sent to a file: not kept, written there, and no log.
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
  TemporaryFolder logFolder;
  const bool logged = os::LogKeptStandardError(logFolder.Path().string());
  std::fputs("to the file\n", stderr);
  const std::string taken = os::TakeKeptStandardError();
  std::fflush(stderr);
  _dup2(saved, 2);
  _close(saved);
  EXPECT_FALSE(kept);
  EXPECT_FALSE(logged);
  EXPECT_FALSE(fs::exists(logFolder.Path() / "quenda-vox.log"));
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
