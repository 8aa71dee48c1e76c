// The base area and the chunks of the placeholder stage.
//
// Each chunk is shaped around the objects that the stage population puts in
// it (rows of dots and fruits, fruit-row triggers, hazard strips; pixel
// positions below are relative to the chunk's left edge). The player's box
// is 28 x 40 and a jump lifts it about 50 pixels at low gears and 110 at
// high ones, so:
// - a route of rises of at most 3 tiles and gaps of at most 4 tiles crosses
//   every chunk at any gear; higher ledges carry the bonus rows;
// - rows just above the floor get a low mound or island under them, so
//   running collects them;
// - every hazard strip lies on the floor at y 240, with crate islands in
//   the long ones to hop across;
// - every column keeps its floor: nothing falls out of the map, and both
//   end columns are plain floor so that any two parts join.
#include <stdexcept>

#include "tools/datagen.h"
#include "tools/map_build.h"
#include "tools/map_plan.h"
#include "tools/map_tiles.h"

namespace datagen {

namespace {

using deco::kTriggerA;
using deco::kTriggerB;
using deco::kTriggerC;

// Meadow: a crate wall, a mound under a low row that climbs a step, and a
// staircase whose top crosses a trigger before a spike pit with one island.
StageLayers Chunk2() {
  StagePlan p(kChunkColumns);
  p.Crates(8, 9, 12);
  p.Trigger(224, 160, kTriggerA);  // its row runs along the mound and up beside the step
  p.Ground(21, 33, 14);
  p.Ground(34, 37, 12);
  p.Ledge(41, 46, 10);
  p.Ground(50, 52, 13);
  p.Ground(53, 59, 11);
  p.Trigger(912, 160, kTriggerB);  // on the staircase top; its row hangs over the pit
  p.Hazard(976, 128);
  p.Crates(63, 65, 13);
  p.Tree(2);
  p.Bush(17);
  p.Cactus(14);
  p.Tree(39);
  p.Fence(43, 47);
  p.Cactus(57);
  p.Rock(60);
  p.Tree(69);
  return p.Finish(2);
}

// Brick road: a ridge under a low row, a ledge bridge over a trigger and a
// long high bridge under a high row; crates stop the way below.
StageLayers Chunk3() {
  StagePlan p(kChunkColumns);
  p.Crates(6, 7, 12);
  p.Ground(14, 28, 13);
  p.Ledge(31, 40, 11);
  p.Trigger(592, 160, kTriggerC);
  p.Ledge(42, 43, 9);
  p.Ledge(44, 64, 8);
  p.Crates(52, 53, 12);
  p.Ledge(66, 68, 11);
  p.Bush(2);
  p.Tree(10);
  p.Tree(33);
  p.Cactus(37);
  p.Fence(46, 50);
  p.Bush(57);
  p.Rock(61);
  p.Tree(69);
  return p.Finish(3);
}

// Spike valley: two long spike beds with crate islands, and a staircase
// with a trigger between them.
StageLayers Chunk4() {
  StagePlan p(kChunkColumns);
  p.Ground(2, 5, 13);
  p.Hazard(96, 320);
  p.Crates(10, 11, 12);
  p.Crates(15, 16, 12);
  p.Crates(20, 21, 12);
  p.Ground(30, 32, 13);
  p.Ground(33, 38, 11);
  p.Trigger(560, 160, kTriggerA);
  p.Ground(44, 46, 13);
  p.Hazard(752, 320);
  p.Crates(51, 52, 12);
  p.Crates(57, 58, 12);
  p.Crates(63, 64, 12);
  p.Tree(0);
  p.Rock(27);
  p.Cactus(35);
  p.Bush(40);
  p.Tree(68);
  return p.Finish(4);
}

// Sky steps: two climbs of ledges to high rows, each past a trigger.
StageLayers Chunk5() {
  StagePlan p(kChunkColumns);
  p.Trigger(32, 160, kTriggerB);
  p.Ground(4, 6, 13);
  p.Ground(7, 9, 11);
  p.Ledge(13, 16, 8);
  p.Ledge(20, 24, 7);
  p.Ledge(28, 41, 6);
  p.Ground(36, 38, 13);
  p.Ground(39, 46, 11);
  p.Trigger(672, 144, kTriggerC);  // on the step under the high ledge
  p.Ledge(49, 50, 9);
  p.Ledge(54, 58, 8);
  p.Ledge(62, 64, 10);
  p.Cactus(2);
  p.Tree(11);
  p.Bush(18);
  p.Tree(25);
  p.Fence(30, 34);
  p.Cactus(42);
  p.Tree(52);
  p.Bush(60);
  p.Tree(67);
  return p.Finish(5);
}

// Double bed: two spike beds with islands under low rows, and ledges over
// them under high rows; triggers before each bed.
StageLayers Chunk6() {
  StagePlan p(kChunkColumns);
  p.Trigger(32, 160, kTriggerA);
  p.Ground(6, 9, 13);
  p.Hazard(160, 320);
  p.Crates(14, 15, 13);
  p.Crates(20, 21, 13);
  p.Crates(25, 26, 13);
  p.Ledge(11, 13, 8);
  p.Ledge(18, 20, 8);
  p.Trigger(512, 160, kTriggerB);
  p.Hazard(560, 336);
  p.Crates(38, 39, 13);
  p.Crates(43, 44, 13);
  p.Crates(48, 49, 13);
  p.Crates(53, 54, 13);
  p.Ledge(41, 44, 8);
  p.Ledge(48, 51, 8);
  p.Crates(62, 63, 12);
  p.Cactus(2);
  p.Bush(4);
  p.Cactus(32);
  p.Tree(57);
  p.Bush(66);
  p.Tree(69);
  return p.Finish(6);
}

// Crate yard: crate stairs to a ledge under one row, a crate tower to a
// high ledge under another, and a staircase with a trigger before a short
// spike pit.
StageLayers Chunk7() {
  StagePlan p(kChunkColumns);
  p.Trigger(16, 160, kTriggerC);
  p.Crates(4, 4, 13);
  p.Crates(5, 7, 12);
  p.Ledge(9, 17, 10);
  p.Crates(21, 22, 13);
  p.Crates(24, 26, 11);
  p.Crates(28, 30, 9);
  p.Ledge(32, 40, 7);
  p.Ground(43, 45, 13);
  p.Ground(46, 50, 11);
  p.Trigger(784, 160, kTriggerA);
  p.Hazard(848, 96);
  p.Crates(55, 56, 13);
  p.Crates(59, 60, 12);
  p.Ledge(62, 67, 9);
  p.Cactus(1);
  p.Fence(10, 14);
  p.Bush(18);
  p.Tree(34);
  p.Fence(36, 39);
  p.Cactus(49);
  p.Tree(68);
  return p.Finish(7);
}

// Long beds: two wide spike beds with four islands each under low rows,
// and a ledge over each for the high jumpers.
StageLayers Chunk8() {
  StagePlan p(kChunkColumns);
  p.Crates(4, 5, 12);
  p.Ground(9, 12, 13);
  p.Hazard(208, 384);
  p.Crates(16, 17, 13);
  p.Crates(21, 22, 13);
  p.Crates(26, 27, 13);
  p.Crates(31, 32, 13);
  p.Ledge(23, 29, 8);
  p.Hazard(640, 384);
  p.Crates(43, 44, 13);
  p.Crates(48, 49, 13);
  p.Crates(53, 54, 13);
  p.Crates(58, 59, 13);
  p.Ledge(50, 56, 8);
  p.Tree(1);
  p.Bush(7);
  p.Rock(38);
  p.Tree(66);
  p.Bush(69);
  return p.Finish(8);
}

// The goal: open ground with a staircase that climbs along the goal row to
// the power ball, so that a player who only runs and jumps takes it, then
// flat and open for the door. The goal chunk ends every stage, and the
// scroll of a long map ends 40 columns short of its right end: from the ball
// on, the view holds the chunk's first 32 columns, and the GOAL board stands
// whole among them. The columns beyond are never seen.
StageLayers Chunk30() {
  StagePlan p(kChunkColumns);
  // The row's items stand 16 pixels higher every 32 pixels from (240, 160);
  // each step puts them at the height of a player standing on it, and the
  // top step is under the ball at (400, 80).
  p.Ground(13, 15, 12);
  p.Ground(16, 17, 11);
  p.Ground(18, 19, 10);
  p.Ground(20, 21, 9);
  p.Ground(22, 23, 8);
  p.Ground(24, 26, 7);
  p.Tree(3);
  p.Flag(10);
  p.Banner(28);
  p.Flag(36);
  p.Fence(44, 52);
  p.Tree(58);
  p.Flag(64);
  p.Tree(69);
  return p.Finish(30);
}

}  // namespace

StageLayers BuildBaseArea() {
  StagePlan p(kBaseColumns);
  // The player starts on the floor at x 64 and meets nothing for two seconds
  // of running in the first gear. Then the stone blocks rise to the right
  // as steps: 2 x 2 and 3 x 3 on the floor, each a low jump, and floating
  // 4 x 3, 6 x 2 and 4 x 2 above them, each within a low jump of another.
  // The floor from x 400 stays open for the extra-life balls at y 200; the
  // floating blocks keep above their heads.
  p.Stone(18, 13, 2, 2, 2);
  p.Stone(21, 12, 3, 3, 0);
  p.Stone(25, 9, 4, 3, 1);
  p.Stone(17, 6, 6, 2, 3);
  p.Stone(10, 9, 4, 2, 4);
  p.Sign(1);
  p.Tree(5);
  p.Bush(8);
  p.Fence(12, 15);
  p.Bush(29);
  return p.Finish(1);
}

StageLayers BuildChunk(int number) {
  switch (number) {
    case 2:
      return Chunk2();
    case 3:
      return Chunk3();
    case 4:
      return Chunk4();
    case 5:
      return Chunk5();
    case 6:
      return Chunk6();
    case 7:
      return Chunk7();
    case 8:
      return Chunk8();
    case 30:
      return Chunk30();
    default:
      throw Error("no chunk numbered " + std::to_string(number));
  }
}

}  // namespace datagen
