// Stage composition: the map list's base area, then up to five chunks appended
// to the right end of the map's layers.
#include "map/compose.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "map/map_info.h"
#include "platform/platform.h"
#include "shell/report.h"

namespace {

constexpr int kChunkRows = 18;
constexpr int kChunkWidth = 72;  // map width added per chunk, in tiles
constexpr int kMaxChunkLayers = 6;

// Width in tiles that chunk layer i adds.
int ChunkLayerWidth(int i) { return i <= 2 ? 72 : i == 3 ? 48 : 36; }

// Base name of layer i of chunk d. Layers 3 and up come from chunk 2's files.
void ChunkLayerName(LayerData& layer, int d, int i) {
  if (i == 0)
    FormatWide(layer.layerName, u"vexo%d_col", d);
  else if (i <= 2)
    FormatWide(layer.layerName, u"vexo%d_%d", d, i);
  else
    FormatWide(layer.layerName, u"vexo2_%d", i);
}

// The layers that receive chunks: every listed layer but the last, at most
// six. A list of more than seven layers is beyond what the stages are made
// for: its deeper layers keep their width, like the last listed one.
int ChunkLayerCount(const MapInfo& map) {
  if (map.layers == nullptr || map.layerCount < 2) return 0;
  const int n = map.layerCount - 1;
  return n < kMaxChunkLayers ? n : kMaxChunkLayers;
}

// Whether one more chunk fits: every chunk layer's grid must hold its new width
// times its rows (1920 columns at 18 rows), and the map must not grow wider
// than a grid can hold either. A chunk that does not fit is not appended at
// all, rather than written past the end of the grids.
bool ChunkFits(const MapInfo& map, int layers) {
  if (map.widthTiles > kLayerGridTiles / kChunkRows - kChunkWidth) return false;
  for (int i = 0; i < layers; ++i) {
    const LayerData& layer = map.layers[i];
    const int rows = layer.heightTiles > kChunkRows ? layer.heightTiles : kChunkRows;
    const long long width = static_cast<long long>(layer.widthTiles) + ChunkLayerWidth(i);
    if (layer.widthTiles < 0 || width * rows > kLayerGridTiles) return false;
  }
  return true;
}

// Gives every row of an 18-row grid e empty columns at its end. Rows move from
// the bottom up and from the right end of each row to the left, so that no
// tile is overwritten before it has moved; row 0 stays in place.
void WidenGrid(LayerData& layer, int e) {
  const int w = layer.widthTiles;
  uint8_t* t = layer.tiles;
  for (int r = kChunkRows - 1; r >= 1; --r) {
    for (int c = w - 1; c >= 0; --c) {
      t[r * (w + e) + c] = t[r * w + c];
      t[r * w + c] = 0;
    }
  }
  layer.widthTiles = w + e;
}

}  // namespace

bool BuildStage(int c1, int c2, int c3, int c4, int c5, std::string* groundFailure) {
  std::string failure;
  MapInfo& map = MapTable[0];
  // A list that loaded in part is composed all the same; one that could not
  // be read leaves the loader's empty stand-in map. Either way, whatever the
  // ground depends on and did not load is noted for the caller.
  map.LoadMapList((std::string("./") + kMapListFile).c_str(), &failure);

  const int chunks[5] = {c1, c2, c3, c4, c5};
  for (int32_t& s : map.segments) s = 0;
  map.segments[0] = 1;

  const int layers = ChunkLayerCount(map);
  auto chunk = std::make_unique<LayerData>();
  for (int n = 0; n < 5 && chunks[n] != 0; ++n) {
    // A chunk that does not fit ends the list, and the segment list records
    // only the chunks that were appended: the stage population places each
    // listed chunk's actors in its columns, which must exist.
    if (!ChunkFits(map, layers)) break;
    const int d = chunks[n];
    map.segments[n + 1] = d;
    for (int i = 0; i < layers; ++i) {
      LayerData& layer = map.layers[i];
      const int e = ChunkLayerWidth(i);
      const int first = layer.widthTiles;
      WidenGrid(layer, e);
      // A missing or short file leaves the rest of the chunk's part empty; it
      // is named, and without its collision layer the stage has no ground.
      ChunkLayerName(*chunk, d, i);
      chunk->widthTiles = e;
      chunk->heightTiles = kChunkRows;
      std::string why;
      if (!LoadLayerFile(*chunk, &why)) {
        char16_t path[128];
        FormatWide(path, u"./map/%s.lyr", chunk->layerName);
        ReportLoadFailure(path, why.c_str());
        if (i == 0 && failure.empty()) {
          char utf8[512];
          WideToUtf8(path, utf8, sizeof utf8);
          failure = utf8;
        }
      }
      for (int r = 0; r < kChunkRows; ++r)
        for (int k = 0; k < e; ++k)
          layer.tiles[r * layer.widthTiles + first + k] = chunk->tiles[r * e + k];
    }
    map.widthTiles += kChunkWidth;
  }
  if (groundFailure != nullptr) *groundFailure = failure;
  return failure.empty();
}

std::vector<StageFile> StageFiles(const std::string& listPath, std::string* problem) {
  std::vector<StageFile> files = {{kMapListFile}};
  const auto add = [&files](const char16_t* format, const char16_t* name, int width, int height) {
    char16_t wide[128];
    FormatWide(wide, format, name);
    char utf8[512];
    WideToUtf8(wide, utf8, sizeof utf8);
    const auto same = std::find_if(files.begin(), files.end(),
                                   [&utf8](const StageFile& file) { return file.path == utf8; });
    if (same == files.end())
      files.push_back({utf8, width, height});
    else if (WholeLayerBytes(width, height) > WholeLayerBytes(same->widthTiles, same->heightTiles))
      *same = {utf8, width, height};
  };
  MapInfo list;
  if (list.ReadMapList(listPath.c_str(), problem) != 0) return files;
  for (int k = 0; k < list.layerCount + 2; ++k)
    add(u"map/mapchips/%s.png", list.layers[k].chipName, 0, 0);
  for (int k = 0; k < list.layerCount; ++k)
    add(u"map/%s.lyr", list.layers[k].layerName, list.layers[k].widthTiles,
        list.layers[k].heightTiles);
  const int layers = ChunkLayerCount(list);
  for (const int d : {2, 3, 4, 5, 6, 7, 8, 30}) {
    for (int i = 0; i < layers; ++i) {
      LayerData chunk;
      ChunkLayerName(chunk, d, i);
      add(u"map/%s.lyr", chunk.layerName, ChunkLayerWidth(i), kChunkRows);
    }
  }
  return files;
}
