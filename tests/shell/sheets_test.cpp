// The sheet loaders, run in a private working folder that holds links to the
// generated graphics (minus the files a test leaves out), with every load
// counted and, where a test asks for it, failed a number of times first.
#include "shell/sheets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/report.h"
#include "tests/support/harness.h"
#include "tests/support/shown_path.h"

namespace fs = std::filesystem;

namespace {

const char* const kCommon = "./graphics/common.png";
const char* const kTitle = "./graphics/title.png";
// In load order, with the FontIndex each fills.
const struct {
  const char* path;
  int index;
  int cell;
} kFonts[kFontCount] = {
    {"./graphics/font8.png", Font8, 8},    {"./graphics/font8_edge.png", Font8Edge, 8},
    {"./graphics/font16.png", Font16, 16}, {"./graphics/font16_edge.png", Font16Edge, 16},
    {"./graphics/font24.png", Font24, 24}, {"./graphics/font24_edge.png", Font24Edge, 24},
};

std::map<std::string, int> g_attempts;
std::map<std::string, int> g_failFirst;  // loads of a path that fail before the real one

int32_t CountingLoader(const char* path) {
  ++g_attempts[path];
  int& fail = g_failFirst[path];
  if (fail > 0) {
    --fail;
    return -1;
  }
  return LoadImageFile(path);
}

bool Valid(int32_t handle) {
  int w = 0, h = 0;
  return handle > 0 && GetGraphSize(handle, &w, &h) == 0;
}

class SheetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inspect::UseHeadless(true);
    SetScreenMode(1024, 576, 32, 60);
    ASSERT_EQ(PlatformInit(), 0);
    ResetSheetState();
    ForgetReportedFiles();
    defaultLoader_ = SheetLoader;
    SheetLoader = CountingLoader;
    g_attempts.clear();
    g_failFirst.clear();

    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("quenda-sheets-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "graphics");
    for (const auto& entry : fs::directory_iterator(fs::path(QUENDA_DATA_DIR) / "graphics"))
      harness::LinkFile(entry.path(), dir_ / "graphics" / entry.path().filename());
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    ResetSheetState();
    PlatformEnd();
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
  }

  void Remove(const std::string& path) { ASSERT_TRUE(fs::remove(dir_ / path)) << path; }
  int Attempts(const std::string& path) const {
    auto it = g_attempts.find(path);
    return it == g_attempts.end() ? 0 : it->second;
  }
  int TotalAttempts() const {
    int n = 0;
    for (const auto& [path, count] : g_attempts) n += count;
    return n;
  }

  SheetLoaderFn defaultLoader_ = nullptr;
  fs::path dir_;
  fs::path oldCwd_;
};

TEST_F(SheetsTest, SpriteSheetsLoadAndAReloadReleasesTheOldHandles) {
  EXPECT_EQ(CommonSheet, 0);
  EXPECT_EQ(TitleSheet, 0);
  ReloadSheets();
  EXPECT_TRUE(Valid(CommonSheet));
  EXPECT_TRUE(Valid(TitleSheet));
  EXPECT_EQ(Attempts(kCommon), 1);
  EXPECT_EQ(Attempts(kTitle), 1);

  const int32_t oldCommon = CommonSheet, oldTitle = TitleSheet;
  ReloadSheets();
  EXPECT_TRUE(Valid(CommonSheet));
  EXPECT_TRUE(Valid(TitleSheet));
  EXPECT_FALSE(Valid(oldCommon));
  EXPECT_FALSE(Valid(oldTitle));
}

