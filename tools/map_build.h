// The placeholder stage: the base area and chunks (map_parts.cpp), the
// backdrop layers (map_backdrop.cpp) and the map-chip sheets that draw them
// (map_chips_*.cpp).
#pragma once

#include <array>

#include "tools/map_grid.h"

namespace datagen {

class Canvas;

// The chunk numbers the game composes stages from: 2 .. 8, and 30, the goal.
constexpr std::array<int, 8> kChunkNumbers = {2, 3, 4, 5, 6, 7, 8, 30};

// The base area (32 columns) with its stone blocks, and a chunk (72).
StageLayers BuildBaseArea();
StageLayers BuildChunk(int number);

// Backdrops: rolling hills (seamless at both ends, so that repeated chunk
// pieces join), far mountains with clouds, and the fixed sky.
TileGrid BuildHills(int columns);
TileGrid BuildFar(int columns);
TileGrid BuildSky();

// The sheets, 256 x 256 each.
void DrawGroundChips(Canvas& sheet);      // "vexo_col"
void DrawDecorationChips(Canvas& sheet);  // "vexo_deco"
void DrawBackdropChips(Canvas& sheet);    // "vexo_back"
void DrawStoneChips(Canvas& sheet);       // "stones"
// One cell of a type's stone block as the stone layer shows it: position
// 0 .. 8 of the nine-slice, row by row (0 top-left, 4 interior, 8
// bottom-right). The ground sheet draws the type-4 interior with it.
void DrawStoneCell(Canvas& sheet, int x, int y, int type, int position);

}  // namespace datagen
