// Composition of a stage from the map list's base area and up to five chunks.
#pragma once

#include <string>
#include <vector>

// The map list every stage is built from, in the data folder.
constexpr const char* kMapListFile = "map/vexo1.txt";

// Loads the map list (kMapListFile) into MapTable entry 0 and appends the chunks
// c1.. up to the first 0. Chunk numbers 2..8 are ordinary, 30 the goal. Every
// layer file that does not load whole is named on stderr. Returns false when
// the stage has no ground to stand on: the list could not be read or is
// damaged, or a collision layer's file (the list's or a chunk's "_col") did
// not load whole; groundFailure, when given, then names that file.
bool BuildStage(int c1, int c2, int c3, int c4, int c5, std::string* groundFailure = nullptr);

// A file that building a stage reads, as a path inside the data folder
// ("map/..."). A layer file comes with the layer it fills, and is whole when
// it holds that layer's tiles (LayerFileShortfall); any other file with 0 x 0.
struct StageFile {
  std::string path;
  int widthTiles = 0;
  int heightTiles = 0;
  bool operator==(const StageFile&) const = default;
};

// The files that building a stage reads: the map list, then, as the list
// names them, each layer's map-chip sheet (the stone blocks' too) and each
// listed layer's file, then the layer files of every chunk the stages are
// made of (2 to 8, and 30 the goal); each once (a layer file the list names
// twice with the layer that needs more of it). The list is read from
// listPath (the data folder's kMapListFile). When it cannot be read or is
// damaged: the list alone, and what is wrong with it in *problem (else "").
std::vector<StageFile> StageFiles(const std::string& listPath, std::string* problem);
