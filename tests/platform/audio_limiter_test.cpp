// The limiter at the end of the mixer, on made-up signals: below -1 dBFS the
// sound passes bit for bit; above it nothing comes out louder, the gain is
// down 5.8 ms ahead of a peak, falling there on a ramp of 0.2 dB a frame,
// holds for 20 ms after it and comes back on an exponential of 80 ms. Then
// the mixer whole, with the game's own sounds: the busiest mix it can make
// never reaches full scale.
#include "platform/audio_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio_ogg.h"
#include "platform/internal.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = plat::kMixRate;
constexpr int kDeviceBlock = 1024;         // the frames the audio device asks for at a time
constexpr float kThreshold = 0.89125094f;  // -1 dBFS
// The threshold as it may come out of a float multiplication.
constexpr float kThresholdRounded = kThreshold * (1.0f + 4e-7f);

using Stereo = std::vector<float>;  // interleaved

int Frames(const Stereo& s) { return static_cast<int>(s.size() / 2); }

// The signal through a fresh limiter, in blocks of `block` frames.
Stereo Limit(Stereo s, int block = kDeviceBlock) {
  plat::OutputLimiter limiter(kRate);
  for (int done = 0; done < Frames(s); done += block)
    limiter.Process(s.data() + 2 * done, std::min(block, Frames(s) - done));
  return s;
}

Stereo Sine(int frames, double hz, double left, double right) {
  Stereo s;
  for (int i = 0; i < frames; ++i) {
    const double v = std::sin(2 * kPi * hz * i / kRate);
    s.push_back(static_cast<float>(left * v));
    s.push_back(static_cast<float>(right * v));
  }
  return s;
}

// Band-wide noise within +-amp, the same every run.
Stereo Noise(int frames, double amp) {
  Stereo s;
  uint32_t x = 12345;
  for (int i = 0; i < 2 * frames; ++i) {
    x = x * 1664525u + 1013904223u;
    s.push_back(static_cast<float>(amp * (static_cast<double>(x >> 8) / 8388608.0 - 1.0)));
  }
  return s;
}

// Stretches of a constant level on both channels: the output divided by the
// input is then the gain at every frame.
Stereo Levels(std::initializer_list<std::pair<int, float>> parts) {
  Stereo s;
  for (const auto& [frames, level] : parts)
    s.insert(s.end(), 2 * static_cast<size_t>(frames), level);
  return s;
}

float Loudest(const Stereo& s) {
  float top = 0.0f;
  for (float v : s) top = std::max(top, std::fabs(v));
  return top;
}

// The first frame where the two differ in any bit, or -1.
int FirstDifference(const Stereo& a, const Stereo& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int>(i / 2);
  return -1;
}

struct SignalCase {
  const char* name;
  std::function<Stereo()> make;
};

TEST(OutputLimiter, SoundBelowTheThresholdPassesBitForBit) {
  const SignalCase cases[] = {
      {"silence", [] { return Stereo(2 * 50000, 0.0f); }},
      {"sine at half scale", [] { return Sine(50000, 440, 0.5, 0.25); }},
      {"sine peaking at the threshold", [] { return Sine(50000, 1000, kThreshold, -kThreshold); }},
      {"noise up to the threshold", [] { return Noise(50000, kThreshold); }},
      {"level at the threshold",
       [] {
         return Levels({{50000, kThreshold}});
       }},
  };
  for (const SignalCase& c : cases) {
    for (int block : {1, 735, kDeviceBlock, 50000}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
      const Stereo in = c.make();
      ASSERT_LE(Loudest(in), kThreshold);
      EXPECT_EQ(FirstDifference(Limit(in, block), in), -1);
    }
  }
}

TEST(OutputLimiter, NothingComesOutAboveTheThreshold) {
  auto spikes = [] {  // lone samples at and around the edges of the device's blocks
    Stereo s(2 * 8192, 0.01f);
    for (int at : {0, 1, 1023, 1024, 2047, 5000}) s[2 * at] = at % 2 ? -50.0f : 50.0f;
    return s;
  };
  auto burstAtABlock = [] {  // loud from the first frame of a block on
    Stereo s = Sine(8192, 440, 0.3, 0.3);
    for (int i = 2048; i < 8192; ++i) s[2 * i] = s[2 * i + 1] = 6.0f * s[2 * i];
    return s;
  };
  const SignalCase cases[] = {
      {"sine a little over", [] { return Sine(30000, 440, 1.2, 1.0); }},
      {"low sine far over", [] { return Sine(30000, 55, 4.0, -4.0); }},
      {"one channel far over", [] { return Sine(30000, 3000, 0.1, 30.0); }},
      {"noise far over", [] { return Noise(30000, 30.0); }},
      {"spikes", spikes},
      {"a burst starting a block", burstAtABlock},
  };
  for (const SignalCase& c : cases) {
    for (int block : {1, 7, 735, kDeviceBlock, 1 << 16}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
      const Stereo out = Limit(c.make(), block);
      const float loudest = Loudest(out);
      EXPECT_LE(loudest, kThresholdRounded);
      // Limited to the threshold, not below it: the loudest peaks come out there.
      EXPECT_GE(loudest, kThreshold * 0.99f);
    }
  }
}

