// Renders the whole composed stage map into one picture, for people to look
// at: every layer drawn with its own scroll at 0, across the map's width.
#pragma once

#include <string>

namespace harness {

// Draws the live map (MapTable[CurrentMap]) into a picture of the map's pixel
// width and 288 rows and writes it as PNG. Returns false when there is no map
// or the file cannot be written.
bool RenderStageToPng(const std::string& path);

}  // namespace harness
