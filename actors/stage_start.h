// The population of a stage: on its first unfrozen update the stage task
// creates the player, the scroll sign, the achievement watcher, the ghost
// train, an extra-life ball for every score threshold passed since the last
// payout, and the objects of every chunk of the stage; on its second update
// the train's first cars. A map of kind 20 or more gets nothing.
//
// The chunk tables and the other rules are plain functions, so the list of
// what a stage holds can be computed without running it.
#pragma once

#include <cstdint>
#include <vector>

#include "actors/hazard_strip.h"
#include "shell/task.h"

class StageStartTask : public Character {
 public:
  // Kind -1 at (0, 0), draw layer 0 (never drawn), registered in GroupGeneral.
  StageStartTask();
  // frameCounter 0: the stage's actors; 1: the first train cars; then it only
  // counts frames. While frozen the base FrozenUpdate runs and nothing is made.
  void Update() override;

 private:
  void PopulateStage();
  void CreateFirstCars();
};

// Creates the stage population task of a stage scene.
void CreateStageStartTask();

// Maps of this kind and above get no actors at all, not even the player.
constexpr int32_t kUnpopulatedMapKind = 20;
// Widths of the map's segments in pixels: the base area, then each chunk.
constexpr int kBaseAreaWidth = 512;
constexpr int kChunkPixelWidth = 1152;
constexpr int kGoalChunk = 30;

// The classes the population makes per chunk and for the extra lives.
enum class StageActor : int {
  Row,        // VexoFruitsTask: a fixed dot and fruit row
  Spawner,    // VexoCactusFruitsSetTask: a trigger that makes a row
  Generator,  // VexoGhostGenerateTask: launches flying ghosts over its span
  Strip,      // OnlyCollisionTask: a hazard strip at y 226
  PowerBall,  // VexoPowerBallTask: the goal chunk's power ball
  OneUpBall,  // VexoPowerBallTask: an extra-life ball
};

// One object that the population creates, with its constructor values (map
// pixels). Fields a class does not take stay 0.
struct StageObject {
  StageActor actor = StageActor::Row;
  int x = 0;  // a row's, a strip's or a ball's position; a spawner's trigger
  int y = 0;
  int rowX = 0;  // a spawner: where its row will be made
  int rowY = 0;
  int fruit = 0;   // rows and spawners: fruit picture (above 99: the goal row)
  int layout = 0;  // rows and spawners: RowLayout
  int count = 0;
  int bend = 0;      // spawners
  int width = 0;     // strips
  int spanFrom = 0;  // generators: the span they launch over, and their type
  int spanTo = 0;
  int type = 0;
  bool operator==(const StageObject&) const = default;
};

// Constant values of some classes, stated once.
constexpr int kGeneratorSpanBefore = 128;  // a generator spans x0 - 128 .. x0 + 1024
constexpr int kGeneratorSpanAfter = 1024;
constexpr double kGeneratorGhostSpeed = 1.5;

// Map x of segment i (0: the base area at 0; i >= 1: 512 + 1152 (i - 1)).
int ChunkX(int segment);
// The fruit picture of every row and spawner of a stage: 1..6.
int StageFruit(int stage);
// The objects of one chunk of the given kind at map x x0, in creation order.
// Kinds other than 2..8 and 30 hold nothing.
std::vector<StageObject> ChunkObjects(int kind, int x0, int fruit);
// The objects of every segment in order: what the population makes after it
// has reseeded the random generator.
std::vector<StageObject> StageChunkObjects(const int32_t (&segments)[12], int fruit);
// The seed of the reseed before the chunk objects: fixed per stage in the
// normal mode (so the ghost generators' flight orders repeat), from the clock
// in the random mode.
uint32_t PopulationSeed(int randomMode, int stage, int32_t nowMilliseconds);
// One 1UP ball for every threshold of ExtraLifeScores reached by score, from
// entry `paid` on (at most up to entry 19), in a row from (408, 200) 32 apart.
std::vector<StageObject> ExtraLifeBalls(int32_t score, int paid);
// Cars the train starts with: SpeedLevel - 1, at least 1.
int FirstCarCount(int speedLevel);
