// quenda-soak: plays the real game headless for a long stretch of game time
// with random input (title, new game, running and jumping, pause and resume,
// back to the title) and prints the process's resident memory at intervals,
// so that growth over hours shows. Not part of the tests: run it by hand.
//
//   quenda-soak [minutes of game time, default 120] [report every N minutes, default 10]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>

#include "bench/game_folder.h"
#include "map/map_info.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/game_main.h"
#include "shell/shell_state.h"

namespace {

constexpr int kFramesPerMinute = 60 * 60;

// Keys by DirectInput scan code.
constexpr int kEscape = 0x01, kZ = 0x2C, kLeft = 0xCB, kRight = 0xCD, kDown = 0xD0;

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Random input in spells of a few frames to a few seconds, as a restless
// player would give it: each spell holds a set of keys for some frames.
class Player {
 public:
  explicit Player(uint32_t seed) : rng_(seed) {}

  void Frame() {
    if (frames_left_ > 0) {
      --frames_left_;
      return;
    }
    inspect::ReleaseAllKeys();
    // Spells chosen for a stage are dropped once the title is back (an Escape
    // there would choose EXIT GAME), and the other way round.
    const bool title = LiveMap().layerCount == 0;
    if (title != chosenOnTitle_) spells_.clear();
    chosenOnTitle_ = title;
    if (spells_.empty()) Choose();
    const Spell spell = spells_.front();
    spells_.pop_front();
    for (int key : spell.keys)
      if (key != 0) inspect::SetKey(key, true);
    frames_left_ = spell.frames;
  }

 private:
  struct Spell {
    int keys[2];
    int frames;
  };
  int Roll(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  void Choose() {
    const int pick = Roll(100);
    if (LiveMap().layerCount == 0) {  // the title: START GAME is the first item
      spells_.push_back({{pick < 60 ? kZ : 0, 0}, 10 + Roll(60)});
    } else if (pick < 55) {
      spells_.push_back({{kRight, Roll(3) == 0 ? kZ : 0}, 20 + Roll(200)});
    } else if (pick < 75) {
      spells_.push_back({{kLeft, 0}, 10 + Roll(60)});
    } else if (pick < 92) {
      spells_.push_back({{kZ, 0}, 5 + Roll(20)});
    } else if (pick < 99) {  // pause, wait, close the menu
      spells_.push_back({{kEscape, 0}, 2});
      spells_.push_back({{0, 0}, Roll(120)});
      spells_.push_back({{kEscape, 0}, 2});
    } else {  // pause, then EXIT TO TITLE
      spells_.push_back({{kEscape, 0}, 2});
      spells_.push_back({{0, 0}, 30});
      spells_.push_back({{kDown, 0}, 2});
      spells_.push_back({{0, 0}, 2});
      spells_.push_back({{kZ, 0}, 2});
    }
  }
  std::mt19937 rng_;
  std::deque<Spell> spells_;
  bool chosenOnTitle_ = false;
  int frames_left_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const long minutes = argc > 1 ? std::atol(argv[1]) : 120;
  const long every = argc > 2 ? std::max(1L, std::atol(argv[2])) : 10;
  GameFolder folder;
  inspect::UseHeadless(true);
  inspect::SetClockStep(20000);  // the frame pacing never has to wait
  if (GameStartup() != 0) {
    std::fprintf(stderr, "quenda-soak: start-up failed\n");
    return 1;
  }
  Player player(12345);
  std::printf("game minutes  RSS KiB  scene\n");
  std::printf("%12d %8ld  start\n", 0, ResidentKiB());
  std::fflush(stdout);
  for (long frame = 1; frame <= minutes * kFramesPerMinute; ++frame) {
    player.Frame();
    if (!GameStep()) {
      std::fprintf(stderr, "quenda-soak: the game quit after %ld frames\n", frame);
      return 1;
    }
    if (frame % (every * kFramesPerMinute) == 0) {
      std::printf("%12ld %8ld  %s\n", frame / kFramesPerMinute, ResidentKiB(),
                  LiveMap().layerCount == 0 ? "title" : "stage");
      std::fflush(stdout);
    }
  }
  inspect::ReleaseAllKeys();
  inspect::RequestClose();
  GameStep();
  return 0;
}
