// The digest of one scripted headless game: the title, START GAME and stage 1
// played with fixed input for a fixed number of frames, every frame's screen
// and the game's state hashed, then the window closed, which writes the save
// file. Builds for other processors and systems print the same lines when the
// game computes the same on them:
//
//   quenda-digest [frames, default 600] [data folder, default the build's]
//
// (The data generator's Ogg files come out a little different on other
// systems; run with one data folder, the sounds compare too.)
//
// prints "screen", "state" and "sound" digests (64-bit FNV-1a, in hex) and
// the save file's 96 bytes in hex.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actors/actor_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace {

struct Fnv {
  uint64_t h = 0xCBF29CE484222325u;
  void Add(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3u;
  }
  template <class T>
  void Value(const T& v) {
    Add(&v, sizeof v);
  }
};

// The input of frame f: the title fades in, START GAME at frame 40, then the
// player runs right, jumping and pouncing on fixed beats.
void Script(harness::Game& game, int f) {
  game.ReleaseAll();
  if (f == 40) game.Hold(harness::KeyZ);
  if (f < 60) return;
  game.Hold(harness::KeyRight);
  if (f % 37 < 9) game.Hold(harness::KeyZ);
  if (f % 53 == 0) game.Hold(harness::KeyX);
  if (f % 149 < 20) game.Hold(harness::KeyLeft);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: quenda-digest [frames] [data folder]\n");
    return 2;
  }
  Fnv screen, state, sound;
  std::vector<uint8_t> save;
  {
    harness::Options options;
    if (argc > 2) options.dataSource = argv[2];
    harness::Game game(options);
    if (game.Start() != 0) {
      std::fprintf(stderr, "quenda-digest: the game did not start\n");
      return 1;
    }
    for (int f = 0; f < frames; ++f) {
      Script(game, f);
      if (!game.Frame()) {
        std::fprintf(stderr, "quenda-digest: the game quit at frame %d\n", f);
        return 1;
      }
      const plat::Surface& s = game.Screen();
      screen.Add(s.px.data(), s.px.size() * sizeof(uint32_t));
      for (const int32_t v : {Score, Lives, Stage, TimeLeft, SpeedLevel, TrainLength})
        state.Value(v);
      for (const int v : {CameraX, CameraY}) state.Value(v);
      for (const double v : {PlayerX, PlayerY, PlayerVx, PlayerVy, PlayerSpeed}) state.Value(v);
    }
    const std::vector<float> audio = inspect::TakeCapturedAudio();
    sound.Add(audio.data(), audio.size() * sizeof(float));
    game.ReleaseAll();
    game.CloseWindow();
    while (game.Frame()) {
    }
    save = game.ReadSaveFile();
    std::printf("frames %d\nscore %d\n", frames, Score);
  }
  std::printf("screen %016" PRIx64 "\nstate %016" PRIx64 "\nsound %016" PRIx64 "\nsave ", screen.h,
              state.h, sound.h);
  for (const uint8_t b : save) std::printf("%02x", b);
  std::printf("\n");
  return save.size() == 96 ? 0 : 1;
}
