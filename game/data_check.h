// A data folder checked whole before the game starts: a half-copied or
// half-unpacked folder would otherwise open a black window, or bounce START
// GAME back to the title, with the reasons only on a standard error that a
// desktop player never sees.
#pragma once

#include <string>

// "" when every file the game cannot draw its screens or build its stages
// without is in `dataFolder` and can be read whole: the picture sheets, the
// map list (readable and whole), and every map-chip sheet and layer file it
// and the stages' chunks name. A picture is whole when it decodes; a layer
// file when it holds the tiles of the layer it fills. Otherwise what is wrong
// with the first one that is not, in a few words that name it with the
// folder ("./Data_b/graphics/common.png is missing"), in the system's own way
// of writing a path. Music and sound effects are not among them: without
// them the game plays silently and says so.
std::string FirstMissingGameFile(const std::string& dataFolder);
