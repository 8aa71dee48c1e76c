#include "actors/stage_start.h"

#include <algorithm>
#include <span>

#include "actors/achievements.h"
#include "actors/actor_state.h"
#include "actors/chaser_ghost.h"
#include "actors/fruit_spawner.h"
#include "actors/fruits.h"
#include "actors/ghost_generator.h"
#include "actors/hazard_strip.h"
#include "actors/player.h"
#include "actors/power_ball.h"
#include "actors/train.h"
#include "map/map_info.h"
#include "platform/platform.h"
#include "screens/scroll_sign.h"
#include "shell/replay.h"
#include "shell/shell_state.h"

namespace {

// A fruit argument above 99 makes a row the goal row.
constexpr int kGoalRowFruit = 100;
// The first bonus item of a game.
constexpr int32_t kFirstBonusItem = FruitItemSpeedUp;

constexpr int kOneUpBallX = 408;
constexpr int kOneUpBallY = 200;
constexpr int kOneUpBallSpacing = 32;

// One line of a chunk table: x values relative to the chunk's left end.
struct ChunkEntry {
  StageActor actor;
  int dx = 0;
  int y = 0;
  int rowDx = 0;
  int rowY = 0;
  int fruitAdd = 0;  // added to the stage's fruit picture
  int layout = 0;
  int count = 0;
  int bend = 0;
  int width = 0;
  int type = 0;
};

constexpr ChunkEntry RowAt(int dx, int y, int layout, int count) {
  return {.actor = StageActor::Row, .dx = dx, .y = y, .layout = layout, .count = count};
}
constexpr ChunkEntry GoalRowAt(int dx, int y, int layout, int count) {
  ChunkEntry e = RowAt(dx, y, layout, count);
  e.fruitAdd = kGoalRowFruit;
  return e;
}
constexpr ChunkEntry SpawnerAt(int dx, int y, int rowDx, int rowY, int layout, int count,
                               int bend) {
  return {.actor = StageActor::Spawner,
          .dx = dx,
          .y = y,
          .rowDx = rowDx,
          .rowY = rowY,
          .layout = layout,
          .count = count,
          .bend = bend};
}
constexpr ChunkEntry GeneratorOf(int type) {
  return {.actor = StageActor::Generator, .type = type};
}
constexpr ChunkEntry StripAt(int dx, int width) {
  return {.actor = StageActor::Strip, .dx = dx, .y = kHazardStripY, .width = width};
}
constexpr ChunkEntry PowerBallAt(int dx, int y) {
  return {.actor = StageActor::PowerBall, .dx = dx, .y = y};
}

constexpr ChunkEntry kKind2[] = {
    SpawnerAt(224, 160, 360, 184, RowLayoutRowThenUp, 10, 5),
    SpawnerAt(912, 160, 976, 88, RowLayoutRow, 5, 0),
    GeneratorOf(0),
    StripAt(976, 128),
};
constexpr ChunkEntry kKind3[] = {
    RowAt(240, 168, RowLayoutRow, 7),
    SpawnerAt(592, 160, 728, 88, RowLayoutRow, 10, 0),
    GeneratorOf(1),
};
constexpr ChunkEntry kKind4[] = {
    RowAt(176, 88, RowLayoutRow, 6),
    SpawnerAt(560, 160, 656, 168, RowLayoutUpThenRow, 6, 3),
    GeneratorOf(2),
    StripAt(96, 320),
    StripAt(752, 320),
};
constexpr ChunkEntry kKind5[] = {
    RowAt(520, 24, RowLayoutRow, 5),
    SpawnerAt(32, 160, 176, 136, RowLayoutUpThenRow, 6, 3),
    SpawnerAt(672, 144, 832, 136, RowLayoutUpThenRow, 6, 3),
    GeneratorOf(2),
};
constexpr ChunkEntry kKind6[] = {
    SpawnerAt(32, 160, 144, 48, RowLayoutRow, 9, 0),
    SpawnerAt(512, 160, 624, 176, RowLayoutRow, 9, 0),
    RowAt(240, 176, RowLayoutRow, 5),
    RowAt(688, 48, RowLayoutRow, 5),
    StripAt(160, 320),
    StripAt(560, 336),
    GeneratorOf(0),
};
constexpr ChunkEntry kKind7[] = {
    RowAt(512, 40, RowLayoutRow, 5),
    SpawnerAt(16, 160, 128, 104, RowLayoutRow, 5, 0),
    SpawnerAt(784, 160, 880, 72, RowLayoutRow, 7, 0),
    StripAt(848, 96),
    GeneratorOf(3),
};
// No ghost generator.
constexpr ChunkEntry kKind8[] = {
    RowAt(264, 184, RowLayoutRow, 10),
    RowAt(728, 184, RowLayoutRow, 9),
    StripAt(208, 384),
    StripAt(640, 384),
};
// The goal chunk: a diagonal goal row of five rising to the right, and the
// power ball one diagonal step beyond its last item.
constexpr ChunkEntry kGoalKind[] = {
    GoalRowAt(240, 160, RowLayoutDiagonal, 5),
    PowerBallAt(400, 80),
};

std::span<const ChunkEntry> ChunkTable(int kind) {
  switch (kind) {
    case 2:
      return kKind2;
    case 3:
      return kKind3;
    case 4:
      return kKind4;
    case 5:
      return kKind5;
    case 6:
      return kKind6;
    case 7:
      return kKind7;
    case 8:
      return kKind8;
    case kGoalChunk:
      return kGoalKind;
    default:
      return {};
  }
}

// Where each stage object's class is constructed. The classes that are not
// part of the game yet are marked here with the values they are built with.
void CreateStageObject(const StageObject& o) {
  switch (o.actor) {
    case StageActor::Row:
      new VexoFruitsTask(o.x, o.y, o.fruit, o.layout, o.count, nullptr, 0);
      break;
    case StageActor::Spawner:
      new VexoCactusFruitsSetTask(o.x, o.y, o.rowX, o.rowY, o.fruit, o.layout, o.count, o.bend);
      break;
    case StageActor::Generator:
      // Its constructor draws 5 (types 0, 2) or 6 (types 1, 3) random numbers
      // from the reseeded generator.
      new VexoGhostGenerateTask(o.spanFrom, o.spanTo, o.type, kGeneratorGhostSpeed);
      break;
    case StageActor::Strip:
      new OnlyCollisionTask(o.x, o.width);
      break;
    case StageActor::PowerBall:
      new VexoPowerBallTask(o.x, o.y, false);
      break;
    case StageActor::OneUpBall:
      new VexoPowerBallTask(o.x, o.y, true);
      break;
  }
}

}  // namespace