// A level of 0.5, then 2.0 for 2000 frames from `step` on, then 0.5 again.
void CheckGainAroundAStep(int step, int block) {
  constexpr int kLoudFrames = 2000;
  constexpr float kQuiet = 0.5f;
  constexpr float kLoud = 2.0f;
  const Stereo in = Levels({{step, kQuiet}, {kLoudFrames, kLoud}, {60000, kQuiet}});
  const Stereo out = Limit(in, block);
  auto gain = [&](int frame) { return out[2 * frame] / in[2 * frame]; };
  for (int i = 0; i < Frames(in); ++i) ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
  const double dip = kThreshold / kLoud;
  // The gain is at the dip 256 frames (5.8 ms) before the loud part begins,
  // and falls there 0.2 dB a frame; before that ramp the samples pass as
  // they are.
  constexpr int kWindow = 256;
  for (int k = 1; k <= kWindow; ++k) ASSERT_NEAR(gain(step - k), dip, 1e-6) << k;
  const double dbToDip = 20 * std::log10(1.0 / dip);
  const int ramp = static_cast<int>(std::ceil(dbToDip / 0.2));
  for (int k = 1; k <= ramp + 200; ++k) {
    SCOPED_TRACE(k);
    const double want = std::min(1.0, dip * std::pow(10.0, 0.2 * k / 20));
    ASSERT_NEAR(gain(step - kWindow - k), want, 1e-5);
  }
  const int untouched = step - kWindow - ramp;
  EXPECT_EQ(FirstDifference(Stereo(out.begin(), out.begin() + 2 * untouched),
                            Stereo(in.begin(), in.begin() + 2 * untouched)),
            -1);
  // The loud part comes out at the threshold.
  for (int i = step; i < step + kLoudFrames; ++i) ASSERT_NEAR(out[2 * i], kThreshold, 1e-6) << i;
  // The gain holds 20 ms after the last loud frame, then returns towards 1 on
  // an exponential with a time constant of 80 ms.
  const int last = step + kLoudFrames - 1;
  const int hold = kRate / 50;
  for (int t = 1; t <= hold; ++t) ASSERT_NEAR(gain(last + t), dip, 1e-6) << t;
  const double tau = 0.08 * kRate;
  int unity = -1;
  for (int t = 1; last + hold + t < Frames(in); ++t) {
    const int frame = last + hold + t;
    const double want = 1.0 - (1.0 - dip) * std::exp(-t / tau);
    if (want < 1.0 - 1e-4) {
      ASSERT_NEAR(gain(frame), want, 2e-4) << t;
    } else if (unity < 0 && gain(frame) == 1.0f) {
      unity = frame;
    }
  }
  // And then it is exactly 1 again: the quiet samples pass as they are.
  ASSERT_GT(unity, 0) << "the gain never came back to 1";
  EXPECT_EQ(FirstDifference(Stereo(out.begin() + 2 * unity, out.end()),
                            Stereo(in.begin() + 2 * unity, in.end())),
            -1);
}

TEST(OutputLimiter, GainFallsAheadOfAPeakHoldsAndComesBack) {
  struct Case {
    int step;   // the first loud frame
    int block;  // frames given to the limiter at a time
  };
  const Case cases[] = {
      {4000, kDeviceBlock},  // frame 928 of the fourth device block
      {4096, 1 << 20},       // in one long block, where its fifth 1024 frames begin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("loud from frame " + std::to_string(c.step) + ", blocks of " +
                 std::to_string(c.block));
    CheckGainAroundAStep(c.step, c.block);
  }
}

TEST(OutputLimiter, LowSustainedToneKeepsOneGain) {
  // A 55 Hz tone twice over the threshold: one period is 802 frames, within
  // the hold, so the gain does not follow the waveform (which would distort
  // it) but stays where the first peak put it; it was already there as the
  // wave first rose past the threshold.
  const Stereo in = Sine(3 * kRate, 55, 2.0, 2.0);
  const Stereo out = Limit(in);
  float low = 2.0f, high = 0.0f;
  for (int i = kRate / 10; i < Frames(in); ++i) {
    if (std::fabs(in[2 * i]) < 0.1f) continue;
    const float g = out[2 * i] / in[2 * i];
    low = std::min(low, g);
    high = std::max(high, g);
  }
  EXPECT_NEAR(low, kThreshold / 2.0f, 1e-4);
  EXPECT_NEAR(high, low, 1e-5);
  // Nor is the first rise flattened against the threshold: only the frames
  // about the first peak (frame 200) come near it, as on a sine turned down.
  int nearThreshold = 0;
  for (int i = 0; i < 400; ++i) nearThreshold += std::fabs(out[2 * i]) >= 0.999f * kThreshold;
  EXPECT_GT(nearThreshold, 0);
  EXPECT_LE(nearThreshold, 12);
}

