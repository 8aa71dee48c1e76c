// The mixer's cost per second of sound, mixed in the blocks of 1024 frames
// the audio device asks for: the stage music alone at its default volume,
// and the busiest mix the game can make, every effect in every one of its
// buffers over the stage music, both volumes at their maximum, the effects
// started again every half second. And the limiter at the end of the mix on
// its own, on a second of quiet sound and on a second far over full scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio_limiter.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "shell/sound.h"

namespace {

constexpr int kBlock = 1024;

std::string DataPath(const char* relative) {
  std::string p = relative;
  if (p.rfind("./", 0) == 0) p.erase(0, 2);
  return std::string(QUENDA_DATA_DIR) + "/" + p;
}

struct Mix {
  int32_t music = -1;
  std::vector<int32_t> effects;  // one entry per buffer
  Mix(int musicVolume, bool withEffects) {
    plat::ReleaseAllSounds();
    music = LoadSoundFile(DataPath("bgm/stage.ogg").c_str(), 3);
    SetSoundVolume(musicVolume, music);
    PlaySoundHandle(music, PlayLoop, true);
    if (!withEffects) return;
    for (const SeFile& f : kSeFiles) {
      const int32_t h = LoadSoundFile(DataPath(f.path).c_str(), f.buffers);
      SetSoundVolume(255, h);
      for (int b = 0; b < f.buffers; ++b) effects.push_back(h);
    }
  }
  ~Mix() { plat::ReleaseAllSounds(); }
  void PlayEffects() const {
    for (int32_t h : effects) PlaySoundHandle(h, PlayOnce, true);
  }
};

// One iteration: one second of sound.
void MixOneSecond(benchmark::State& state, const Mix& mix) {
  std::vector<float> out(2 * kBlock);
  float sink = 0.0f;
  for (auto _ : state) {
    for (int done = 0; done < plat::kMixRate; done += kBlock) {
      if (done % (plat::kMixRate / 2) < kBlock) mix.PlayEffects();
      plat::MixAudio(out.data(), kBlock);
      sink += out[0];
    }
  }
  benchmark::DoNotOptimize(sink);
}

void BM_MixMusic(benchmark::State& state) {
  const Mix mix(204, false);
  if (mix.music <= 0) return state.SkipWithError("no stage music");
  MixOneSecond(state, mix);
}
BENCHMARK(BM_MixMusic)->Unit(benchmark::kMillisecond);

void BM_MixBusiest(benchmark::State& state) {
  const Mix mix(255, true);
  if (mix.music <= 0 || mix.effects.size() < kSeSlotCount)
    return state.SkipWithError("the game's sounds did not load");
  MixOneSecond(state, mix);
}
BENCHMARK(BM_MixBusiest)->Unit(benchmark::kMillisecond);

// One iteration: a second of a 440 Hz tone at `level`, limited in blocks.
void LimitOneSecond(benchmark::State& state, double level) {
  std::vector<float> tone(2 * plat::kMixRate);
  for (int i = 0; i < plat::kMixRate; ++i)
    tone[2 * i] = tone[2 * i + 1] =
        static_cast<float>(level * std::sin(2 * 3.14159265358979 * 440 * i / plat::kMixRate));
  plat::OutputLimiter limiter(plat::kMixRate);
  std::vector<float> work(tone.size());
  for (auto _ : state) {
    state.PauseTiming();
    work = tone;
    state.ResumeTiming();
    for (int done = 0; done < plat::kMixRate; done += kBlock)
      limiter.Process(work.data() + 2 * done, std::min(kBlock, plat::kMixRate - done));
    benchmark::DoNotOptimize(work.data());
  }
}

void BM_LimiterQuiet(benchmark::State& state) { LimitOneSecond(state, 0.5); }
BENCHMARK(BM_LimiterQuiet)->Unit(benchmark::kMicrosecond);

void BM_LimiterFarOver(benchmark::State& state) { LimitOneSecond(state, 8.0); }
BENCHMARK(BM_LimiterFarOver)->Unit(benchmark::kMicrosecond);

}  // namespace
