// Composition of a stage from the map list's base area and up to five chunks.
#pragma once

#include <string>

// Loads "./map/vexo1.txt" into MapTable entry 0 and appends the chunks
// c1.. up to the first 0. Chunk numbers 2..8 are ordinary, 30 the goal. Every
// layer file that does not load whole is named on stderr. Returns false when
// the stage has no ground to stand on: the list could not be read or is
// damaged, or a collision layer's file (the list's or a chunk's "_col") did
// not load whole; groundFailure, when given, then names that file.
bool BuildStage(int c1, int c2, int c3, int c4, int c5, std::string* groundFailure = nullptr);