TEST(OutputLimiter, BothChannelsShareTheGain) {
  // Only the right channel is loud; the left one is turned down with it.
  const Stereo in = Sine(20000, 700, 0.4, 3.0);
  const Stereo out = Limit(in);
  bool limited = false;
  for (int i = 0; i < Frames(in); ++i) {
    if (std::fabs(in[2 * i]) < 0.05f) continue;
    const float left = out[2 * i] / in[2 * i];
    const float right = out[2 * i + 1] / in[2 * i + 1];
    ASSERT_NEAR(left, right, 1e-5) << i;
    limited = limited || left < 0.5f;
  }
  EXPECT_TRUE(limited);
}

TEST(OutputLimiter, ResetForgetsTheGainReduction) {
  plat::OutputLimiter limiter(kRate);
  Stereo loud = Levels({{2000, 5.0f}});
  limiter.Process(loud.data(), 2000);
  EXPECT_NEAR(limiter.Gain(), kThreshold / 5.0f, 1e-6);
  limiter.Reset();
  EXPECT_EQ(limiter.Gain(), 1.0f);
  const Stereo quiet = Sine(2000, 440, 0.5, 0.5);
  Stereo out = quiet;
  limiter.Process(out.data(), 2000);
  EXPECT_EQ(FirstDifference(out, quiet), -1);
}

// ---- the mixer with the game's sounds ----

class MixerOutput : public ::testing::Test {
 protected:
  void SetUp() override { plat::ReleaseAllSounds(); }
  void TearDown() override { plat::ReleaseAllSounds(); }
  static std::vector<fs::path> Effects() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(QUENDA_DATA_DIR) / "se"))
      if (e.path().extension() == ".ogg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  static std::string Music(const char* name) {
    return (fs::path(QUENDA_DATA_DIR) / "bgm" / name).string();
  }
};

TEST_F(MixerOutput, BusiestGameMixNeverReachesFullScale) {
  // Every effect in three buffers (more than the game gives any of them),
  // all started together over the music and started again every 0.2 s, both
  // at the full volume.
  const std::vector<fs::path> effects = Effects();
  ASSERT_EQ(effects.size(), 18u);
  for (const char* piece : {"start.ogg", "stage.ogg", "title.ogg"}) {
    SCOPED_TRACE(piece);
    plat::ReleaseAllSounds();
    const int32_t music = LoadSoundFile(Music(piece).c_str(), 1);
    ASSERT_GT(music, 0);
    SetSoundVolume(255, music);
    PlaySoundHandle(music, PlayLoop, true);
    std::vector<int32_t> handles;
    for (const fs::path& e : effects) {
      handles.push_back(LoadSoundFile(e.string().c_str(), 3));
      ASSERT_GT(handles.back(), 0) << e;
      SetSoundVolume(255, handles.back());
    }
    Stereo block(2 * kDeviceBlock);
    int full = 0;
    float loudest = 0.0f;
    for (int done = 0; done < 3 * kRate; done += kDeviceBlock) {
      if (done % (kRate / 5) < kDeviceBlock)
        for (int32_t h : handles)
          for (int b = 0; b < 3; ++b) PlaySoundHandle(h, PlayOnce, true);
      plat::MixAudio(block.data(), kDeviceBlock);
      for (float v : block) full += std::fabs(v) >= 1.0f;
      loudest = std::max(loudest, Loudest(block));
    }
    EXPECT_EQ(full, 0);
    EXPECT_LE(loudest, kThresholdRounded);
    EXPECT_GE(loudest, kThreshold * 0.99f);  // the mix was far over: it met the limiter
  }
}

TEST_F(MixerOutput, EffectOverTheMusicAtItsDefaultVolumeHasHeadroom) {
  // The effects are mastered so that any one of them at full volume over any
  // piece of music at the default music volume (80 %, volume 204) stays
  // below the limiter's threshold: in ordinary play the limiter is not heard.
  auto peak = [](const fs::path& file) {
    std::vector<uint8_t> bytes;
    std::vector<float> pcm;
    std::string why;
    EXPECT_TRUE(plat::audio::ReadWholeFile(file.string(), &bytes, &why)) << why;
    EXPECT_TRUE(plat::audio::DecodeOgg(bytes, &pcm)) << file;
    return Loudest(pcm);
  };
  float music = 0.0f;
  for (const char* piece : {"start.ogg", "stage.ogg", "title.ogg"})
    music = std::max(music, peak(Music(piece)));
  const float musicAt204 = music * static_cast<float>(std::pow(204.0 / 255.0, 2.5));
  for (const fs::path& e : Effects()) {
    SCOPED_TRACE(e.filename().string());
    EXPECT_LT(peak(e) + musicAt204, kThreshold);
  }
}

}  // namespace
