// Composition of a stage from the map list's base area and up to five chunks.
#pragma once

// Loads "./map/vexo1.txt" into MapTable entry 0 and appends the chunks
// c1.. up to the first 0. Chunk numbers 2..8 are ordinary, 30 the goal.
void BuildStage(int c1, int c2, int c3, int c4, int c5);
