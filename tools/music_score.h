// A small sequencer for the placeholder music: notes written as text, chord
// progressions turned into bass, pad and arpeggio, and noise drums, all mixed
// into one synth::Track in beats of a fixed tempo.
#pragma once

#include <filesystem>
#include <string_view>

#include "tools/synth.h"

namespace datagen {

struct Instrument {
  synth::Wave wave = synth::Wave::Square;
  double gain = 0.2;
  synth::Envelope env;
  double vibratoHz = 0.0;
  double vibratoSemitones = 0.0;
  double gate = 0.9;  // sounding part of each note's length
};

// The voices of a piece.
struct Band {
  Instrument lead;     // the tune
  Instrument counter;  // a second voice (the tune an octave down, a harmony)
  Instrument echo;     // the tune again, later and softer
  Instrument bass;
  Instrument pad;         // held chord tones
  Instrument arp;         // quiet broken chords
  double arpStep = 0.25;  // beats per arpeggio note

  static Band Calm();
  static Band Lively();
};

// Bass lines for Accompany, each a figure repeated every 4 beats of a chord.
enum class BassStyle { Halves, Quarters, Octaves, Walking };

class Score {
 public:
  Score(double bpm, double beats);

  double BeatSeconds() const { return beat_; }
  // A note of `beats` beats at `atBeat` (midi may be fractional).
  void Note(double atBeat, double beats, double midi, const Instrument& ins);
  // Notes written "E5:1 F#5:.5 Bb4:2 r:1": name, sharp or flat, octave, then
  // ':' and the length in beats; "r" is a rest. Transposed by `transpose`
  // semitones. Returns the beats the text lasts; throws Error on bad text.
  double Melody(double atBeat, std::string_view text, const Instrument& ins, int transpose);
  void Kick(double atBeat);
  void Snare(double atBeat);
  void Hat(double atBeat);
  void Crash(double atBeat, double beats);
  // Limits the peak, then encodes and writes the piece.
  void Save(const std::filesystem::path& path, double peak, float quality);

 private:
  double beat_;
  synth::Track track_;
};

// Bass, pad and arpeggio under a chord progression from the start of `bar`:
// chords such as "C Am F#m Bb7", each 4 beats long unless written "G:2".
// Throws Error on bad text.
void Accompany(Score& score, int bar, std::string_view chords, const Band& band, BassStyle style,
               int transpose);
// One 4-beat bar of drums: one character per eighth note, 'x' a hit.
void DrumBar(Score& score, int bar, std::string_view kick, std::string_view snare,
             std::string_view hat);

}  // namespace datagen
