// Renders the whole composed stage map into one picture, for people to look
// at: every layer drawn with its own scroll at 0, across the map's width.
#pragma once

#include <string>

#include "platform/internal.h"

namespace harness {

// Draws the live map (MapTable[CurrentMap]) into a picture of the map's pixel
// width and 288 rows and writes it as PNG (and, when asked, hands back its
// pixels: a whole stage is wider than the game loads pictures). Returns false
// when there is no map or the file cannot be written.
bool RenderStageToPng(const std::string& path, plat::Surface* pixels = nullptr);

}  // namespace harness
