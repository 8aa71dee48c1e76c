// A tiny deterministic synthesizer for the placeholder sounds: band-limited
// pulse waves, triangle, sine and pitched noise, with pitch glides, vibrato
// and click-free envelopes, mixed into a mono track.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace synth {

constexpr int kRate = 22050;  // samples per second of every generated sound

enum class Wave : uint8_t { Pulse12, Pulse25, Square, Triangle, Sine, Noise };

// Attack from 0, decay to the sustain level, and a release that ends with the
// tone (it lies inside the tone's length, so nothing rings past it).
struct Envelope {
  double attack = 0.004;
  double decay = 0.0;
  double sustain = 1.0;
  double release = 0.02;
};

struct Tone {
  double start = 0.0;   // seconds into the track
  double length = 0.1;  // seconds
  double hzFrom = 440.0;
  double hzTo = 440.0;  // the pitch glides exponentially from hzFrom to hzTo
  Wave wave = Wave::Square;
  double gain = 0.3;
  Envelope env;
  double vibratoHz = 0.0;
  double vibratoSemitones = 0.0;  // depth of the vibrato
};

using Track = std::vector<float>;

Track MakeTrack(double seconds);
double Seconds(const Track& track);
// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double NoteHz(double midi);
// Mixes the tone into the track; the part past the track's end is dropped.
void AddTone(Track& track, const Tone& tone);
// Scales the track down so that its peak is at most `peak`, then fades both
// ends over `fade` seconds so that it starts and ends at silence.
void Finish(Track& track, double peak, double fade);
// Encodes the track as mono Ogg Vorbis and writes it; throws datagen::Error.
void SaveOgg(const std::filesystem::path& path, const Track& track, float quality);

}  // namespace synth
