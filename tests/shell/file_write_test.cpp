// Writing a file whole through a descriptor: the save file and the replays
// are written this way.
#include "shell/file_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/os.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

TEST(WriteAllBytes, TheFileHoldsEveryByteWhateverItsSize) {
  const fs::path dir = harness::MakeTempFolder("quenda-write");
  const fs::path path = dir / "file.bin";
  for (const size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{96}, size_t{300000}}) {
    SCOPED_TRACE(size);
    test_bytes::Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    const int fd = os::CreateForWrite(path.string().c_str());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WriteAllBytes(fd, bytes.data(), bytes.size()));
    EXPECT_TRUE(os::CloseFile(fd));
    EXPECT_EQ(test_bytes::ReadBytes(path), bytes);
  }
  fs::remove_all(dir);
}

TEST(WriteAllBytes, AWriteTheSystemRefusesIsAFailure) {
  const fs::path dir = harness::MakeTempFolder("quenda-write");
  const fs::path path = dir / "file.bin";
  test_bytes::WriteBytes(path, {1, 2, 3});
  const int fd = os::OpenForRead(path.string().c_str());  // not open for writing
  ASSERT_GE(fd, 0);
  const uint8_t bytes[10] = {};
  EXPECT_FALSE(WriteAllBytes(fd, bytes, sizeof bytes));
  os::CloseFile(fd);
  EXPECT_EQ(test_bytes::ReadBytes(path), (test_bytes::Bytes{1, 2, 3}));
  fs::remove_all(dir);
}

}  // namespace
