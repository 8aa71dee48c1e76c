// quenda-soak: plays the real game headless for a long stretch of game time
// with random input through every scene (the title and its option menu, new
// games, stages with pauses, pounces and misses, the results after a time-out,
// game over, back to the title; every other game the player cannot be hurt,
// so that games also last to the time-out) and prints the process's resident memory at
// intervals, so that growth over hours shows. CTest runs a short one (also in
// the sanitizer build); longer runs are for people:
//
//   quenda-soak [minutes of game time, default 120] [report every N minutes, default 10]
//
//   quenda-soak --replays <games> [folder to keep the replays in]
//
// Exits 0 when the time ran out with the game still running (and, in a run
// of six minutes or more, every scene was seen), 1 otherwise. The --replays
// run records every game, plays each back and exits 0 when all verified.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "actors/player.h"
#include "bench/game_folder.h"
#include "game/game_main.h"
#include "game/replay_run.h"
#include "map/map_info.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "screens/game_over.h"
#include "screens/options.h"
#include "screens/pause_menu.h"
#include "screens/status_display.h"
#include "screens/title.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/find_task.h"

namespace {

using harness::FindTask;

constexpr int kFramesPerMinute = 60 * 60;

// Keys by DirectInput scan code.
constexpr int kEscape = 0x01, kZ = 0x2C, kX = 0x2D, kLeft = 0xCB, kRight = 0xCD, kUp = 0xC8,
              kDown = 0xD0;

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

const char* SceneName() {
  if (FindTask<OptionSettingTask>()) return "options";
  if (FindTask<VexoTitleScreenTask>()) return "title";
  if (FindTask<VexoGameOverScreenTask>()) return "game over";
  const KorbStatusDispTask* bar = FindTask<KorbStatusDispTask>();
  if (bar != nullptr && bar->state >= ResultsLifeBonus) return "results";
  if (Paused) return "pause";
  return "stage";
}

// Random input as a restless player gives it: presses and holds of a few
// frames to a few seconds, chosen for the scene at hand.
class Player {
 public:
  explicit Player(uint32_t seed) : rng_(seed) {}

  void Frame() {
    ++frame_;
    if (hold_ > 0) {
      --hold_;
      return;
    }
    inspect::ReleaseAllKeys();
    if (gap_) {  // every press is followed by a frame without keys, so the next is an edge
      gap_ = false;
      return;
    }
    gap_ = true;
    if (auto* options = FindTask<OptionSettingTask>()) {
      Options(*options);
    } else if (auto* title = FindTask<VexoTitleScreenTask>()) {
      Title(*title);
    } else if (FindTask<VexoGameOverScreenTask>() != nullptr) {
      Press(kZ, 2);
    } else if (const auto* bar = FindTask<KorbStatusDispTask>();
               bar && bar->state >= ResultsLifeBonus) {
      Press(kZ, 2);
    } else if (Paused) {
      Pause();
    } else {
      Stage();
    }
  }

