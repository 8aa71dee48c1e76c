// The placeholder data generator, run as the build runs it: its output folder
// is complete, the same bytes on every run, and loads in the platform layer
// with the sheet layouts and sound lengths the game relies on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool with the given (already quoted) arguments; returns its exit
// status and, when asked, what it wrote to stderr.
int RunDatagen(const std::string& args, const fs::path& errFile, std::string* err = nullptr) {
  const std::string cmd = "'" + std::string(QUENDA_DATAGEN_EXE) + "' " + args + " >/dev/null 2>'" +
                          errFile.string() + "'";
  const int status = std::system(cmd.c_str());
  if (err) {
    std::ifstream in(errFile);
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every regular file under dir, as paths relative to it, sorted.
std::vector<std::string> FilesUnder(const fs::path& dir) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

// The names of `these` that are not among `those` (both sorted): a failure
// names the files that differ, where gtest prints long lists cut short.
std::vector<std::string> NotAmong(const std::vector<std::string>& these,
                                  const std::vector<std::string>& those) {
  std::vector<std::string> rest;
  std::set_difference(these.begin(), these.end(), those.begin(), those.end(),
                      std::back_inserter(rest));
  return rest;
}

// Two fresh output folders, each filled by one run of the tool when first asked
// for (the second only by the test that compares runs).
class Runs {
 public:
  Runs() : root_(fs::temp_directory_path() / ("quenda-datagen-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~Runs() { fs::remove_all(root_); }
  const fs::path& Root() const { return root_; }
  // The data folder of run i (0 or 1); empty when the run failed.
  fs::path Output(int i) {
    if (!done_[i]) {
      done_[i] = true;
      const fs::path dir = root_ / ("run" + std::to_string(i)) / "Data_b";
      if (RunDatagen("'" + dir.string() + "'", root_ / "stderr.txt") == 0) out_[i] = dir;
    }
    return out_[i];
  }

 private:
  fs::path root_;
  bool done_[2] = {false, false};
  fs::path out_[2];
};

Runs& TheRuns() {
  static Runs runs;
  return runs;
}

struct ExpectedFile {
  const char* path;
  uintmax_t minBytes;
  uintmax_t maxBytes;
};

const ExpectedFile kExpectedFiles[] = {
    {"graphics/font8.png", 100, 20000},
    {"graphics/font16.png", 100, 40000},
    {"graphics/font24.png", 100, 60000},
    {"graphics/font8_edge.png", 100, 40000},
    {"graphics/font16_edge.png", 100, 40000},
    {"graphics/font24_edge.png", 100, 60000},
    {"graphics/common.png", 100, 1000000},
    {"graphics/title.png", 100, 500000},
    {"se/VEXO_jump.ogg", 1000, 60000},
    {"se/cursor.ogg", 1000, 60000},
    {"se/VEXO_spdUp.ogg", 1000, 60000},
    {"se/VEXO_spdDown.ogg", 1000, 60000},
    {"se/VEXO_die1.ogg", 1000, 60000},
    {"se/VEXO_die2.ogg", 1000, 60000},
    {"se/VEXO_die3.ogg", 1000, 60000},
    {"se/VEXO_dots.ogg", 1000, 60000},
    {"se/fruits468.ogg", 1000, 60000},
    {"se/VEXO_pounce.ogg", 1000, 60000},
    {"se/VEXO_eatGhost.ogg", 1000, 60000},
    {"se/time.ogg", 1000, 60000},
    {"se/run50.ogg", 1000, 60000},
    {"se/powerup.ogg", 1000, 60000},
    {"se/VEXO_door.ogg", 1000, 60000},
    {"se/VEXO_goal.ogg", 1000, 60000},
    {"se/VEXO_1UP.ogg", 1000, 60000},
    {"se/VEXO_score.ogg", 1000, 60000},
    {"bgm/start.ogg", 2000, 200000},
    {"bgm/title.ogg", 20000, 800000},
    {"bgm/stage.ogg", 100000, 2000000},
    {"map/vexo1.txt", 200, 4000},
    {"map/vexo1_col.lyr", 576, 576},
    {"map/vexo1_1.lyr", 576, 576},
    {"map/vexo1_2.lyr", 576, 576},
    {"map/vexo1_3.lyr", 576, 576},
    {"map/vexo1_4.lyr", 576, 576},
    {"map/vexo1_5.lyr", 576, 576},
    {"map/vexo2_col.lyr", 1296, 1296},
    {"map/vexo2_1.lyr", 1296, 1296},
    {"map/vexo2_2.lyr", 1296, 1296},
    {"map/vexo2_3.lyr", 864, 864},
    {"map/vexo2_4.lyr", 648, 648},
    {"map/vexo3_col.lyr", 1296, 1296},
    {"map/vexo3_1.lyr", 1296, 1296},
    {"map/vexo3_2.lyr", 1296, 1296},
    {"map/vexo4_col.lyr", 1296, 1296},
    {"map/vexo4_1.lyr", 1296, 1296},
    {"map/vexo4_2.lyr", 1296, 1296},
    {"map/vexo5_col.lyr", 1296, 1296},
    {"map/vexo5_1.lyr", 1296, 1296},
    {"map/vexo5_2.lyr", 1296, 1296},
    {"map/vexo6_col.lyr", 1296, 1296},
    {"map/vexo6_1.lyr", 1296, 1296},
    {"map/vexo6_2.lyr", 1296, 1296},
    {"map/vexo7_col.lyr", 1296, 1296},
    {"map/vexo7_1.lyr", 1296, 1296},
    {"map/vexo7_2.lyr", 1296, 1296},
    {"map/vexo8_col.lyr", 1296, 1296},
    {"map/vexo8_1.lyr", 1296, 1296},
    {"map/vexo8_2.lyr", 1296, 1296},
    {"map/vexo30_col.lyr", 1296, 1296},
    {"map/vexo30_1.lyr", 1296, 1296},
    {"map/vexo30_2.lyr", 1296, 1296},
    {"map/mapchips/vexo_col.png", 200, 60000},
    {"map/mapchips/vexo_deco.png", 200, 60000},
    {"map/mapchips/vexo_back.png", 200, 60000},
    {"map/mapchips/stones.png", 200, 60000},
    {"map/mapchips/vexo_deco.txt", 10, 1000},
};
constexpr uintmax_t kMaxTotalBytes = 3'000'000;

// ---- the tool itself ----

TEST(DatagenRun, SameBytesOnEveryRun) {
  const fs::path a = TheRuns().Output(0), b = TheRuns().Output(1);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  const std::vector<std::string> files = FilesUnder(a), second = FilesUnder(b);
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(NotAmong(files, second), std::vector<std::string>{}) << "written by the first run only";
  EXPECT_EQ(NotAmong(second, files), std::vector<std::string>{})
      << "written by the second run only";
  if (HasFailure()) return;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(ReadAll(a / f) == ReadAll(b / f)) << "the two runs wrote different bytes";
  }
}

TEST(DatagenRun, WritesEveryFileAndNothingElse) {
  const fs::path out = TheRuns().Output(0);
  ASSERT_FALSE(out.empty());
  std::vector<std::string> expected;
  uintmax_t total = 0;
  for (const ExpectedFile& e : kExpectedFiles) {
    SCOPED_TRACE(e.path);
    expected.push_back(e.path);
    ASSERT_TRUE(fs::is_regular_file(out / e.path));
    const uintmax_t size = fs::file_size(out / e.path);
    EXPECT_GE(size, e.minBytes);
    EXPECT_LE(size, e.maxBytes);
    total += size;
  }
  EXPECT_LE(total, kMaxTotalBytes);
  std::sort(expected.begin(), expected.end());
  const std::vector<std::string> written = FilesUnder(out);
  // (A file of the table that is not written stops the loop above, named.)
  EXPECT_EQ(NotAmong(written, expected), std::vector<std::string>{})
      << "written, but not in kExpectedFiles";
}

TEST(DatagenRun, RefusesBadArgumentsWithAMessage) {
  const fs::path root = TheRuns().Root();
  std::ofstream(root / "plain-file") << "not a folder";
  struct Case {
    const char* name;
    std::string args;
    const char* message;  // part of what stderr must say
  };
  const Case cases[] = {
      {"no folder", "", "usage"},
      {"two folders", "'" + (root / "x").string() + "' '" + (root / "y").string() + "'", "usage"},
      {"empty name", "''", "usage"},
      {"folder under a file", "'" + (root / "plain-file" / "Data_b").string() + "'", "plain-file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err;
    EXPECT_NE(RunDatagen(c.args, root / "stderr.txt", &err), 0);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

// ---- font and sprite sheets ----

// A sheet loaded through the platform layer, released at the end.
class Sheet {
 public:
  explicit Sheet(const fs::path& path) : handle_(LoadImageFile(path.string().c_str())) {}
  ~Sheet() {
    if (handle_ > 0) ReleaseHandle(handle_);
  }
  const plat::Surface* operator->() const { return inspect::GraphPixels(handle_); }
  bool Valid() const { return handle_ > 0 && inspect::GraphPixels(handle_) != nullptr; }
  bool Ink(int x, int y) const {
    const plat::Surface* s = inspect::GraphPixels(handle_);
    return x >= 0 && y >= 0 && x < s->w && y < s->h && (s->Row(y)[x] >> 24) != 0;
  }

 private:
  int32_t handle_;
};

struct FontCase {
  const char* base;
  const char* edge;
  int cell;
  bool upperGrid;  // the edge sheet holds the cells drawn above the pen (8-pixel font)
};

const FontCase kFonts[] = {
    {"font8.png", "font8_edge.png", 8, true},
    {"font16.png", "font16_edge.png", 16, false},
    {"font24.png", "font24_edge.png", 24, false},
};

constexpr int kFirstCode = 33, kLastCode = 96;

// Top-left of the cell of a code.
int CellX(int code, int cell) { return (code - kFirstCode) % 8 * cell; }
int CellY(int code, int cell) { return (code - kFirstCode) / 8 * cell; }

class DatagenSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = TheRuns().Output(0);
    ASSERT_FALSE(out_.empty());
  }
  fs::path Graphics(const char* file) const { return out_ / "graphics" / file; }
  fs::path out_;
};

TEST_F(DatagenSheets, SizesCoverCodes33To96Only) {
  // Eight rows of eight cells: code 97 would start the ninth row, which the
  // sheet does not have, and code 32 would come before the first cell.
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.base);
    const Sheet base(Graphics(f.base)), edge(Graphics(f.edge));
    ASSERT_TRUE(base.Valid());
    ASSERT_TRUE(edge.Valid());
    EXPECT_EQ(base->w, 8 * f.cell);
    EXPECT_EQ(base->h, 8 * f.cell);
    EXPECT_EQ(CellY(97, f.cell), base->h);
    EXPECT_EQ(edge->w, (f.upperGrid ? 16 : 8) * f.cell);
    EXPECT_EQ(edge->h, 8 * f.cell);
  }
  const Sheet common(Graphics("common.png")), title(Graphics("title.png"));
  ASSERT_TRUE(common.Valid());
  ASSERT_TRUE(title.Valid());
  EXPECT_GE(common->w, 512);
  EXPECT_GE(common->h, 512);
  EXPECT_GE(title->w, 256);
  EXPECT_GE(title->h, 256);
}

TEST_F(DatagenSheets, FontPixelsAreOpaqueWhiteOrClear) {
  for (const FontCase& f : kFonts) {
    for (const char* file : {f.base, f.edge}) {
      SCOPED_TRACE(file);
      const Sheet s(Graphics(file));
      ASSERT_TRUE(s.Valid());
      int opaque = 0;
      for (const uint32_t p : s->px) {
        if ((p >> 24) == 0) continue;
        ASSERT_EQ(p, 0xFFFFFFFFu);
        ++opaque;
      }
      EXPECT_GT(opaque, 0);
    }
  }
}

TEST_F(DatagenSheets, EveryCodeHasItsOwnGlyph) {
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.base);
    const Sheet base(Graphics(f.base));
    ASSERT_TRUE(base.Valid());
    std::set<std::vector<bool>> seen;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
      std::vector<bool> cell;
      for (int y = 0; y < f.cell; ++y)
        for (int x = 0; x < f.cell; ++x)
          cell.push_back(base.Ink(CellX(code, f.cell) + x, CellY(code, f.cell) + y));
      EXPECT_NE(std::count(cell.begin(), cell.end(), true), 0) << "empty glyph for code " << code;
      EXPECT_TRUE(seen.insert(cell).second) << "code " << code << " looks like an earlier one";
    }
  }
}

