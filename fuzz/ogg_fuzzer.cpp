// The sound loader and the mixer on any file: LoadSoundFile on a fuzzed Ogg
// Vorbis file (with the mutator of mutators.h keeping page checksums right
// and rebuilding pages around mutated packets), then the sound played once
// and looped, resumed, stopped, its volume and loop point set, with a few
// thousand frames mixed through plat::MixAudio after each step (headless
// backend). The mixed output must stay finite and within -1..1.
#include <algorithm>
#include <cmath>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/mutators.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"

namespace {

constexpr const char* kPath = "in.ogg";
std::vector<float> g_out;

void Mix(int frames, int block) {
  while (frames > 0) {
    const int n = std::min(frames, block);
    g_out.assign(static_cast<size_t>(n) * 2, 7.0f);
    plat::MixAudio(g_out.data(), n);
    for (float s : g_out) FUZZ_CHECK(std::isfinite(s) && s >= -1.0f && s <= 1.0f);
    frames -= n;
  }
}

void CheckInfo(int32_t handle, int buffers) {
  const inspect::SoundInfo info = inspect::GetSoundInfo(handle);
  FUZZ_CHECK(info.valid);
  FUZZ_CHECK(info.sampleRate >= 8000 && info.sampleRate <= 192000);
  FUZZ_CHECK(info.lengthFrames >= 0);
  FUZZ_CHECK(info.loopPointFrames >= 0);
  FUZZ_CHECK(static_cast<int>(info.voices.size()) == std::clamp(buffers, 1, 3));
  for (const inspect::VoiceInfo& v : info.voices) {
    FUZZ_CHECK(v.position >= 0);
    FUZZ_CHECK(v.position <= info.lengthFrames);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateFolder();
  inspect::UseHeadless(true);
  if (PlatformInit() != 0) std::abort();
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  return fuzz::MutateOgg(data, size, maxSize, seed);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* a, size_t sizeA, const uint8_t* b,
                                            size_t sizeB, uint8_t* out, size_t maxOut,
                                            unsigned seed) {
  return fuzz::CrossOverOgg(a, sizeA, b, sizeB, out, maxOut, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterPrivateFolder();
  fuzz::WriteFile(kPath, data, size);
  const uint64_t hash = fuzz::HashBytes(data, size);
  const int buffers = static_cast<int>(hash % 5);  // 0 and 4 are clamped
  const int32_t sound = LoadSoundFile(kPath, buffers);
  fuzz::Tally(sound > 0 ? "loaded" : LoadFailureReason());
  if (sound == -1) {
    FUZZ_CHECK(LoadFailureReason() != nullptr && LoadFailureReason()[0] != 0);
    return 0;
  }
  FUZZ_CHECK(sound > 0);
  CheckInfo(sound, buffers);
  static constexpr int kBlocks[] = {1, 64, 735, 1024, 4096};
  const int block = kBlocks[(hash >> 8) % 5];
  const int volume = static_cast<int>((hash >> 16) % 300) - 20;
  const int64_t loopMs = static_cast<int64_t>((hash >> 24) % 3000) - 100;

  SetSoundVolume(volume, sound);
  FUZZ_CHECK(PlaySoundHandle(sound, PlayOnce, true) == 0);
  Mix(3000, block);
  CheckInfo(sound, buffers);

  FUZZ_CHECK(SetSoundLoopPoint(loopMs, sound) == 0);
  FUZZ_CHECK(PlaySoundHandle(sound, PlayLoop, true) == 0);
  FUZZ_CHECK(PlaySoundHandle(sound, PlayLoop, true) == 0);
  Mix(4000, block);
  CheckInfo(sound, buffers);

  SetSoundVolume(255, sound);
  FUZZ_CHECK(PlaySoundHandle(sound, PlayLoop, false) == 0);
  Mix(2000, block);
  FUZZ_CHECK(StopSound(sound) == 0);
  FUZZ_CHECK(IsSoundPlaying(sound) == 0);
  Mix(100, block);
  FUZZ_CHECK(PlaySoundHandle(sound, PlayOnce, false) == 0);
  FUZZ_CHECK(PlaySoundHandle(sound, 3, true) == -1);
  FUZZ_CHECK(SetSoundLoopPoint(INT64_MAX, sound) == 0);
  Mix(2000, block);
  CheckInfo(sound, buffers);

  FUZZ_CHECK(ReleaseHandle(sound) == 0);
  FUZZ_CHECK(IsSoundPlaying(sound) == -1);
  Mix(10, block);
  return 0;
}