 private:
  int Roll(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  void Press(int key, int frames) {
    inspect::SetKey(key, true);
    hold_ = frames;
  }

  // Mostly START GAME, sometimes the option menu; never EXIT GAME.
  void Title(const VexoTitleScreenTask& title) {
    if (title.state != TitlePhaseMenu || title.cursorAlpha < 255) return;
    if (goal_ < 0) goal_ = Roll(5) == 0 ? TitleOptions : TitleStart;
    if (title.cursor != goal_) {
      Press(kDown, 1);
    } else {
      Press(kZ, 1);
      goal_ = -1;
      optionFrames_ = 0;
    }
  }

  // A while of changing settings (the screen mode too), then EXIT TO TITLE SCREEN.
  void Options(const OptionSettingTask& options) {
    if (options.state != OptionActive) return;
    if (++optionFrames_ < 40) {
      const int keys[] = {kUp, kDown, kLeft, kRight, kZ};
      Press(keys[Roll(5)], 1);
    } else if (options.cursor != OptionExit) {
      Press(kDown, 1);
    } else {
      Press(kZ, 1);
    }
  }

  // Back to the game, or now and then EXIT TO TITLE.
  void Pause() {
    if (FindTask<GrompPauseMenuTask>() == nullptr) return;
    if (Roll(8) == 0) {
      Press(kDown, 1);
      exitNext_ = true;
    } else if (exitNext_) {
      Press(kZ, 1);
      exitNext_ = false;
    } else {
      Press(Roll(2) == 0 ? kEscape : kZ, 1);
    }
  }

  void Stage() {
    const int pick = Roll(100);
    if (pick < 45) {
      inspect::SetKey(kRight, true);
      if (Roll(3) == 0) inspect::SetKey(kZ, true);
      hold_ = 20 + Roll(200);
    } else if (pick < 60) {
      inspect::SetKey(kLeft, true);
      hold_ = 10 + Roll(60);
    } else if (pick < 75) {
      Press(kZ, 5 + Roll(20));
    } else if (pick < 93) {
      Press(kX, 1);  // a pounce, when the beam shows a target
    } else if (pick < 96) {
      hold_ = Roll(120);  // standing still
    } else {
      Press(kEscape, 1);
    }
  }

  std::mt19937 rng_;
  int frame_ = 0;
  int hold_ = 0;
  bool gap_ = false;
  int goal_ = -1;
  int optionFrames_ = 0;
  bool exitNext_ = false;
};

// The game started headless, on a clock whose frame pacing never waits.
bool StartHeadless() {
  inspect::UseHeadless(true);
  inspect::SetClockStep(20000);
  if (GameStartup() == 0) return true;
  std::fprintf(stderr, "quenda-soak: start-up failed\n");
  return false;
}

}  // namespace

// quenda-soak --replays N [folder]: N games of random input, each recorded
// and then played back from its replay, which must verify. Prints the count,
// the game time, the largest replay and every game that did not verify;
// copies each replay into the folder when one is given. Exits 0 when every
// game verified.
int SoakReplays(int count, const char* keep) {
  GameFolder folder;
  if (!StartHeadless()) return 1;
  Player player(4242);
  int recorded = 0, failed = 0;
  uint64_t frames = 0;
  size_t largest = 0;
  uint32_t largestFrames = 0;
  std::string last;
  for (long frame = 0; recorded < count; ++frame) {
    // Both modes, one game each in turn.
    if (FindTask<VexoTitleScreenTask>() != nullptr) RandomMode = recorded % 2;
    player.Frame();
    if (!GameStep()) {
      std::fprintf(stderr, "quenda-soak: the game quit\n");
      return 1;
    }
    if (LastReplayWritten().empty() || LastReplayWritten() == last) continue;
    last = LastReplayWritten();
    const Replay replay = LastRecordedReplay();
    ++recorded;
    frames += replay.frameCount;
    const size_t bytes = EncodeReplay(replay).size();
    if (bytes > largest) {
      largest = bytes;
      largestFrames = replay.frameCount;
    }
    if (keep != nullptr) {
      char name[64];
      std::snprintf(name, sizeof name, "/soak-%03d.qvr", recorded);
      std::string error;
      WriteReplayFile(std::string(keep) + name, replay, &error);
    }
    inspect::ReleaseAllKeys();
    const PlaybackReport report = PlayBackFast(replay);
    if (!report.Verified()) {
      ++failed;
      std::printf("game %d (%s mode, %u frames) does not verify: %s\n", recorded,
                  replay.randomMode ? "random" : "normal", replay.frameCount, report.why.c_str());
    }
  }
  std::printf(
      "%d games recorded, %d verified; %.1f minutes of game time; largest replay %zu "
      "bytes (%.1f minutes)\n",
      recorded, recorded - failed, frames / 3600.0, largest, largestFrames / 3600.0);
  inspect::RequestClose();
  GameStep();
  ResetProgramState();
  return failed == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc > 2 && std::string_view(argv[1]) == "--replays")
    return SoakReplays(std::max(1, std::atoi(argv[2])), argc > 3 ? argv[3] : nullptr);
  const long minutes = argc > 1 ? std::atol(argv[1]) : 120;
  const long every = argc > 2 ? std::max(1L, std::atol(argv[2])) : 10;
  GameFolder folder;
  if (!StartHeadless()) return 1;
  Player player(12345);
  long sceneFrames[7] = {};
  int games = 0;
  std::string_view last = "title";
  const char* names[7] = {"title", "options", "stage", "pause", "results", "game over", "?"};
  std::printf("game minutes  RSS KiB  scene\n");
  std::printf("%12d %8ld  start\n", 0, ResidentKiB());
  std::fflush(stdout);
  for (long frame = 1; frame <= minutes * kFramesPerMinute; ++frame) {
    player.Frame();
    // Every other game the player is kept from harm, so that games also run
    // to the time-out and the results rather than always ending in game over.
    if (games % 2 == 1)
      if (auto* p = FindTask<GrompPlayerKorbTask>(); p && p->state != PhaseMiss)
        p->invincibleFrames = 2;
    if (!GameStep()) {
      std::fprintf(stderr, "quenda-soak: the game quit after %ld frames\n", frame);
      return 1;
    }
    const std::string_view scene = SceneName();
    if (last == "title" && scene == "stage") ++games;
    last = scene;
    for (int i = 0; i < 7; ++i)
      if (i == 6 || names[i] == scene) {
        ++sceneFrames[i];
        break;
      }
    if (frame % (every * kFramesPerMinute) == 0) {
      std::printf("%12ld %8ld  %.*s\n", frame / kFramesPerMinute, ResidentKiB(),
                  static_cast<int>(scene.size()), scene.data());
      std::fflush(stdout);
    }
  }
  std::printf("frames per scene:");
  for (int i = 0; i < 6; ++i) std::printf(" %s %ld,", names[i], sceneFrames[i]);
  std::printf(" games %d\n", games);
  // A run of six minutes or more must have seen every scene.
  bool everyScene = true;
  for (int i = 0; i < 6; ++i) everyScene = everyScene && sceneFrames[i] > 0;
  if (minutes >= 6 && !everyScene) {
    std::fprintf(stderr, "quenda-soak: not every scene was seen\n");
    return 1;
  }
  inspect::ReleaseAllKeys();
  inspect::RequestClose();
  GameStep();
  ResetProgramState();
  return 0;
}