// Drawn as the game draws it (base cell at the pen; for the 8-pixel font the
// edge's second-grid cell 8 pixels above), the edge is exactly the ring of
// pixels around the glyph, and the ring is never cut off by the cell.
TEST_F(DatagenSheets, EdgeIsTheRingAroundTheGlyph) {
  for (const FontCase& f : kFonts) {
    SCOPED_TRACE(f.edge);
    const Sheet base(Graphics(f.base)), edge(Graphics(f.edge));
    ASSERT_TRUE(base.Valid());
    ASSERT_TRUE(edge.Valid());
    const int s = f.cell;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
      SCOPED_TRACE(code);
      const int cx = CellX(code, s), cy = CellY(code, s);
      // Pixel (x, y) relative to the pen; y from -s when there is an upper cell.
      auto glyph = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < s && y < s && base.Ink(cx + x, cy + y);
      };
      auto outline = [&](int x, int y) {
        if (y >= 0) return edge.Ink(cx + x, cy + y);
        return f.upperGrid && edge.Ink(8 * s + cx + x, cy + y + s);
      };
      const int top = f.upperGrid ? -s : 0;
      int mismatches = 0;
      for (int y = top; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
          bool near = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) near = near || glyph(x + dx, y + dy);
          const bool ring = !glyph(x, y) && near;
          if (outline(x, y) != ring) ++mismatches;
          // A glyph pixel at the cell's border would have part of its ring cut off.
          if (glyph(x, y)) {
            EXPECT_TRUE(x > 0 && x < s - 1 && y < s - 1 && (y > 0 || f.upperGrid))
                << "glyph pixel on the cell border at " << x << ", " << y;
          }
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

// ---- sounds ----

struct SoundCase {
  const char* path;
  double minSeconds;
  double maxSeconds;
};

// Looping music must run on well past its loop point (20 s and 186.852 s).
const SoundCase kSounds[] = {
    {"se/VEXO_jump.ogg", 0.04, 1.0},
    {"se/cursor.ogg", 0.04, 1.0},
    {"se/VEXO_spdUp.ogg", 0.04, 1.0},
    {"se/VEXO_spdDown.ogg", 0.04, 1.0},
    {"se/VEXO_die1.ogg", 0.04, 1.0},
    {"se/VEXO_die2.ogg", 0.04, 1.0},
    {"se/VEXO_die3.ogg", 0.04, 1.0},
    {"se/VEXO_dots.ogg", 0.04, 1.0},
    {"se/fruits468.ogg", 0.04, 1.0},
    {"se/VEXO_pounce.ogg", 0.04, 1.0},
    {"se/VEXO_eatGhost.ogg", 0.04, 1.0},
    {"se/time.ogg", 0.04, 1.0},
    {"se/run50.ogg", 0.04, 1.0},
    {"se/powerup.ogg", 0.04, 1.0},
    {"se/VEXO_door.ogg", 0.04, 1.0},
    {"se/VEXO_goal.ogg", 0.04, 1.0},
    {"se/VEXO_1UP.ogg", 0.04, 1.0},
    {"se/VEXO_score.ogg", 0.04, 1.0},
    {"bgm/start.ogg", 2.0, 5.0},
    {"bgm/title.ogg", 20.0 + 4.0, 60.0},
    {"bgm/stage.ogg", 186.852 + 4.0, 240.0},
};

TEST(DatagenSounds, LoadWithTheirLengths) {
  const fs::path out = TheRuns().Output(0);
  ASSERT_FALSE(out.empty());
  for (const SoundCase& c : kSounds) {
    SCOPED_TRACE(c.path);
    const int32_t h = LoadSoundFile((out / c.path).string().c_str(), 1);
    ASSERT_GT(h, 0);
    const inspect::SoundInfo info = inspect::GetSoundInfo(h);
    EXPECT_TRUE(info.valid);
    ASSERT_GT(info.sampleRate, 0);
    const double seconds = static_cast<double>(info.lengthFrames) / info.sampleRate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    ReleaseHandle(h);
  }
}

TEST(DatagenSounds, EveryEffectIsAudible) {
  const fs::path out = TheRuns().Output(0);
  ASSERT_FALSE(out.empty());
  plat::ReleaseAllSounds();
  for (const SoundCase& c : kSounds) {
    if (std::string(c.path).rfind("se/", 0) != 0) continue;
    SCOPED_TRACE(c.path);
    const int32_t h = LoadSoundFile((out / c.path).string().c_str(), 1);
    ASSERT_GT(h, 0);
    ASSERT_EQ(PlaySoundHandle(h, PlayOnce, true), 0);
    const int frames = plat::kMixRate * 3 / 2;  // longer than any effect
    std::vector<float> mixed(static_cast<size_t>(frames) * 2);
    plat::MixAudio(mixed.data(), frames);
    float peak = 0.0f;
    for (const float v : mixed) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.05f);
    ReleaseHandle(h);
  }
}

}  // namespace
