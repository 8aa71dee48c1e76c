// The placeholder data generator: writes the game's data folder (pictures,
// font sheets, sound effects, music) from nothing but code, the same bytes on
// every run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace datagen {

// A failure that stops the tool; main prints its message and exits non-zero.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes the whole file; throws Error on failure.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Each generator writes its files under the data folder `dataDir`, whose
// subfolders graphics/, se/ and bgm/ exist already. They throw Error.
void GenerateFonts(const std::filesystem::path& dataDir);         // graphics/font*.png
void GenerateSheets(const std::filesystem::path& dataDir);        // graphics/common.png, title.png
void GenerateSoundEffects(const std::filesystem::path& dataDir);  // se/*.ogg
void GenerateMusic(const std::filesystem::path& dataDir);         // bgm/*.ogg
void GenerateMaps(const std::filesystem::path& dataDir);          // map/*, map/mapchips/*

// The desktop icons, drawn from the common sheet's player: under `folder`,
// hicolor/<N>x<N>/apps/quenda-vox.png for each size N (gen_icons.cpp).
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
void GenerateIcons(const std::filesystem::path& folder);
// The Windows program's icon: the PNGs of those icons under `folder` that
// Windows shows (16 to 48 in lists, menus and the title bar, 64 and 256 in
// Explorer's larger views) in one .ico `file`: 32-bit bitmaps with their
// masks, and the 256 one as its PNG file.
constexpr int kWindowsIconSizes[] = {16, 24, 32, 48, 64, 256};
void WriteWindowsIcon(const std::filesystem::path& folder, const std::filesystem::path& file);

class Canvas;
// The placeholder sprites, one file per part of the game, each drawing at the
// source rectangles that its part of the game cuts from the sheet.
void DrawTitleScreens(Canvas& title);    // sheet_title.cpp: title menu, records, pause
void DrawCommonScreens(Canvas& common);  // sheet_common_screens.cpp: ready prompt and screens
void DrawCommonActors(Canvas& common);   // sheet_common_actors.cpp: the player and the actors
void DrawCommonItems(Canvas& common);    // sheet_common_items.cpp: rows, special items, balls
void DrawFlyersAndDoor(Canvas& common);  // sheet_common_flyers.cpp: flying ghosts, goal door
void DrawGaugeAndSign(Canvas& common);   // sheet_common_gauge_sign.cpp: speed gauge, scroll sign
void DrawOptionScreens(Canvas& title);   // sheet_title_options.cpp: the option settings

}  // namespace datagen
