#include "shell/sheets.h"

#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/report.h"

namespace {

constexpr int kSpriteSheetTries = 8;
constexpr char kCommonSheetFile[] = "./graphics/common.png";
constexpr char kTitleSheetFile[] = "./graphics/title.png";
constexpr int kFontAttempts = 18;

int32_t LoadImageDefault(const char* utf8Path) { return LoadImageFile(utf8Path); }

struct FontFile {
  FontIndex index;
  const char* path;
};

// In load order.
constexpr FontFile kFontFiles[kFontCount] = {
    {Font8, "./graphics/font8.png"},   {Font8Edge, "./graphics/font8_edge.png"},
    {Font16, "./graphics/font16.png"}, {Font16Edge, "./graphics/font16_edge.png"},
    {Font24, "./graphics/font24.png"}, {Font24Edge, "./graphics/font24_edge.png"},
};

// Releases a loaded (or failed) sheet, then loads it: up to `tries` times,
// stopping at the first result other than -1. Every result is stored; a sheet
// that never loads is reported once.
void LoadSpriteSheet(int32_t& sheet, const char* path, int tries) {
  if (sheet != 0) ReleaseHandle(sheet);
  for (int i = 0; i < tries; ++i) {
    sheet = SheetLoader(path);
    if (sheet != -1) return;
  }
  ReportLoadFailure(path, LoadFailureReason());
}

}  // namespace

int32_t CommonSheet = 0;
int32_t TitleSheet = 0;
int32_t FontSheet[kFontCount] = {};
SheetLoaderFn SheetLoader = LoadImageDefault;

int FontCellSize(int font) {
  switch (font) {
    case Font8:
    case Font8Edge:
      return 8;
    case Font16:
    case Font16Edge:
      return 16;
    case Font24:
    case Font24Edge:
      return 24;
    default:
      return 0;
  }
}

void ReloadSheets() {
  LoadSpriteSheet(CommonSheet, kCommonSheetFile, kSpriteSheetTries);
  LoadSpriteSheet(TitleSheet, kTitleSheetFile, kSpriteSheetTries);
}

std::vector<std::string> SheetFiles() {
  std::vector<std::string> files;
  // Without the "./" the loaders put before them.
  for (const char* path : {kCommonSheetFile, kTitleSheetFile}) files.emplace_back(path + 2);
  for (const FontFile& file : kFontFiles) files.emplace_back(file.path + 2);
  return files;
}

int LoadFontSheets() {
  // Every sheet is loaded on its own: one that does not load costs the others
  // nothing but the retries it used up, and each is named. A sheet's retries
  // come out of the one shared budget; its first attempt never does.
  int attempts = 0;
  int result = 0;
  for (const FontFile& file : kFontFiles) {
    int32_t& sheet = FontSheet[file.index];
    if (sheet != 0) ReleaseHandle(sheet);
    for (;;) {
      sheet = SheetLoader(file.path);
      ++attempts;
      if (sheet != -1) break;
      if (attempts >= kFontAttempts) {
        ReportLoadFailure(file.path, LoadFailureReason());
        if (result == 0) result = -(file.index + 1);
        break;
      }
    }
  }
  return result;
}

void ResetSheetState() {
  CommonSheet = 0;
  TitleSheet = 0;
  for (int32_t& sheet : FontSheet) sheet = 0;
  SheetLoader = LoadImageDefault;
}
