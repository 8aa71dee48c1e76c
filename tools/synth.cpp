/*
 * Renders tones sample by sample into a float track and writes it out as Ogg Vorbis. AddTone steps
 * a phase through each cycle, picks the waveform, and adds it times gain and envelope into the
 * track, so overlapping tones mix by summing. Pulse edges are smoothed with PolyBlep. Finish then
 * limits the peak and fades both ends before SaveOgg encodes.
 */
#include "tools/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/datagen.h"
#include "tools/ogg_encode.h"

namespace synth {

namespace {

// Correction around a step of the naive pulse (t: phase 0..1, dt: phase step).
double PolyBlep(double t, double dt) {
  // Just after the step, this rises from -1 at t = 0 to 0 at t = dt; just before the wrap, from 0
  // up to 1 at t = 1.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double Pulse(double phase, double dt, double duty) {
  double v = phase < duty ? 1.0 : -1.0;
  v += PolyBlep(phase, dt);
  // Shifting by duty puts the falling edge at phase 0, so the same correction applies, subtracted
  // because the edge drops.
  double falling = phase - duty;
  if (falling < 0.0) falling += 1.0;
  v -= PolyBlep(falling, dt);
  // The naive pulse averages 2 * duty - 1; for duty 0.125 that is -0.75, which this recentres to
  // 0.
  return v - (2.0 * duty - 1.0);  // remove the DC offset of narrow pulses
}

double EnvelopeAt(const Envelope& env, double t, double length) {
  double level = env.sustain;
  if (t < env.attack) {
    level = t / env.attack;
  } else if (t < env.attack + env.decay) {
    level = 1.0 + (env.sustain - 1.0) * (t - env.attack) / env.decay;
  }
  const double toEnd = length - t;
  // The release scales whatever level the earlier stages reached, reaching 0 exactly at length.
  if (toEnd < env.release) level *= std::max(toEnd, 0.0) / env.release;
  return level;
}

}  // namespace

Track MakeTrack(double seconds) {
  return Track(static_cast<size_t>(std::llround(std::max(seconds, 0.0) * kRate)), 0.0f);
}

double Seconds(const Track& track) { return static_cast<double>(track.size()) / kRate; }

double NoteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

void AddTone(Track& track, const Tone& tone) {
  const int64_t first = std::llround(tone.start * kRate);
  const int64_t count = std::llround(tone.length * kRate);
  if (count <= 0) return;
  // The glide multiplies the pitch by the same factor at every sample.
  const double glide = std::pow(tone.hzTo / tone.hzFrom, 1.0 / static_cast<double>(count));
  double glideHz = tone.hzFrom;
  // Noise is a fixed sequence per tone start, so every run sounds the same.
  uint32_t noise = 0x9E3779B9u ^ static_cast<uint32_t>(first * 2654435761u);
  double held = 0.0;
  double phase = 0.0;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t at = first + i;
    const double t = static_cast<double>(i) / kRate;
    double hz = glideHz;
    // The glide advances before the bounds check, so a tone starting before the track keeps its
    // pitch on schedule.
    glideHz *= glide;
    if (at < 0) continue;
    if (at >= static_cast<int64_t>(track.size())) break;
    if (tone.vibratoSemitones != 0.0) {
      const double wobble = std::sin(2.0 * std::numbers::pi * tone.vibratoHz * t);
      hz *= std::pow(2.0, tone.vibratoSemitones * wobble / 12.0);
    }
    // Capping the step at half a cycle keeps PolyBlep's two windows from overlapping.
    const double dt = std::min(hz / kRate, 0.5);
    double v = 0.0;
    switch (tone.wave) {
      case Wave::Pulse12:
        v = Pulse(phase, dt, 0.125);
        break;
      case Wave::Pulse25:
        v = Pulse(phase, dt, 0.25);
        break;
      case Wave::Square:
        v = Pulse(phase, dt, 0.5);
        break;
      case Wave::Triangle:
        v = 4.0 * std::abs(phase - 0.5) - 1.0;
        break;
      case Wave::Sine:
        v = std::sin(2.0 * std::numbers::pi * phase);
        break;
      case Wave::Noise:
        v = held;
        break;
    }
    phase += dt;
    if (phase >= 1.0) {
      phase -= 1.0;
      // The noise value changes once per cycle, so its pitch follows hz.
      noise = noise * 1664525u + 1013904223u;
      // The top 24 bits divided by 2^23, minus 1, give a value in [-1, 1).
      held = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
    }
    track[static_cast<size_t>(at)] +=
        static_cast<float>(v * tone.gain * EnvelopeAt(tone.env, t, tone.length));
  }
}

void Finish(Track& track, double peak, double fade) {
  float top = 0.0f;
  for (const float s : track) top = std::max(top, std::abs(s));
  if (top > peak) {
    const float k = static_cast<float>(peak / top);
    for (float& s : track) s *= k;
  }
  // The fade is capped at half the track, so the two ramps never overlap.
  const size_t n = std::min(track.size() / 2, static_cast<size_t>(fade * kRate));
  for (size_t i = 0; i < n; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(n);
    track[i] *= k;
    track[track.size() - 1 - i] *= k;
  }
}

void SaveOgg(const std::filesystem::path& path, const Track& track, float quality) {
  const std::vector<uint8_t> bytes = EncodeOggVorbis(track, 1, kRate, quality);
  if (bytes.empty()) throw datagen::Error(path.string() + ": Ogg Vorbis encoding failed");
  datagen::WriteBytes(path, bytes);
}

}  // namespace synth