int ChunkX(int segment) {
  return segment <= 0 ? 0 : kBaseAreaWidth + kChunkPixelWidth * (segment - 1);
}

int StageFruit(int stage) { return stage % 6 + 1; }

std::vector<StageObject> ChunkObjects(int kind, int x0, int fruit) {
  std::vector<StageObject> objects;
  for (const ChunkEntry& e : ChunkTable(kind)) {
    StageObject o{.actor = e.actor};
    switch (e.actor) {
      case StageActor::Generator:
        o.spanFrom = x0 - kGeneratorSpanBefore;
        o.spanTo = x0 + kGeneratorSpanAfter;
        o.type = e.type;
        break;
      case StageActor::Strip:
        o.x = x0 + e.dx;
        o.y = e.y;
        o.width = e.width;
        break;
      case StageActor::PowerBall:
      case StageActor::OneUpBall:
        o.x = x0 + e.dx;
        o.y = e.y;
        break;
      case StageActor::Spawner:
        o.rowX = x0 + e.rowDx;
        o.rowY = e.rowY;
        o.bend = e.bend;
        [[fallthrough]];
      case StageActor::Row:
        o.x = x0 + e.dx;
        o.y = e.y;
        o.fruit = fruit + e.fruitAdd;
        o.layout = e.layout;
        o.count = e.count;
        break;
    }
    objects.push_back(o);
  }
  return objects;
}

