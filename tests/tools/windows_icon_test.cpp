// The Windows program's icon file that the data tool packs from the desktop
// icons (quenda-datagen --windows-icon): the sizes Windows shows, 32-bit
// bitmaps with their transparency masks below 256, and the 256 icon's PNG
// file itself, each picture the desktop icon's pixels.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Checks the Windows icon file that the data tool packs from the desktop icons. SetUpTestSuite
// runs the tool twice in a private temporary folder: first to write the desktop PNGs, then to pack
// them into an .ico. The tests then read that file back and check its directory, each bitmap's
// header, pixels and mask, the 256 picture, and the refusals. kSizes gives the directory's entry
// order; its last entry is the PNG picture, and every earlier one is a bitmap.
constexpr int kSizes[] = {16, 24, 32, 48, 64, 256};

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian: bytes 0x01 0x02 give 0x0201. at() throws on a short file, so a truncated icon
// fails the test instead of reading past the end.
uint32_t U16(const Bytes& b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
uint32_t U32(const Bytes& b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

// Runs the tool through the shell with args appended verbatim. Stderr goes to a file named by pid,
// is copied into err, and is then removed. Returns the exit status, or -1 when the tool did not
// exit normally.
int RunDatagen(const std::string& args, std::string* err) {
  const fs::path errFile =
      fs::temp_directory_path() / ("quenda-winicon-err-" + std::to_string(getpid()) + ".txt");
  const std::string cmd =
      "'" + std::string(QUENDA_DATAGEN_EXE) + "' " + args + " 2>'" + errFile.string() + "'";
  const int status = std::system(cmd.c_str());
  const Bytes text = ReadAll(errFile);
  if (err != nullptr) err->assign(text.begin(), text.end());
  fs::remove(errFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For example, size 24 gives hicolor/24x24/apps/quenda-vox.png under the folder.
fs::path IconPng(const fs::path& folder, int size) {
  const std::string n = std::to_string(size);
  return folder / "hicolor" / (n + "x" + n) / "apps" / "quenda-vox.png";
}

// The desktop icons and the icon file packed from them, made once for all
// tests in a private folder.
class WindowsIcon : public ::testing::Test {
 protected:
  // The folder is cleared first so leftovers never mix in. The icons must be written before the
  // packing run reads them.
  static void SetUpTestSuite() {
    root_ =
        new fs::path(fs::temp_directory_path() / ("quenda-winicon-" + std::to_string(getpid())));
    fs::remove_all(*root_);
    fs::create_directories(*root_);
    ASSERT_EQ(RunDatagen("--icons '" + Icons().string() + "'", nullptr), 0);
    ASSERT_EQ(
        RunDatagen("--windows-icon '" + Icons().string() + "' '" + Ico().string() + "'", nullptr),
        0);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root_);
    delete root_;
  }
  static fs::path Icons() { return *root_ / "icons"; }
  static fs::path Ico() { return *root_ / "quenda-vox.ico"; }
  static fs::path Root() { return *root_; }

 private:
  // The paths from Icons, Ico and Root are only valid between SetUpTestSuite and
  // TearDownTestSuite.
  static fs::path* root_;
};

fs::path* WindowsIcon::root_ = nullptr;

TEST_F(WindowsIcon, TheDirectoryListsTheSizesWindowsShowsInOrderEndToEnd) {
  const Bytes ico = ReadAll(Ico());
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(U16(ico, 0), 0u);  // reserved
  EXPECT_EQ(U16(ico, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(U16(ico, 4), std::size(kSizes));
  // A 6-byte header plus 16 bytes per entry; with six sizes, the first picture starts at byte 102.
  size_t next = 6 + 16 * std::size(kSizes);  // the first picture follows the directory
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    SCOPED_TRACE(kSizes[i]);
    const size_t e = 6 + 16 * i;
    EXPECT_EQ(ico.at(e), kSizes[i] % 256);  // 256 is written as 0
    EXPECT_EQ(ico.at(e + 1), kSizes[i] % 256);
    EXPECT_EQ(ico.at(e + 2), 0);  // no palette
    EXPECT_EQ(ico.at(e + 3), 0);
    EXPECT_EQ(U16(ico, e + 4), 1u);   // planes
    EXPECT_EQ(U16(ico, e + 6), 32u);  // bits per pixel
    // Entry byte 12 is the picture's offset and byte 8 its length. The pictures must follow each
    // other in directory order with no gaps, and the last one must end at the end of the file.
    EXPECT_EQ(U32(ico, e + 12), next);
    next += U32(ico, e + 8);
  }
  EXPECT_EQ(next, ico.size());
}

TEST_F(WindowsIcon, EachBitmapIsTheDesktopIconsPixelsWithItsMask) {
  const Bytes ico = ReadAll(Ico());
  // Stops before the last entry, the 256 picture, which is stored as PNG.
  for (size_t i = 0; i + 1 < std::size(kSizes); ++i) {
    const int n = kSizes[i];
    SCOPED_TRACE(n);
    plat::Surface png;
    ASSERT_TRUE(plat::ReadPng(IconPng(Icons(), n).string(), &png));
    const size_t at = U32(ico, 6 + 16 * i + 12);
    // Mask rows hold one bit per pixel, padded to 4 bytes: n=24 gives 4, n=48 gives 8. For n=16
    // the picture is 40 + 1024 + 64 = 1128 bytes.
    const size_t maskRow = (n + 31) / 32 * 4;
    ASSERT_EQ(U32(ico, 6 + 16 * i + 8), 40 + n * n * 4 + n * maskRow);
    EXPECT_EQ(U32(ico, at), 40u);  // the header's size
    EXPECT_EQ(U32(ico, at + 4), static_cast<uint32_t>(n));
    EXPECT_EQ(U32(ico, at + 8), static_cast<uint32_t>(2 * n));  // colours and mask
    EXPECT_EQ(U16(ico, at + 12), 1u);
    EXPECT_EQ(U16(ico, at + 14), 32u);
    EXPECT_EQ(U32(ico, at + 16), 0u);  // no compression
    int clear = 0, wrong = 0;
    for (int y = 0; y < n; ++y) {
      const size_t row = at + 40 + static_cast<size_t>(n - 1 - y) * n * 4;  // bottom row first
      // The mask follows all n*n*4 colour bytes and is also stored bottom row first.
      const size_t mask = at + 40 + static_cast<size_t>(n) * n * 4 + (n - 1 - y) * maskRow;
      for (int x = 0; x < n; ++x) {
        const uint32_t argb = png.Row(y)[x];
        // Bits run from the high bit. A pixel's mask bit must be set exactly when its alpha is 0,
        // and its colour must equal the PNG's ARGB read as a little-endian word.
        const bool masked = (ico.at(mask + x / 8) & (0x80 >> (x % 8))) != 0;
        if (U32(ico, row + 4 * x) != argb || masked != ((argb >> 24) == 0)) ++wrong;
        if ((argb >> 24) == 0) ++clear;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(clear, 0);  // the mask has something to show
    EXPECT_LT(clear, n * n);
  }
}

TEST_F(WindowsIcon, TheLargestPictureIsThe256IconsPngFile) {
  const Bytes ico = ReadAll(Ico());
  const size_t last = 6 + 16 * (std::size(kSizes) - 1);
  const size_t at = U32(ico, last + 12), size = U32(ico, last + 8);
  const Bytes png = ReadAll(IconPng(Icons(), 256));
  ASSERT_FALSE(png.empty());
  ASSERT_LE(at + size, ico.size());
  EXPECT_EQ(Bytes(ico.begin() + at, ico.begin() + at + size), png);
}

TEST_F(WindowsIcon, MissingOrWrongIconsAreRefusedWithAMessage) {
  const fs::path wrong = Root() / "wrong";
  fs::copy(Icons(), wrong, fs::copy_options::recursive);
  // The 16 picture now stands in the 24 slot; the "none" folder is never made.
  fs::copy_file(IconPng(Icons(), 16), IconPng(wrong, 24), fs::copy_options::overwrite_existing);
  const fs::path missing = Root() / "missing";
  fs::copy(Icons(), missing, fs::copy_options::recursive);
  fs::remove(IconPng(missing, 256));
  struct Case {
    const char* name;
    fs::path folder;
    const char* message;  // part of what stderr must say
  };
  const Case cases[] = {
      {"no icons at all", Root() / "none", "16x16"},
      {"a picture of the wrong size", wrong, "not 24 pixels square"},
      {"no 256 icon", missing, "256x256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = Root() / "out.ico";
    std::string err;
    EXPECT_EQ(RunDatagen("--windows-icon '" + c.folder.string() + "' '" + out.string() + "'", &err),
              1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out));
  }
  std::string err;
  // A missing output path is a usage error (exit 2), not a refused icon (exit 1).
  EXPECT_EQ(RunDatagen("--windows-icon '" + Icons().string() + "'", &err), 2);
  EXPECT_NE(err.find("usage"), std::string::npos) << err;
}

}  // namespace
