// The desktop icons the data tool draws: one square PNG per size of the
// hicolor theme, each the player's still picture from the common sheet
// without its cell label, whole multiples of it centred from its own size
// up, averaged down below it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The icons, drawn once for all tests into a private folder.
const fs::path& IconFolder() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("quenda-icons-" + std::to_string(getpid()));
    fs::remove_all(d);
    const std::string cmd =
        "'" + std::string(QUENDA_DATAGEN_EXE) + "' --icons '" + d.string() + "' 2>/dev/null";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return d;
  }();
  return dir;
}

// A picture as loaded by the platform (no colour key, so it stays as drawn).
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  bool Ink(int x, int y) const { return (At(x, y) >> 24) != 0; }
};

Picture Load(const fs::path& path) {
  SetTransparentColour(-1, -1, -1);
  const int32_t h = LoadImageFile(path.string().c_str());
  SetTransparentColour(0, 255, 0);
  Picture p;
  if (const plat::Surface* s = inspect::GraphPixels(h)) {
    p.w = s->w;
    p.h = s->h;
    p.px = s->px;
  }
  ReleaseHandle(h);
  return p;
}

Picture Icon(int size) {
  const std::string n = std::to_string(size);
  return Load(IconFolder() / "hicolor" / (n + "x" + n) / "apps" / "quenda-vox.png");
}

struct Box {
  int x1 = 1 << 20, y1 = 1 << 20, x2 = 0, y2 = 0;
};

Box InkBox(const Picture& p) {
  Box b;
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      if (!p.Ink(x, y)) continue;
      b.x1 = std::min(b.x1, x);
      b.y1 = std::min(b.y1, y);
      b.x2 = std::max(b.x2, x + 1);
      b.y2 = std::max(b.y2, y + 1);
    }
  }
  return b;
}

TEST(Icons, OneSquareIconPerSizeAndNothingElse) {
  std::vector<std::string> files, expected;
  for (const auto& e : fs::recursive_directory_iterator(IconFolder()))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), IconFolder()).generic_string());
  for (const int size : kSizes) {
    const std::string n = std::to_string(size);
    expected.push_back("hicolor/" + n + "x" + n + "/apps/quenda-vox.png");
    const Picture icon = Icon(size);
    EXPECT_EQ(icon.w, size);
    EXPECT_EQ(icon.h, size);
  }
  std::sort(files.begin(), files.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
}

TEST(Icons, TheIconOfThePicturesSizeIsThePlayersCellWithoutItsLabel) {
  const Picture sheet = Load(fs::path(QUENDA_DATA_DIR) / "graphics/common.png");
  ASSERT_EQ(sheet.w, 512);
  // The player's still picture: run cell 0, 48 x 48 at the sheet's origin;
  // its label is written from (1, 1) in the 5 x 7 placeholder font.
  auto inLabel = [](int x, int y) { return x < 8 && y < 9; };
  int cellInk = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) cellInk += sheet.Ink(x, y) && !inLabel(x, y);
  ASSERT_GT(cellInk, 400);

  const Picture icon = Icon(48);
  const Box b = InkBox(icon);
  // Where the cell's picture lies in the icon: its ink box against the
  // cell's own ink box outside the label.
  Box cell;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      if (!sheet.Ink(x, y) || inLabel(x, y)) continue;
      cell.x1 = std::min(cell.x1, x);
      cell.y1 = std::min(cell.y1, y);
      cell.x2 = std::max(cell.x2, x + 1);
      cell.y2 = std::max(cell.y2, y + 1);
    }
  }
  EXPECT_EQ(b.x2 - b.x1, cell.x2 - cell.x1);
  EXPECT_EQ(b.y2 - b.y1, cell.y2 - cell.y1);
  const int side = std::max(b.x2 - b.x1, b.y2 - b.y1);
  EXPECT_EQ(b.x1, (48 - (b.x2 - b.x1)) / 2);  // centred
  EXPECT_EQ(b.y1, (48 - (b.y2 - b.y1)) / 2);
  EXPECT_LE(side, 48);
  int iconInk = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      if (!icon.Ink(x, y)) continue;
      ++iconInk;
      EXPECT_EQ(icon.At(x, y), sheet.At(x - b.x1 + cell.x1, y - b.y1 + cell.y1)) << x << "," << y;
    }
  }
  EXPECT_EQ(iconInk, cellInk);  // every pixel of the picture, and no label
}

TEST(Icons, LargerIconsAreWholeMultiplesCentred) {
  const Picture base = Icon(48);
  const Box b = InkBox(base);
  const int w = b.x2 - b.x1, h = b.y2 - b.y1, side = std::max(w, h);
  for (const int size : {64, 128, 256}) {
    SCOPED_TRACE(size);
    const Picture icon = Icon(size);
    const int k = size / side;
    ASSERT_GE(k, 1);
    const int ox = (size - k * w) / 2, oy = (size - k * h) / 2;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const bool inside = x >= ox && x < ox + k * w && y >= oy && y < oy + k * h;
        const uint32_t expected = inside ? base.At(b.x1 + (x - ox) / k, b.y1 + (y - oy) / k) : 0;
        if ((icon.At(x, y) >> 24) == 0 && (expected >> 24) == 0) continue;
        ASSERT_EQ(icon.At(x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(Icons, SmallerIconsAverageThePicture) {
  // Each small icon covers the picture's square: its coverage adds up to the
  // picture's ink scaled by the area, and its colour is the picture's.
  const Picture base = Icon(48);
  const Box b = InkBox(base);
  const int side = std::max(b.x2 - b.x1, b.y2 - b.y1);
  double baseAlpha = 0, baseRed = 0;
  for (uint32_t p : base.px) {
    baseAlpha += (p >> 24) / 255.0;
    baseRed += (p >> 24) / 255.0 * ((p >> 16) & 255);
  }
  for (const int size : {16, 24, 32}) {
    SCOPED_TRACE(size);
    const Picture icon = Icon(size);
    double alpha = 0, red = 0;
    for (uint32_t p : icon.px) {
      alpha += (p >> 24) / 255.0;
      red += (p >> 24) / 255.0 * ((p >> 16) & 255);
    }
    const double scale = static_cast<double>(size) / side;
    EXPECT_NEAR(alpha, baseAlpha * scale * scale, baseAlpha * scale * scale * 0.02 + 1);
    EXPECT_NEAR(red / alpha, baseRed / baseAlpha, 3.0);
    EXPECT_EQ(icon.At(0, 0) >> 24, 0u);  // a transparent corner
  }
}

}  // namespace
