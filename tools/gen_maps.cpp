// The placeholder stage maps: the map list "map/vexo1.txt", the layer files
// of the base area and of every chunk, the map-chip sheets and their
// tile-animation file.
//
// Layer plan (draw layers count from the back, 28, to the front; the map
// stays behind everything the game draws in layers 18 and below: the actors,
// the goal door and the status display):
//
//   layer  file          sheet      draw  parallax  chunk piece
//   0      vexo1_col     vexo_col   22    12        vexo<d>_col, 72 wide
//   1      vexo1_1       vexo_deco  21    12        vexo<d>_1, 72 wide
//   2      vexo1_2       vexo_back  24    12        vexo<d>_2, 72 wide
//   3      vexo1_3       vexo_back  26    8 (outlined)  vexo2_3, 48 wide
//   4      vexo1_4       vexo_back  27    6         vexo2_4, 36 wide
//   5      vexo1_5       vexo_back  28    0         never widened
//   stone blocks 20, their ornaments 19.
//
// A layer of parallax p scrolls p/12 of the map, so a chunk piece of 72 p/12
// columns keeps it covered: the hills (8) take 48 columns per chunk and the
// far layer (6) 36, and with 32 columns in the base area each ends exactly
// where the view does at the map's right end.
#include <filesystem>
#include <string>

#include "tools/canvas.h"
#include "tools/datagen.h"
#include "tools/map_build.h"
#include "tools/map_tiles.h"

namespace datagen {

namespace {

namespace fs = std::filesystem;

struct ListedLayer {
  const char* comment;
  const char* chip;
  const char* file;
  int drawLayer;
  int parallax;
  int outlined;
};

constexpr ListedLayer kLayers[] = {
    {"collision: ground / ledges / crates / stone block corners", "vexo_col", "vexo1_col", 22, 12,
     0},
    {"decoration: spikes / grass / fruit-row triggers (clear tiles 1 31 47)", "vexo_deco",
     "vexo1_1", 21, 12, 0},
    {"scenery behind the ground", "vexo_back", "vexo1_2", 24, 12, 0},
    {"hills / outlined", "vexo_back", "vexo1_3", 26, 8, 1},
    {"far mountains and clouds", "vexo_back", "vexo1_4", 27, 6, 0},
    {"sky / never widened", "vexo_back", "vexo1_5", 28, 0, 0},
};
constexpr int kStoneDrawLayer = 20;
constexpr int kStartOffsetX = 64;
constexpr int kStartOffsetY = kFloorRow * kTile - 48;  // a 48-high sprite on the floor

std::string MapList() {
  std::string t;
  t += "# Stage map list: the base area at the left end of every stage and its layers.\n";
  t += "# A field ends at a comma or a line end. Comment lines hold no commas.\n";
  t += "# map kind / base width / height (tiles) / scroll lock / unused\n";
  t += "0," + std::to_string(kBaseColumns) + "," + std::to_string(kMapRows) + ",0,0\n";
  t += "# start points: how many / then each: name / scroll x / scroll y / offset x / offset y\n";
  t += "1\n";
  t += "start,0,0," + std::to_string(kStartOffsetX) + "," + std::to_string(kStartOffsetY) + "\n";
  t += "# listed layers / draw layer of the stone blocks (their ornaments one in front)\n";
  t += std::to_string(std::size(kLayers)) + "," + std::to_string(kStoneDrawLayer) + "\n";
  t += "# sheet / layer file / draw layer / width / height / parallax (twelfths) / outlined\n";
  for (const ListedLayer& l : kLayers) {
    t += "# " + std::string(l.comment) + "\n";
    t += std::string(l.chip) + "," + l.file + "," + std::to_string(l.drawLayer) + "," +
         std::to_string(kBaseColumns) + "," + std::to_string(kMapRows) + "," +
         std::to_string(l.parallax) + "," + std::to_string(l.outlined) + "\n";
  }
  return t;
}

std::string DecorationAnims() {
  std::string t = "# Tile animations: base tile / frames / ticks per frame\n";
  t += "# spikes flash at their tips\n";
  t += std::to_string(deco::kSpikes) + "," + std::to_string(deco::kSpikeFrames) + "," +
       std::to_string(deco::kSpikeTicks) + "\n";
  t += "# flowers sway\n";
  t += std::to_string(deco::kFlower) + "," + std::to_string(deco::kFlowerFrames) + "," +
       std::to_string(deco::kFlowerTicks) + "\n";
  return t;
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void WriteLayer(const fs::path& mapDir, const std::string& name, const TileGrid& grid) {
  WriteBytes(mapDir / (name + ".lyr"), grid.Bytes());
}

void WriteSheet(const fs::path& chipDir, const char* name, void (*draw)(Canvas&)) {
  Canvas sheet(256, 256);
  draw(sheet);
  sheet.Save(chipDir / (std::string(name) + ".png"));
}

}  // namespace

void GenerateMaps(const fs::path& dataDir) {
  const fs::path mapDir = dataDir / "map", chipDir = mapDir / "mapchips";
  WriteText(mapDir / "vexo1.txt", MapList());

  const StageLayers base = BuildBaseArea();
  WriteLayer(mapDir, kLayers[0].file, base.collision);
  WriteLayer(mapDir, kLayers[1].file, base.decoration);
  WriteLayer(mapDir, kLayers[2].file, base.scenery);
  WriteLayer(mapDir, kLayers[3].file, BuildHills(kBaseColumns));
  WriteLayer(mapDir, kLayers[4].file, BuildFar(kBaseColumns));
  WriteLayer(mapDir, kLayers[5].file, BuildSky());

  for (const int d : kChunkNumbers) {
    const StageLayers chunk = BuildChunk(d);
    const std::string stem = "vexo" + std::to_string(d);
    WriteLayer(mapDir, stem + "_col", chunk.collision);
    WriteLayer(mapDir, stem + "_1", chunk.decoration);
    WriteLayer(mapDir, stem + "_2", chunk.scenery);
  }
  // Layers 3 and up of every chunk come from chunk 2's files.
  WriteLayer(mapDir, "vexo2_3", BuildHills(kHillChunkColumns));
  WriteLayer(mapDir, "vexo2_4", BuildFar(kFarChunkColumns));

  WriteSheet(chipDir, "vexo_col", DrawGroundChips);
  WriteSheet(chipDir, "vexo_deco", DrawDecorationChips);
  WriteSheet(chipDir, "vexo_back", DrawBackdropChips);
  WriteSheet(chipDir, "stones", DrawStoneChips);
  WriteText(chipDir / "vexo_deco.txt", DecorationAnims());
}

}  // namespace datagen
