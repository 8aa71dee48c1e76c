// The limiter at the end of the mixer: keeps the sum of the voices below full
// scale without clipping it.
//
// Each block is mixed whole before it goes to the audio device, so the
// limiter looks ahead inside the block it is given, up to kLookAheadFrames
// (half the device's 1024-frame buffer), and adds no delay. While it is idle,
// samples below the threshold (-1 dBFS) pass bit for bit. Above it, the gain
// is already down to what the loudest peak of the next kWindowFrames needs
// when that peak comes into the window, having fallen there along a ramp of
// kAttackDbPerFrame: a rising wave reaches the threshold only at its peak and
// is never flattened. The gain then holds at the least it was over the last
// kHoldFrames (longer than a period of the lowest notes, so that it does not
// follow the waveform) and returns to 1 on an exponential with the time
// constant kReleaseSeconds. Both channels get the same gain, so the stereo
// image stays put. A peak in the first frames of a block cannot be seen
// coming: there the gain falls at once, which still keeps it at the
// threshold.
#pragma once

#include <cstdint>

namespace plat {

class OutputLimiter {
 public:
  static constexpr float kThreshold = 0.89125094f;  // -1 dBFS: the loudest sample that comes out
  static constexpr int kWindowFrames = 256;         // 5.8 ms at 44100 Hz
  static constexpr double kAttackDbPerFrame = 0.2;  // 6 dB in 0.7 ms
  static constexpr int kLookAheadFrames = 512;      // the window and the longest ramp before it
  static constexpr int kHoldFrames = 882;           // 20 ms
  static constexpr double kReleaseSeconds = 0.08;

  explicit OutputLimiter(int rate);
  // Limits `frames` interleaved stereo frames in place.
  void Process(float* samples, int frames);
  // Back to no gain reduction (nothing playing any more).
  void Reset();
  // The gain applied to the last frame processed: 1 when the limiter is idle.
  float Gain() const { return gain_; }

 private:
  static constexpr int kChunkFrames = 1024;
  // Fills ahead_[0, n) with the most gain each of the first n frames may
  // have, from the `seen` frames given.
  void PlanChunk(const float* samples, int n, int seen);

  float attackStep_;  // gain ratio of one frame of the attack ramp
  float release_;     // what is left of the gain reduction after one frame of release
  float gain_ = 1.0f;
  float reduction_ = 0.0f;  // 1 - gain_, while it returns to 1
  float ahead_[kChunkFrames];
  // The least gain over the window ahead, as a queue of (frame, gain) with
  // rising gains: its front is the minimum.
  int windowFrame_[kWindowFrames + 1];
  float windowGain_[kWindowFrames + 1];
  // The same over the last kHoldFrames frames processed, counted by frame_.
  int64_t frame_ = 0;
  int holdFront_ = 0;
  int holdCount_ = 0;
  int64_t holdFrame_[kHoldFrames + 1];
  float holdGain_[kHoldFrames + 1];
};

}  // namespace plat
