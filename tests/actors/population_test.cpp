// The stage population: what each chunk holds and where, the reseed, the
// extra-life payout and the first cars as plain functions, then the task in
// real stage scenes: when it acts, what it creates, and maps it leaves empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "actors/achievements.h"
#include "actors/actor_state.h"
#include "actors/fruit_spawner.h"
#include "actors/fruits.h"
#include "actors/ghost_generator.h"
#include "actors/hazard_strip.h"
#include "actors/power_ball.h"
#include "actors/stage_start.h"
#include "map/map_info.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/harness.h"

void PrintTo(const StageObject& o, std::ostream* os) {
  static const char* const kNames[] = {"Row",   "Spawner",   "Generator",
                                       "Strip", "PowerBall", "OneUpBall"};
  *os << kNames[static_cast<int>(o.actor)] << "{x " << o.x << " y " << o.y << " row " << o.rowX
      << "," << o.rowY << " fruit " << o.fruit << " layout " << o.layout << " count " << o.count
      << " bend " << o.bend << " width " << o.width << " span " << o.spanFrom << ".." << o.spanTo
      << " type " << o.type << "}";
}

namespace {

using Objects = std::vector<StageObject>;

StageObject Row(int x, int y, int fruit, int layout, int count) {
  return {
      .actor = StageActor::Row, .x = x, .y = y, .fruit = fruit, .layout = layout, .count = count};
}
StageObject Spawner(int tx, int ty, int rx, int ry, int fruit, int layout, int count, int bend) {
  return {.actor = StageActor::Spawner,
          .x = tx,
          .y = ty,
          .rowX = rx,
          .rowY = ry,
          .fruit = fruit,
          .layout = layout,
          .count = count,
          .bend = bend};
}
StageObject Generator(int from, int to, int type) {
  return {.actor = StageActor::Generator, .spanFrom = from, .spanTo = to, .type = type};
}
StageObject Strip(int x, int width) {
  return {.actor = StageActor::Strip, .x = x, .y = 226, .width = width};
}
StageObject Ball(StageActor kind, int x, int y) { return {.actor = kind, .x = x, .y = y}; }

// ---- the plan as plain functions ----

TEST(PopulationPlan, ChunkPositions) {
  const int expected[12] = {0, 512, 1664, 2816, 3968, 5120, 6272, 7424, 8576, 9728, 10880, 12032};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(ChunkX(i), expected[i]) << "segment " << i;
}

TEST(PopulationPlan, FruitPictureFollowsTheStage) {
  const int expected[] = {0, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1};  // index = stage
  for (int stage = 1; stage <= 12; ++stage) EXPECT_EQ(StageFruit(stage), expected[stage]);
}

// Every chunk kind at segment 2 (x0 1664) of a stage with fruit picture 2.
TEST(PopulationPlan, ObjectsOfEveryChunkKind) {
  const int from = 1664 - 128, to = 1664 + 1024;
  struct Case {
    int kind;
    Objects objects;
  } cases[] = {
      {2,
       {Spawner(1888, 160, 2024, 184, 2, 3, 10, 5), Spawner(2576, 160, 2640, 88, 2, 0, 5, 0),
        Generator(from, to, 0), Strip(2640, 128)}},
      {3,
       {Row(1904, 168, 2, 0, 7), Spawner(2256, 160, 2392, 88, 2, 0, 10, 0),
        Generator(from, to, 1)}},
      {4,
       {Row(1840, 88, 2, 0, 6), Spawner(2224, 160, 2320, 168, 2, 4, 6, 3), Generator(from, to, 2),
        Strip(1760, 320), Strip(2416, 320)}},
      {5,
       {Row(2184, 24, 2, 0, 5), Spawner(1696, 160, 1840, 136, 2, 4, 6, 3),
        Spawner(2336, 144, 2496, 136, 2, 4, 6, 3), Generator(from, to, 2)}},
      {6,
       {Spawner(1696, 160, 1808, 48, 2, 0, 9, 0), Spawner(2176, 160, 2288, 176, 2, 0, 9, 0),
        Row(1904, 176, 2, 0, 5), Row(2352, 48, 2, 0, 5), Strip(1824, 320), Strip(2224, 336),
        Generator(from, to, 0)}},
      {7,
       {Row(2176, 40, 2, 0, 5), Spawner(1680, 160, 1792, 104, 2, 0, 5, 0),
        Spawner(2448, 160, 2544, 72, 2, 0, 7, 0), Strip(2512, 96), Generator(from, to, 3)}},
      {8, {Row(1928, 184, 2, 0, 10), Row(2392, 184, 2, 0, 9), Strip(1872, 384), Strip(2304, 384)}},
      {30, {Row(1904, 160, 102, 1, 5), Ball(StageActor::PowerBall, 2064, 80)}},
      // The base area, the end of the list and anything else hold nothing.
      {0, {}},
      {1, {}},
      {9, {}},
      {29, {}},
      {31, {}},
      {-3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChunkObjects(c.kind, 1664, 2), c.objects) << c.kind;
}

// Normal-mode stage 4: chunks 3, 5, 4, 2 and the goal.
TEST(PopulationPlan, StageObjectsFollowTheSegmentList) {
  const int32_t segments[12] = {1, 3, 5, 4, 2, 30};
  const Objects all = StageChunkObjects(segments, StageFruit(4));
  ASSERT_EQ(all.size(), 3u + 4u + 5u + 4u + 2u);
  // The generators in creation order: types 1, 2, 2, 0, which take 6, 5, 5
  // and 5 random numbers from the reseeded generator.
  Objects generators;
  for (const StageObject& o : all)
    if (o.actor == StageActor::Generator) generators.push_back(o);
  EXPECT_EQ(generators, (Objects{Generator(384, 1536, 1), Generator(1536, 2688, 2),
                                 Generator(2688, 3840, 2), Generator(3840, 4992, 0)}));
  // The goal chunk in the fifth segment: the goal row's first item at
  // (5360, 160), the ball one diagonal step beyond the fifth at (5520, 80).
  EXPECT_EQ(Objects(all.end() - 2, all.end()),
            (Objects{Row(5360, 160, 105, 1, 5), Ball(StageActor::PowerBall, 5520, 80)}));
  // Each chunk's objects in table order, chunk after chunk.
  Objects expected;
  for (int i = 1; i <= 5; ++i) {
    const Objects part = ChunkObjects(segments[i], ChunkX(i), 5);
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(all, expected);
}

TEST(PopulationPlan, SeedPerStageAndMode) {
  struct Case {
    int randomMode;
    int stage;
    int32_t now;
    uint32_t seed;
  } cases[] = {
      {0, 1, 777, 3},        {0, 2, 777, 6},        {0, 3, 777, 9},    {0, 4, 777, 4},
      {0, 5, 777, 6},        {0, 6, 777, 7},        {0, 7, 777, 8},    {0, 8, 777, 9},
      {1, 1, 123457, 61728}, {1, 4, 123457, 61728}, {1, 8, 1000, 500}, {1, 2, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PopulationSeed(c.randomMode, c.stage, c.now), c.seed)
        << "mode " << c.randomMode << " stage " << c.stage;
}

TEST(PopulationPlan, ExtraLifeBallsForThresholdsReached) {
  FillExtraLifeScores();
  struct Case {
    int32_t score;
    int paid;
    int balls;
  } cases[] = {
      {0, 0, 0},           {159999, 0, 0},
      {160000, 0, 1},  // a score equal to a threshold counts
      {480000, 0, 2},      {480000, 1, 1},
      {480000, 2, 0},  // paid before: not again
      {2400000, 0, 5},     {30399999, 17, 1},
      {30400000, 18, 2},                         // the 20th threshold repeats the 19th
      {2000000000, 19, 1}, {2000000000, 20, 0},  // all twenty paid
      {2000000000, 0, 20},
  };
  for (const Case& c : cases) {
    const Objects balls = ExtraLifeBalls(c.score, c.paid);
    ASSERT_EQ(static_cast<int>(balls.size()), c.balls) << c.score << " paid " << c.paid;
    // A row 32 apart from (408, 200), whatever was paid before.
    for (int k = 0; k < c.balls; ++k)
      EXPECT_EQ(balls[k], Ball(StageActor::OneUpBall, 408 + 32 * k, 200));
  }
}

TEST(PopulationPlan, FirstCarsOfTheTrain) {
  const int cases[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {10, 9}, {20, 19}};
  for (const auto& c : cases) EXPECT_EQ(FirstCarCount(c[0]), c[1]) << "speed level " << c[0];
}

// ---- the task in real stage scenes ----

template <class T>
T* FindTask(int group) {
  for (int i = 0; i < TaskCount[group]; ++i)
    if (auto* t = dynamic_cast<T*>(TaskList[group][i])) return t;
  return nullptr;
}
StageStartTask* Population() { return FindTask<StageStartTask>(GroupGeneral); }
// The live tasks of a class in every group, in group and slot order.
template <typename T>
std::vector<T*> AllTasks() {
  std::vector<T*> out;
  for (int g = 0; g < kTaskGroups; ++g)
    for (int i = 0; i < TaskCount[g]; ++i)
      if (auto* t = dynamic_cast<T*>(TaskList[g][i]))
        if (!t->dead) out.push_back(t);
  return out;
}
VexoAchievementsUnlockTask* Watcher() { return FindTask<VexoAchievementsUnlockTask>(GroupLast); }

// Builds a stage scene from the title: request 2 (a new game, frozen until
// its ready prompt) or 3 (a next stage at `stage`). The population has not
// run when this returns.
void EnterStage(harness::Game& game, int request, int stage = 1) {
  Stage = stage;
  RequestedScene = request;
  game.Frame();
  ASSERT_EQ(RequestedScene, SceneStay);
  ASSERT_NE(Population(), nullptr);
  ASSERT_EQ(Population()->frameCounter, 0);
}

TEST(PopulationScene, NextStagePopulatesInItsFirstFrame) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  EnterStage(game, SceneNextStage, 7);
  StageStartTask* population = Population();
  // Built by the scene: the population first in group 8, the camera alone
  // in group 10.
  EXPECT_EQ(TaskList[GroupGeneral][0], population);
  EXPECT_EQ(population->kind, -1);
  EXPECT_EQ(population->drawLayer, 0);
  EXPECT_EQ(TaskCount[GroupLast], 1);
  EXPECT_EQ(Watcher(), nullptr);

  game.Frame();
  EXPECT_EQ(population->frameCounter, 1);
  // Every object the chunks plan is made, each by its own class.
  int rows = 0, spawners = 0, generators = 0, strips = 0, balls = 0;
  for (const StageObject& o : StageChunkObjects(LiveMap().segments, StageFruit(7))) {
    rows += o.actor == StageActor::Row;
    spawners += o.actor == StageActor::Spawner;
    generators += o.actor == StageActor::Generator;
    strips += o.actor == StageActor::Strip;
    balls += o.actor == StageActor::PowerBall;
  }
  EXPECT_GT(rows * spawners * generators * strips, 0);
  EXPECT_EQ(AllTasks<VexoFruitsTask>().size(), static_cast<size_t>(rows));
  EXPECT_EQ(AllTasks<VexoCactusFruitsSetTask>().size(), static_cast<size_t>(spawners));
  EXPECT_EQ(AllTasks<VexoGhostGenerateTask>().size(), static_cast<size_t>(generators));
  EXPECT_EQ(AllTasks<OnlyCollisionTask>().size(), static_cast<size_t>(strips));
  EXPECT_EQ(AllTasks<VexoPowerBallTask>().size(), static_cast<size_t>(balls));
  // The watcher goes behind the camera and runs in the frame it was made:
  // stage 7 is earned at once.
  ASSERT_EQ(TaskCount[GroupLast], 2);
  EXPECT_EQ(TaskList[GroupLast][1], Watcher());
  EXPECT_EQ(Achievements[0], AchievementNew);
  EXPECT_LE(TaskCount[GroupPlayer], 1);

  game.Frame();
  EXPECT_EQ(population->frameCounter, 2);
  EXPECT_EQ(TaskCount[GroupLast], 2);  // made once only

  // Afterwards it only counts, invisible, and never removes itself.
  game.Frames(8);
  EXPECT_EQ(Population(), population);
  EXPECT_EQ(population->frameCounter, 10);
  EXPECT_FALSE(population->dead);
  bool inLayer0 = false;
  for (int i = 0; i < DrawCount[0]; ++i) inLayer0 |= DrawList[0][i] == population;
  EXPECT_TRUE(inLayer0);
}

TEST(PopulationScene, NewGameWaitsForTheFreezeToEnd) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  EnterStage(game, SceneNewGame);
  ASSERT_TRUE(FreezeFlag);
  game.Frames(5);
  EXPECT_EQ(Population()->frameCounter, 0);  // frozen frames make nothing
  EXPECT_EQ(Watcher(), nullptr);
  FreezeFlag = false;
  game.Frame();
  EXPECT_EQ(Population()->frameCounter, 1);
  EXPECT_NE(Watcher(), nullptr);
}

TEST(PopulationScene, PaysExtraLivesReachedSinceTheLastPayout) {
  struct Case {
    int request;
    int stage;
    int32_t score;
    int paidBefore;
    int paidAfter;
  } cases[] = {
      {SceneNextStage, 2, 480000, 0, 2},
      {SceneNextStage, 3, 480000, 2, 2},
      {SceneNextStage, 2, 479999, 0, 1},
      {SceneNewGame, 1, 480000, 0, 0},  // a new game starts at score 0
      {SceneNextStage, 5, 30400000, 18, 20},
      {SceneNextStage, 6, 2000000000, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "score " << c.score << " paid " << c.paidBefore);
    harness::Game game;
    ASSERT_EQ(game.Start(), 0);
    Score = c.score;
    ExtraLifeCount = c.paidBefore;
    EnterStage(game, c.request, c.stage);
    EXPECT_EQ(ExtraLifeCount, c.paidBefore);  // nothing paid before the population
    FreezeFlag = false;
    game.Frame();
    EXPECT_EQ(ExtraLifeCount, c.paidAfter);
    // A 1UP ball for each, in a row from (408, 200), 32 apart.
    std::vector<int> oneUpX;
    for (VexoPowerBallTask* ball : AllTasks<VexoPowerBallTask>()) {
      if (ball->isOneUp == 0) continue;
      oneUpX.push_back(static_cast<int>(ball->x));
      EXPECT_EQ(ball->y, 200);
    }
    std::vector<int> wantX;
    for (int k = 0; k < c.paidAfter - c.paidBefore; ++k) wantX.push_back(408 + 32 * k);
    EXPECT_EQ(oneUpX, wantX);
    game.Frames(3);
    EXPECT_EQ(ExtraLifeCount, c.paidAfter);
  }
}

TEST(PopulationScene, BonusItemAndTrainSlowSetOnlyAtStageOne) {
  struct Case {
    int request;
    int stage;
    int32_t bonus, slow;  // left by the stage before
    int32_t bonusAfter, slowAfter;
  } cases[] = {
      {SceneNewGame, 1, 4, 57, 3, 0},
      {SceneNextStage, 2, 4, 57, 4, 57},
      {SceneNextStage, 5, 3, -9, 3, -9},
  };
  for (const Case& c : cases) {
    harness::Game game;
    ASSERT_EQ(game.Start(), 0);
    EnterStage(game, c.request, c.stage);
    NextBonusItem = c.bonus;
    TrainSlowTimer = c.slow;
    FreezeFlag = false;
    game.Frame();
    EXPECT_EQ(NextBonusItem, c.bonusAfter) << "stage " << c.stage;
    // The ghost train, made in the same frame, may count it down once.
    EXPECT_LE(TrainSlowTimer, c.slowAfter) << "stage " << c.stage;
    EXPECT_GE(TrainSlowTimer, c.slowAfter - 1) << "stage " << c.stage;
  }
}

// The stage gets chunks without ghost generators (nothing else draws while
// the population runs), so the generator stands right after the reseed when
// the frame ends.
TEST(PopulationScene, ReseedsFromTheStageOrTheClock) {
  struct Case {
    int randomMode;
    int request;
    int stage;
    uint32_t seed;  // 0: from the clock
  } cases[] = {
      {0, SceneNewGame, 1, 3},   {0, SceneNextStage, 2, 6}, {0, SceneNextStage, 3, 9},
      {0, SceneNextStage, 4, 4}, {0, SceneNextStage, 5, 6}, {0, SceneNextStage, 6, 7},
      {0, SceneNextStage, 7, 8}, {0, SceneNextStage, 8, 9}, {1, SceneNewGame, 1, 0},
      {1, SceneNextStage, 3, 0}, {1, SceneNextStage, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.randomMode << " stage " << c.stage);
    harness::Game game;
    ASSERT_EQ(game.Start(), 0);
    RandomMode = c.randomMode;
    EnterStage(game, c.request, c.stage);
    const int32_t plain[12] = {1, 8, 30};
    std::copy(std::begin(plain), std::end(plain), LiveMap().segments);
    uint32_t seed = c.seed;
    if (c.randomMode != 0) {
      // Put the clock 50 us into an odd millisecond; the few readings before
      // the population cannot leave it.
      int64_t now = inspect::PeekClock();
      now += 1000 - now % 1000 + 50;
      if ((now / 1000) % 2 == 0) now += 1000;
      inspect::AdvanceClock(now - inspect::PeekClock());
      seed = static_cast<uint32_t>(now / 1000 / 2);
    }
    FreezeFlag = false;
    game.Frame();
    ASSERT_EQ(Population()->frameCounter, 1);
    std::vector<int> got, want;
    for (int i = 0; i < 8; ++i) got.push_back(RandomInt(1000000));
    SeedRandom(seed);
    for (int i = 0; i < 8; ++i) want.push_back(RandomInt(1000000));
    EXPECT_EQ(got, want) << "seed " << seed;
  }
}

// A small map list of the given kind with one layer, written in place of the
// game's maps.
void WriteMapList(const harness::Game& game, int kind) {
  const std::filesystem::path dir = game.DataDir() + "/map";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "vexo1.txt") << kind << ",32,18,0,0\n1\nstart,0,0,64,192\n1,20\n"
                                   << "chips,test_col,22,32,18,12,0\n";
  std::ofstream(dir / "test_col.lyr", std::ios::binary) << std::string(32 * 18, '\0');
}

TEST(PopulationScene, MapKind20AndAboveGetNoActors) {
  struct Case {
    int kind;
    bool populated;
  } cases[] = {{0, true}, {19, true}, {20, false}, {21, false}, {99, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    harness::Options options;
    options.omit = {"map"};
    options.dataCheck = DataCheck::AsGiven;
    harness::Game game(options);
    WriteMapList(game, c.kind);
    ASSERT_EQ(game.Start(), 0);
    Score = 480000;
    EnterStage(game, SceneNextStage, 2);
    ASSERT_EQ(LiveMap().mapKind, c.kind);
    game.Frames(4);
    EXPECT_EQ(Watcher() != nullptr, c.populated);
    EXPECT_EQ(ExtraLifeCount, c.populated ? 2 : 0);
    if (!c.populated) {
      EXPECT_EQ(TaskCount[GroupPlayer], 0);
    }
    // Either way the task counts its frames and stays.
    ASSERT_NE(Population(), nullptr);
    EXPECT_EQ(Population()->frameCounter, 4);
  }
}

// A pounce target posted in one stage is never offered in the next scene.
TEST(PopulationScene, TargetPointsLeftOverAreClearedByTheNextBuild) {
  for (int request : {SceneNextStage, SceneNewGame, SceneTitle}) {
    SCOPED_TRACE(request);
    harness::Game game;
    ASSERT_EQ(game.Start(), 0);
    EnterStage(game, SceneNextStage, 2);
    game.Frames(3);
    for (int32_t* point : {ChaserTargetPoint, FruitTargetPoint, PowerBallTargetPoint}) {
      point[0] = 700;
      point[1] = 120;
    }
    RequestedScene = request;
    game.Frame();
    ASSERT_EQ(RequestedScene, SceneStay);
    for (const int32_t* point : {ChaserTargetPoint, FruitTargetPoint, PowerBallTargetPoint}) {
      EXPECT_EQ(point[0], -200);
      EXPECT_EQ(point[1], -200);
    }
  }
}

}  // namespace
