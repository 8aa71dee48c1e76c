// The two sprite sheets. They start fully transparent; each Draw* function
// below is where the placeholder sprites of that sheet go, at the source
// rectangles the game cuts from it.
#include <filesystem>

#include "tools/canvas.h"
#include "tools/datagen.h"

namespace datagen {

namespace {

// "./graphics/common.png": actors, status display, speed gauge, ready prompt,
// game-over screen.
constexpr int kCommonSheetWidth = 512;
constexpr int kCommonSheetHeight = 512;

// "./graphics/title.png": title menu, records page, option settings, pause menu.
constexpr int kTitleSheetWidth = 256;
constexpr int kTitleSheetHeight = 256;

void DrawCommonSheet(Canvas& sheet) {
  DrawCommonScreens(sheet);
  DrawCommonActors(sheet);
  DrawCommonItems(sheet);
  DrawFlyersAndDoor(sheet);
  DrawGaugeAndSign(sheet);
}

void DrawTitleSheet(Canvas& sheet) {
  DrawTitleScreens(sheet);
  DrawOptionScreens(sheet);
}

}  // namespace

void GenerateSheets(const std::filesystem::path& dataDir) {
  const std::filesystem::path dir = dataDir / "graphics";

  Canvas common(kCommonSheetWidth, kCommonSheetHeight);
  DrawCommonSheet(common);
  common.Save(dir / "common.png");

  Canvas title(kTitleSheetWidth, kTitleSheetHeight);
  DrawTitleSheet(title);
  title.Save(dir / "title.png");
}

}  // namespace datagen
