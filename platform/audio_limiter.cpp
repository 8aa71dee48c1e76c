#include "platform/audio_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plat {

namespace {

// What keeps the frame at the threshold: the louder channel decides.
inline float NeededGain(const float* frame) {
  const float p = std::max(std::fabs(frame[0]), std::fabs(frame[1]));
  return p > OutputLimiter::kThreshold ? OutputLimiter::kThreshold / p : 1.0f;
}

// A gain this close to 1 is taken as 1: from there on the samples pass as
// they are.
constexpr float kUnityGap = 1.0f / 65536.0f;

}  // namespace

OutputLimiter::OutputLimiter(int rate)
    : attackStep_(static_cast<float>(std::pow(10.0, kAttackDbPerFrame / 20.0))),
      release_(static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * rate)))) {}

void OutputLimiter::Reset() {
  gain_ = 1.0f;
  reduction_ = 0.0f;
  holdCount_ = 0;
}

void OutputLimiter::PlanChunk(const float* samples, int n, int seen) {
  // Backwards through the frames in sight: the least gain needed from this
  // frame to kWindowFrames on (a queue whose front is the minimum), then at
  // most one attack step above the frame after.
  constexpr int kSlots = kWindowFrames + 1;
  int front = 0, count = 0;
  float next = 1.0f;
  for (int i = seen - 1; i >= 0; --i) {
    const float need = NeededGain(samples + 2 * static_cast<std::ptrdiff_t>(i));
    while (count > 0 && windowGain_[(front + count - 1) % kSlots] >= need) --count;
    windowFrame_[(front + count) % kSlots] = i;
    windowGain_[(front + count) % kSlots] = need;
    ++count;
    if (windowFrame_[front] > i + kWindowFrames) {
      front = (front + 1) % kSlots;
      --count;
    }
    next = std::min({windowGain_[front], next * attackStep_, 1.0f});
    if (i < n) ahead_[i] = next;
  }
}

void OutputLimiter::Process(float* samples, int frames) {
  for (int done = 0; done < frames; done += kChunkFrames) {
    float* s = samples + 2 * static_cast<std::ptrdiff_t>(done);
    const int n = std::min(kChunkFrames, frames - done);
    const int seen = std::min(n + kLookAheadFrames, frames - done);
    if (gain_ == 1.0f) {
      // Idle, and nothing over the threshold in sight: the samples pass.
      bool over = false;
      for (int i = 0; i < 2 * seen; ++i) over |= std::fabs(s[i]) > kThreshold;
      if (!over) {
        frame_ += n;
        continue;
      }
    }
    PlanChunk(s, n, seen);
    constexpr int kSlots = kHoldFrames + 1;
    float gain = gain_;
    float reduction = reduction_;
    for (int i = 0; i < n; ++i, ++frame_) {
      // The least of the gains planned for the last kHoldFrames frames and
      // this one: the gain holds there, and returns towards 1 no faster than
      // the release.
      const float planned = ahead_[i];
      while (holdCount_ > 0 && holdGain_[(holdFront_ + holdCount_ - 1) % kSlots] >= planned)
        --holdCount_;
      holdFrame_[(holdFront_ + holdCount_) % kSlots] = frame_;
      holdGain_[(holdFront_ + holdCount_) % kSlots] = planned;
      ++holdCount_;
      while (holdFrame_[holdFront_] + kHoldFrames < frame_) {
        holdFront_ = (holdFront_ + 1) % kSlots;
        --holdCount_;
      }
      const float held = holdGain_[holdFront_];
      if (held <= gain) {
        gain = held;
        reduction = 1.0f - held;
      } else {
        // The reduction is kept apart from the gain: near 1 the gain's own
        // steps would be smaller than its precision.
        reduction *= release_;
        if (reduction < kUnityGap) reduction = 0.0f;
        gain = 1.0f - reduction;
        if (gain > held) {
          gain = held;
          reduction = 1.0f - held;
        }
      }
      s[2 * i] *= gain;
      s[2 * i + 1] *= gain;
    }
    gain_ = gain;
    reduction_ = reduction;
  }
}

}  // namespace plat