std::vector<StageObject> StageChunkObjects(const int32_t (&segments)[12], int fruit) {
  std::vector<StageObject> objects;
  for (int i = 0; i < 12; ++i) {
    const std::vector<StageObject> chunk = ChunkObjects(segments[i], ChunkX(i), fruit);
    objects.insert(objects.end(), chunk.begin(), chunk.end());
  }
  return objects;
}

uint32_t PopulationSeed(int randomMode, int stage, int32_t nowMilliseconds) {
  if (randomMode != 0) return static_cast<uint32_t>(nowMilliseconds / 2);
  if (stage <= 3) return static_cast<uint32_t>(3 * stage);
  if (stage == 4) return 4;
  return static_cast<uint32_t>(stage + 1);
}

std::vector<StageObject> ExtraLifeBalls(int32_t score, int paid) {
  std::vector<StageObject> balls;
  for (int n = paid; n < 20 && ExtraLifeScores[n] <= score; ++n) {
    const int k = static_cast<int>(balls.size());
    balls.push_back({.actor = StageActor::OneUpBall,
                     .x = kOneUpBallX + kOneUpBallSpacing * k,
                     .y = kOneUpBallY});
  }
  return balls;
}

int FirstCarCount(int speedLevel) { return std::max(speedLevel - 1, 1); }

StageStartTask::StageStartTask() : Character(-1, 0, 0) {
  drawLayer = 0;
  CharRegist(GroupGeneral);
}

void StageStartTask::Update() {
  if (LiveMap().mapKind < kUnpopulatedMapKind) {
    if (frameCounter == 0) {
      PopulateStage();
    } else if (frameCounter == 1) {
      CreateFirstCars();
    }
  }
  ++frameCounter;
  EnterDrawList();
}

void StageStartTask::PopulateStage() {
  // The player registers itself in GroupPlayer; nothing here uses it (and
  // the call gives null until the player is part of the game).
  CreatePlayerTask();

  // The scroll-direction sign: in this task's group, behind it, so its first
  // update comes in this frame.
  new VexoScrollControlTask();

  new VexoAchievementsUnlockTask();

  // Waiting at (CameraX + 48, 144); it also sets TrainCarTrailIndex[0] and
  // GhostChain to 0.
  CreateTrainTask();

  // Every threshold reached since the last payout is paid now, also when the
  // score reached it several stages ago.
  const std::vector<StageObject> balls = ExtraLifeBalls(Score, ExtraLifeCount);
  for (const StageObject& ball : balls) {
    CreateStageObject(ball);
    ++ExtraLifeCount;
  }

  if (Stage == 1) {
    NextBonusItem = kFirstBonusItem;
    TrainSlowTimer = 0;
  }

  // Only the ghost generators draw random numbers while the chunk objects are
  // made, so a normal-mode stage gets the same flight orders in every game.
  // The random mode's seed comes from the clock, through the replay, which
  // records it (or plays it back).
  const int32_t now = RandomMode != 0 ? static_cast<int32_t>(ReplayOutsideSeed()) : 0;
  SeedRandom(PopulationSeed(RandomMode, Stage, now));
  for (const StageObject& object : StageChunkObjects(LiveMap().segments, StageFruit(Stage)))
    CreateStageObject(object);
}

void StageStartTask::CreateFirstCars() {
  // Each takes the next car index and starts on that car's point, so the cars
  // appear in the train at once.
  const int cars = FirstCarCount(SpeedLevel);
  for (int i = 0; i < cars; ++i)
    new VexoChaserGhostTask(static_cast<int>(x), static_cast<int>(y), ChaserInTrain);
}

void CreateStageStartTask() { new StageStartTask(); }
