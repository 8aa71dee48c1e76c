// The game's picture sheets: the two sprite sheets and the six bitmap-font
// sheets, their global graph handles and the loaders that fill them.
//
// A handle is 0 before its sheet was ever loaded, a valid graph handle after a
// successful load, and -1 when every try of the last load failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Index into FontSheet. The order is that of the handle array, not the order
// in which the sheets are loaded.
enum FontIndex : int32_t {
  Font8 = 0,
  Font16 = 1,
  Font16Edge = 2,
  Font8Edge = 3,
  Font24 = 4,
  Font24Edge = 5,
};
constexpr int kFontCount = 6;

// "./graphics/common.png": actors, status display, speed gauge, ready prompt,
// game-over screen.
extern int32_t CommonSheet;
// "./graphics/title.png": title menu, records page, options, pause menu.
extern int32_t TitleSheet;
extern int32_t FontSheet[kFontCount];

// Square cell size of a font in pixels: 8, 16 or 24 (0 for an unknown index).
int FontCellSize(int font);

// Releases and (re)loads CommonSheet, then TitleSheet, up to 8 tries each.
// The title sheet is loaded whatever became of the common sheet.
void ReloadSheets();

// Releases and reloads the six font sheets in the order Font8, Font8Edge,
// Font16, Font16Edge, Font24, Font24Edge, each on its own, with one budget of
// 18 attempts shared by all six: a failed attempt is retried while fewer than
// 18 were made in all, and every sheet gets at least one. A sheet whose tries
// ran out keeps -1 and is named on stderr; the sheets after it still load.
// Returns 0 when all loaded, else -(index + 1) of the first sheet whose tries
// ran out.
int LoadFontSheets();

// The files of every sheet above, as paths inside the data folder
// ("graphics/common.png"), in the order they are loaded.
std::vector<std::string> SheetFiles();

// Every sheet handle back to 0 (without releasing anything) and the image
// loader back to LoadImageFile. For tests and program restarts.
void ResetSheetState();

// The function the loaders above load images with. Tests replace it to count
// or fail loads; ResetSheetState puts LoadImageFile back.
using SheetLoaderFn = int32_t (*)(const char* utf8Path);
extern SheetLoaderFn SheetLoader;
