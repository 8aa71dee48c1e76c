// Whole frames of a populated stage (every update, the collision pass, the
// drawing, the 2x stretch and the audio mix), on the generated stage 4: a
// 20-car train chasing the player with every dot and fruit row present; and
// the heaviest frame, with three flying ghosts on their platforms and the goal
// door on top.
#include <benchmark/benchmark.h>

#include "actors/actor_state.h"
#include "actors/chaser_ghost.h"
#include "actors/fruit_spawner.h"
#include "actors/fruits.h"
#include "actors/ghost_generator.h"
#include "actors/goal_door.h"
#include "actors/player.h"
#include "bench/game_folder.h"
#include "game/game_main.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "shell/task.h"

namespace {

constexpr int kRight = 0xCD;

template <class T>
std::vector<T*> All(int group) {
  std::vector<T*> out;
  for (int i = 0; i < TaskCount[group]; ++i)
    if (auto* t = dynamic_cast<T*>(TaskList[group][i])) out.push_back(t);
  return out;
}

GrompPlayerKorbTask* Player() {
  auto players = All<GrompPlayerKorbTask>(GroupPlayer);
  return players.empty() ? nullptr : players[0];
}

// One frame with the player kept from harm, so the chase goes on.
void Step() {
  if (GrompPlayerKorbTask* p = Player()) p->invincibleFrames = 2;
  GameStep();
}

// Stage 4 built as a next stage, the train grown to 20 cars, every spawner's
// row made, and a few seconds of the chase. With `record`, the game is
// recorded as a game from START GAME is.
bool SetUpStage4(bool record = false) {
  ResetProgramState();
  inspect::UseHeadless(true);
  inspect::SetClockStep(20000);  // the frame pacing never has to wait
  inspect::ReleaseAllKeys();
  if (GameStartup() != 0) return false;
  GameStep();
  SetReplayRecording(record);
  if (record) ReplayOnNewGame();
  Stage = 4;
  RequestedScene = SceneNextStage;
  GameStep();
  Step();
  Step();
  while (TrainLength < 20) new VexoChaserGhostTask(0, 0, ChaserInTrain);
  for (VexoCactusFruitsSetTask* s : All<VexoCactusFruitsSetTask>(GroupItem)) {
    new VexoFruitsTask(s->rowX, s->rowY, s->rowFruit, s->rowLayout, s->rowCount, &s->refillFlag,
                       s->rowBend);
    s->spawned = 1;
  }
  inspect::SetKey(kRight, true);
  for (int i = 0; i < 240; ++i) Step();
  return Player() != nullptr;
}

void TearDown() {
  inspect::ReleaseAllKeys();
  inspect::RequestClose();
  GameStep();
  ResetProgramState();
}

// Arg 1: the game is being recorded (its input every frame, a digest of its
// state every 60 frames); arg 0: not.
void BM_Stage4ChaseFrame(benchmark::State& state) {
  GameFolder folder;
  if (!SetUpStage4(state.range(0) != 0)) {
    state.SkipWithError("stage 4 did not start");
    return;
  }
  for (auto _ : state) Step();
  state.counters["cars"] = TrainLength;
  state.counters["rows"] = static_cast<double>(All<VexoFruitsTask>(GroupGeneral).size());
  state.SetLabel(state.range(0) != 0 ? "recording" : "not recording");
  TearDown();
}
BENCHMARK(BM_Stage4ChaseFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What recording adds to a frame, alone: the input word appended and, every
// 60th frame, the state line of the populated stage taken into the digest.
void BM_Stage4RecordingHooks(benchmark::State& state) {
  GameFolder folder;
  if (!SetUpStage4(true)) {
    state.SkipWithError("stage 4 did not start");
    return;
  }
  for (auto _ : state) {
    ReplayOnInput();
    ReplayOnFrameEnd();
  }
  TearDown();
}
BENCHMARK(BM_Stage4RecordingHooks)->Unit(benchmark::kNanosecond);

void BM_Stage4HeaviestFrame(benchmark::State& state) {
  GameFolder folder;
  if (!SetUpStage4()) {
    state.SkipWithError("stage 4 did not start");
    return;
  }
  CreateGoalDoor();
  for (auto _ : state) {
    // Three flying ghosts with their platforms at all times.
    for (int k = GhostCount; k < kMaxFlyingGhosts; ++k)
      new VexoGhostStraight(CameraX + 480 - 60 * k, 60 + 50 * k, 1.5);
    Step();
  }
  state.counters["cars"] = TrainLength;
  state.counters["ghosts"] = GhostCount;
  TearDown();
}
BENCHMARK(BM_Stage4HeaviestFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
