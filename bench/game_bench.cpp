// The game's own frame: the task framework with 400 live tasks, a frame of
// the real game on the generated stage 1 with the player running, and the
// composition of the generated stage 4.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "game/game_main.h"
#include "map/compose.h"
#include "map/map_info.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/collision.h"
#include "shell/shell_state.h"
#include "shell/task.h"

namespace {

// ---- 400 tasks ----

// A 48 x 48 disc with a soft edge.
int32_t DiscSprite() {
  std::vector<uint32_t> px(48 * 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const double d = std::hypot(x - 23.5, y - 23.5);
      const double a = std::clamp(22.0 - d, 0.0, 1.0);
      px[y * 48 + x] = (static_cast<uint32_t>(a * 255) << 24) | 0x00C08040u;
    }
  }
  return inspect::MakeGraphFromPixels(48, 48, px);
}

class Bouncer : public Character {
 public:
  Bouncer(int group, int i, int32_t sheet) : Character(-1, (i * 37) % 464, (i * 53) % 240) {
    graph = sheet;
    width = height = 48;
    hitX = hitY = 8;
    hitW = hitH = 32;
    if (i % 3 == 0) {
      hitShape = ShapeCircle;
      hitX = hitY = 24;
      hitW = 16;
    }
    vx = (i % 7) - 3;
    vy = (i % 5) - 2;
    drawLayer = 10 + i % 8;
    CharRegist(group);
  }
  void Update() override {
    x += vx;
    y += vy;
    if (x < 0 || x > 464) vx = -vx;
    if (y < 0 || y > 240) vy = -vy;
    hits[0].type = HitNone;
    EnterDrawList();
  }
};

void BM_TaskFrame400(benchmark::State& state) {
  inspect::UseHeadless(true);
  SetScreenMode(1024, 576, 32, 60);
  PlatformInit();
  const int32_t target = MakeOffscreen(512, 288, false);
  SetDrawTarget(target);
  const int32_t sheet = DiscSprite();
  // The player, and 100 tasks in each of items, enemies, hazards and the
  // general group, minus one so that 400 tasks are alive.
  new Bouncer(GroupPlayer, 0, sheet);
  int n = 1;
  for (int group : {GroupItem, GroupEnemy, GroupHazard, GroupGeneral})
    for (int i = 0; i < 100 && n < 400; ++i, ++n) new Bouncer(group, n, sheet);
  for (auto _ : state) {
    ClearDrawLayers();
    SweepDeadTasks();
    RunCollisionPass();
    RunUpdatePass();
    ClearDrawTarget();
    RunDrawPass();
  }
  DeleteAllTasks();
  ClearDrawLayers();
  PlatformEnd();
}
BENCHMARK(BM_TaskFrame400)->Unit(benchmark::kMicrosecond);

// ---- the real game ----

void BM_Stage1Frame(benchmark::State& state) {
  GameFolder folder;
  ResetProgramState();
  inspect::UseHeadless(true);
  inspect::SetClockStep(20000);  // the frame pacing never has to wait
  inspect::ReleaseAllKeys();
  if (GameStartup() != 0) {
    state.SkipWithError("start-up failed");
    return;
  }
  GameStep();
  RequestedScene = SceneNewGame;
  GameStep();
  // READY, GO, and a few seconds of running right.
  inspect::SetKey(0xCD, true);
  for (int i = 0; i < 300; ++i) GameStep();
  for (auto _ : state) GameStep();
  inspect::ReleaseAllKeys();
  inspect::RequestClose();
  GameStep();
  ResetProgramState();
}
BENCHMARK(BM_Stage1Frame)->Unit(benchmark::kMicrosecond);

// The frame pacing on the real clock, at the title: how late each frame
// starts against its deadline (16666 us after the previous frame began), and
// the processor time the game takes while it waits mostly asleep.
void BM_FramePacingRealClock(benchmark::State& state) {
  GameFolder folder;
  ResetProgramState();
  inspect::UseHeadless(true);
  inspect::UseRealClock(true);
  if (GameStartup() != 0) {
    state.SkipWithError("start-up failed");
    inspect::UseRealClock(false);
    return;
  }
  for (int i = 0; i < 30; ++i) GameStep();
  std::vector<double> lateness;
  double cpuSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const int64_t start = NowMicroseconds();
    int64_t previous = FrameTimeStamp;
    for (int f = 0; f < 600; ++f) {
      GameStep();
      lateness.push_back(static_cast<double>(FrameTimeStamp - previous - kFrameMicroseconds));
      previous = FrameTimeStamp;
    }
    wallSeconds += (NowMicroseconds() - start) / 1e6;
    getrusage(RUSAGE_SELF, &after);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    cpuSeconds += seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                  seconds(before.ru_stime);
  }
  std::sort(lateness.begin(), lateness.end());
  state.counters["late_median_us"] = lateness[lateness.size() / 2];
  state.counters["late_p99_us"] = lateness[lateness.size() * 99 / 100];
  state.counters["late_max_us"] = lateness.back();
  state.counters["frames_over_200us"] = static_cast<double>(
      lateness.end() - std::upper_bound(lateness.begin(), lateness.end(), 200.0));
  state.counters["cpu_of_a_core"] = cpuSeconds / wallSeconds;
  inspect::RequestClose();
  GameStep();
  ResetProgramState();
  inspect::UseRealClock(false);
}
BENCHMARK(BM_FramePacingRealClock)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BuildGeneratedStage4(benchmark::State& state) {
  GameFolder folder;
  inspect::UseHeadless(true);
  SetScreenMode(1024, 576, 32, 60);
  PlatformInit();
  if (chdir("Data_b") != 0) std::abort();
  for (auto _ : state) {
    LiveMap().Release();
    BuildStage(3, 5, 4, 2, 30);
  }
  LiveMap().Release();
  if (chdir("..") != 0) std::abort();
  PlatformEnd();
}
BENCHMARK(BM_BuildGeneratedStage4)->Unit(benchmark::kMillisecond);

}  // namespace
