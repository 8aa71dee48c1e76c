// The live stage map: the map list's base area and layers, its start points,
// the two-entry map table, and the map list reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/layer.h"

struct MapStartPoint {
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
};

enum ScrollLock : uint8_t {
  ScrollLockDown = 1,
  ScrollLockUp = 2,
  ScrollLockRight = 4,
  ScrollLockLeft = 8,
};

class MapInfo {
 public:
  MapInfo() = default;
  ~MapInfo() { Release(); }
  MapInfo(const MapInfo&) = delete;
  MapInfo& operator=(const MapInfo&) = delete;

  // Fills a released record from a map list file. 0, or -1 (cannot open),
  // -2 (no size), -3 (read failed, or a list of more than 1 MiB), -4 (the
  // list is damaged), -5 (a map-chip sheet failed), -7 (a layer file failed:
  // missing, unreadable, empty, or shorter than its width times height).
  // Numbers are held to what the record can hold: widths and heights
  // 0..34560 tiles, start points within +-552960 pixels (the largest map's
  // extent).
  //
  // A damaged list is one that ends before its last field, holds something
  // other than a number in a number field, names no start point or no layer,
  // or a layer without its chip or file name; a line on stderr says so, with
  // the line where reading stopped, and nothing it names is loaded. After -1
  // .. -4 the record holds an empty 32 x 18 map (one collision layer, the two
  // stone layers, one start point at the origin). Every file that does not
  // load is named on stderr.
  //
  // groundFailure, when given, receives the path of what the stage's ground
  // depends on and did not load: the list itself (after -1 .. -4) or the
  // collision layer's file; it is left empty otherwise.
  int LoadMapList(const char* path, std::string* groundFailure = nullptr);
  // The first half of LoadMapList: reads the list's numbers and names (the
  // two stone layers named "stones") and loads nothing it names. 0, or -1 ..
  // -4 as above, with what is wrong in *problem (the words LoadMapList says;
  // left as it is after 0), saying nothing; the record then holds what was
  // read and must be released.
  int ReadMapList(const char* path, std::string* problem);
  // Frees the start points and the layers, zeroes their counts and the map
  // scroll, and empties the solid-rectangle table.
  void Release();

  int32_t widthTiles = 32;
  int32_t heightTiles = 18;
  uint8_t scrollLock = 0;
  uint8_t startPointCount = 0;
  MapStartPoint* startPoints = nullptr;
  uint8_t layerCount = 0;
  LayerData* layers = nullptr;  // layerCount + 2 entries: listed, stone, stone decoration
  int32_t mapKind = 0;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  int32_t segments[12] = {};
};

extern MapInfo MapTable[2];
extern int CurrentMap;  // always 0

// The live map record.
inline MapInfo& LiveMap() { return MapTable[CurrentMap]; }

// Where the player starts on the live map: the first start point's scroll
// plus its offset. A map without start points (none of the game's, but the
// record allows it) gives the origin.
inline void PlayerStartPosition(int* x, int* y) {
  const MapInfo& map = LiveMap();
  *x = 0;
  *y = 0;
  if (map.startPointCount > 0 && map.startPoints != nullptr) {
    *x = map.startPoints[0].scrollX + map.startPoints[0].offsetX;
    *y = map.startPoints[0].scrollY + map.startPoints[0].offsetY;
  }
}

// Reads a layer's file into its grid (LayerData::LoadTiles). False, with the
// reason in *why, when the file cannot be opened or read, is empty, or holds
// fewer tiles than the layer's width times height (the rest stays 0).
bool LoadLayerFile(LayerData& layer, std::string* why);
// The bytes a whole layer file holds for a layer of widthTiles x heightTiles:
// one a tile, as many as the grid takes at most.
int64_t WholeLayerBytes(int widthTiles, int heightTiles);
// Why a layer file of `bytes` bytes is not whole for such a layer ("the file
// is empty", "576 bytes, not the 1296 of a 72 x 18 layer"), or "" when it is.
std::string LayerFileShortfall(int64_t bytes, int widthTiles, int heightTiles);

// One field of a map text file, collected into dest (63 characters at most,
// always terminated). Returns the position at which the next field begins.
int ReadMapField(char16_t* dest, const uint8_t* text, int length, int start);
// A whole map text file into *text: 0, or -1 (cannot open), -2 (no size), -3
// (read failed, or larger than maxBytes).
int ReadMapText(const char* path, int64_t maxBytes, std::vector<uint8_t>* text);

// The stone layers (stones.cpp). FinishStoneLayers gives the last two layers
// of a loaded map layer 0's size and parallax, empty grids and their flags,
// then converts the collision layer's stone blocks. ConvertStoneBlocks turns
// every block framed by four corner tiles (value % 16 == 15) in `collision`
// into solid cells, its nine-slice frame on `stones` and its ornament on
// `ornaments`; the three layers line up cell for cell with `collision`.
void FinishStoneLayers(MapInfo& map);
void ConvertStoneBlocks(LayerData& collision, LayerData& stones, LayerData& ornaments);

// Enters every layer of the live map into its draw layer (the frame loop,
// before any task runs). Nothing when no map is loaded.
void EnterMapLayers();