TEST_F(SheetsTest, AMissingSpriteSheetCostsEightTriesAndLeavesMinusOne) {
  const struct {
    std::vector<std::string> missing;
    bool common, title;
  } cases[] = {
      {{"graphics/common.png"}, false, true},
      {{"graphics/title.png"}, true, false},
      {{"graphics/common.png", "graphics/title.png"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing.front() + (c.missing.size() > 1 ? " and more" : ""));
    for (const std::string& path : c.missing) Remove(path);
    // Twice: the second call also starts from the -1 the first one left.
    for (int call = 0; call < 2; ++call) {
      g_attempts.clear();
      ReloadSheets();
      EXPECT_EQ(Attempts(kCommon), c.common ? 1 : 8);
      EXPECT_EQ(Attempts(kTitle), c.title ? 1 : 8);
      EXPECT_TRUE(c.common ? Valid(CommonSheet) : CommonSheet == -1);
      EXPECT_TRUE(c.title ? Valid(TitleSheet) : TitleSheet == -1);
    }
    for (const std::string& path : c.missing)
      harness::LinkFile(fs::path(QUENDA_DATA_DIR) / path, dir_ / path);
  }
}

TEST_F(SheetsTest, AFailedLoadIsRetriedUntilItSucceeds) {
  g_failFirst[kCommon] = 7;
  g_failFirst[kTitle] = 3;
  ReloadSheets();
  EXPECT_EQ(Attempts(kCommon), 8);
  EXPECT_TRUE(Valid(CommonSheet));
  EXPECT_EQ(Attempts(kTitle), 4);
  EXPECT_TRUE(Valid(TitleSheet));
}

TEST_F(SheetsTest, FontSheetsLoadInTheirOrderWithOneAttemptEach) {
  std::vector<std::string> order;
  static std::vector<std::string>* loadLog = nullptr;
  loadLog = &order;
  SheetLoader = [](const char* path) {
    loadLog->push_back(path);
    return CountingLoader(path);
  };
  EXPECT_EQ(LoadFontSheets(), 0);
  ASSERT_EQ(order.size(), 6u);
  for (int i = 0; i < kFontCount; ++i) {
    EXPECT_EQ(order[i], kFonts[i].path);
    const int32_t sheet = FontSheet[kFonts[i].index];
    int w = 0, h = 0;
    ASSERT_EQ(GetGraphSize(sheet, &w, &h), 0) << kFonts[i].path;
    // The used area is 8 x 8 cells; the small edge font has a second grid.
    EXPECT_GE(w, (kFonts[i].index == Font8Edge ? 16 : 8) * kFonts[i].cell) << kFonts[i].path;
    EXPECT_GE(h, 8 * kFonts[i].cell) << kFonts[i].path;
    EXPECT_EQ(FontCellSize(kFonts[i].index), kFonts[i].cell);
  }
  loadLog = nullptr;
}

TEST_F(SheetsTest, MissingFont8UsesAllEighteenAttemptsAndTheOthersStillLoad) {
  ASSERT_EQ(LoadFontSheets(), 0);
  int32_t before[kFontCount];
  for (int i = 0; i < kFontCount; ++i) before[i] = FontSheet[i];
  Remove("graphics/font8.png");
  g_attempts.clear();

  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadFontSheets(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quenda-vox: cannot load " +
                                                        test_paths::Shown("./graphics/font8.png") +
                                                        ": No such file or directory\n");
  EXPECT_EQ(Attempts("./graphics/font8.png"), 18);
  EXPECT_EQ(TotalAttempts(), 18 + 5);  // the budget is spent: one attempt each
  EXPECT_EQ(FontSheet[Font8], -1);
  EXPECT_FALSE(Valid(before[Font8]));  // released before the first attempt
  for (int i = 0; i < kFontCount; ++i) {
    if (i == Font8) continue;
    EXPECT_FALSE(Valid(before[i])) << i;  // released and loaded again
    EXPECT_TRUE(Valid(FontSheet[i])) << i;
  }
}

TEST_F(SheetsTest, FontRetriesShareOneBudgetOfEighteen) {
  // Failures before success per file (in load order; 99 = never loads), the
  // result, and the attempts made on each file. Every sheet is loaded on its
  // own: one whose tries ran out keeps -1, and the next still get theirs.
  const struct {
    const char* name;
    int fail[kFontCount];
    int result;
    int attempts[kFontCount];
  } cases[] = {
      {"all load", {0, 0, 0, 0, 0, 0}, 0, {1, 1, 1, 1, 1, 1}},
      {"font16 fails twice", {0, 0, 2, 0, 0, 0}, 0, {1, 1, 3, 1, 1, 1}},
      {"font24_edge never", {0, 0, 0, 0, 0, 99}, -6, {1, 1, 1, 1, 1, 13}},
      {"font8_edge never", {0, 99, 0, 0, 0, 0}, -4, {1, 17, 1, 1, 1, 1}},
      {"font16 never", {0, 0, 99, 0, 0, 0}, -2, {1, 1, 16, 1, 1, 1}},
      {"font16_edge never", {0, 0, 0, 99, 0, 0}, -3, {1, 1, 1, 15, 1, 1}},
      {"font24 never", {0, 0, 0, 0, 99, 0}, -5, {1, 1, 1, 1, 14, 1}},
      // Budget spent on font8; the next sheets still get their first attempt,
      // and one that fails it stays unloaded while the rest load.
      {"budget spent, then a failure", {17, 0, 1, 0, 0, 0}, -2, {18, 1, 1, 1, 1, 1}},
      {"budget spent, the rest load", {17, 0, 0, 0, 0, 0}, 0, {18, 1, 1, 1, 1, 1}},
      {"budget gone at font24", {16, 0, 0, 0, 1, 0}, -5, {17, 1, 1, 1, 1, 1}},
      // Two sheets that never load: the result names the first in load order.
      {"font8_edge and font24 never", {0, 99, 0, 0, 99, 0}, -4, {1, 17, 1, 1, 1, 1}},
      {"every sheet never", {99, 99, 99, 99, 99, 99}, -1, {18, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSheetState();  // start-up: every entry 0
    SheetLoader = CountingLoader;
    g_attempts.clear();
    g_failFirst.clear();
    for (int i = 0; i < kFontCount; ++i) g_failFirst[kFonts[i].path] = c.fail[i];

    EXPECT_EQ(LoadFontSheets(), c.result);
    for (int i = 0; i < kFontCount; ++i) {
      SCOPED_TRACE(kFonts[i].path);
      EXPECT_EQ(Attempts(kFonts[i].path), c.attempts[i]);
      const int32_t sheet = FontSheet[kFonts[i].index];
      const bool loads = c.fail[i] < c.attempts[i];
      if (loads)
        EXPECT_TRUE(Valid(sheet));
      else
        EXPECT_EQ(sheet, -1);
    }
  }
}

TEST_F(SheetsTest, ResetPutsEveryHandleAndTheLoaderBack) {
  ReloadSheets();
  LoadFontSheets();
  ResetSheetState();
  EXPECT_EQ(CommonSheet, 0);
  EXPECT_EQ(TitleSheet, 0);
  for (int i = 0; i < kFontCount; ++i) EXPECT_EQ(FontSheet[i], 0) << i;
  EXPECT_EQ(SheetLoader, defaultLoader_);
}

}  // namespace
