// The sound effects, synthesized: short, each recognisable for its use.
#include <filesystem>
#include <initializer_list>

#include "tools/datagen.h"
#include "tools/synth.h"

namespace datagen {

namespace {

using synth::Envelope;
using synth::NoteHz;
using synth::Tone;
using synth::Track;
using synth::Wave;

constexpr float kEffectQuality = 0.3f;
// Each effect is shaped to peak at 0.7 at most, which sets how loud the
// effects are against one another. All of them are then mixed 6 dB lower
// against the music (which peaks at 0.8): any one effect at full volume over
// the music at its default volume then peaks below the mixer's limiter
// threshold of -1 dBFS, and the effects still sit above the music.
constexpr double kEffectPeak = 0.7;
constexpr float kEffectLevel = 0.5f;  // -6 dB

// Plain notes one after another, each `step` seconds long (the last `last`).
void Notes(Track& t, double start, std::initializer_list<int> midi, double step, double last,
           Wave wave, double gain) {
  double at = start;
  int left = static_cast<int>(midi.size());
  for (const int note : midi) {
    const double len = --left == 0 ? last : step;
    synth::AddTone(t, Tone{.start = at,
                           .length = len,
                           .hzFrom = NoteHz(note),
                           .hzTo = NoteHz(note),
                           .wave = wave,
                           .gain = gain,
                           .env = {.attack = 0.003, .release = 0.015}});
    at += step;
  }
}

Tone Sweep(double start, double length, double hzFrom, double hzTo, Wave wave, double gain,
           double release = 0.03) {
  return Tone{.start = start,
              .length = length,
              .hzFrom = hzFrom,
              .hzTo = hzTo,
              .wave = wave,
              .gain = gain,
              .env = {.attack = 0.003, .release = release}};
}

// A note that dies away like a struck bell.
Tone Ding(double start, double length, int midi, Wave wave, double gain) {
  return Tone{
      .start = start,
      .length = length,
      .hzFrom = NoteHz(midi),
      .hzTo = NoteHz(midi),
      .wave = wave,
      .gain = gain,
      .env = {.attack = 0.003, .decay = length * 0.6, .sustain = 0.3, .release = length * 0.3}};
}

Track Jump() {  // a rising chirp
  Track t = synth::MakeTrack(0.18);
  synth::AddTone(t, Sweep(0.0, 0.17, 300, 1000, Wave::Pulse25, 0.35, 0.05));
  return t;
}

Track Cursor() {  // a short blip
  Track t = synth::MakeTrack(0.06);
  synth::AddTone(t, Sweep(0.0, 0.055, 880, 880, Wave::Square, 0.4, 0.02));
  return t;
}

Track SpeedUp() {  // a rising arpeggio
  Track t = synth::MakeTrack(0.3);
  Notes(t, 0.0, {72, 76, 79, 84}, 0.06, 0.12, Wave::Pulse25, 0.35);
  return t;
}

Track SpeedDown() {  // a falling arpeggio
  Track t = synth::MakeTrack(0.3);
  Notes(t, 0.0, {84, 79, 76, 72}, 0.06, 0.12, Wave::Pulse25, 0.35);
  return t;
}

Track Miss1() {  // a long falling slide with a wobble
  Track t = synth::MakeTrack(0.7);
  Tone tone = Sweep(0.0, 0.68, 880, 110, Wave::Square, 0.3, 0.12);
  tone.vibratoHz = 12;
  tone.vibratoSemitones = 0.6;
  synth::AddTone(t, tone);
  return t;
}

Track Miss2() {  // a sad chromatic "wah-wah" down
  Track t = synth::MakeTrack(0.85);
  const int notes[] = {71, 70, 69, 68, 67};
  for (int i = 0; i < 5; ++i) {
    Tone tone = Sweep(i * 0.12, i == 4 ? 0.35 : 0.12, NoteHz(notes[i]), NoteHz(notes[i] - 0.5),
                      Wave::Triangle, 0.45, 0.03);
    tone.vibratoHz = 9;
    tone.vibratoSemitones = i == 4 ? 0.5 : 0.0;
    synth::AddTone(t, tone);
  }
  return t;
}

Track Miss3() {  // a crash and a deep fall
  Track t = synth::MakeTrack(0.9);
  synth::AddTone(t, Sweep(0.0, 0.3, 7000, 600, Wave::Noise, 0.3, 0.2));
  synth::AddTone(t, Sweep(0.0, 0.35, 160, 40, Wave::Sine, 0.5, 0.15));
  synth::AddTone(t, Sweep(0.05, 0.84, 440, 55, Wave::Triangle, 0.35, 0.25));
  return t;
}

Track Dots() {  // a tiny pop
  Track t = synth::MakeTrack(0.05);
  synth::AddTone(t, Sweep(0.0, 0.045, 1800, 900, Wave::Sine, 0.45, 0.025));
  return t;
}

Track Fruits() {  // a bright two-note sparkle
  Track t = synth::MakeTrack(0.32);
  synth::AddTone(t, Ding(0.0, 0.07, 83, Wave::Pulse12, 0.3));
  synth::AddTone(t, Ding(0.06, 0.25, 88, Wave::Pulse12, 0.3));
  synth::AddTone(t, Ding(0.06, 0.25, 100, Wave::Sine, 0.15));
  return t;
}

Track Pounce() {  // a swoop down with a whoosh
  Track t = synth::MakeTrack(0.3);
  synth::AddTone(t, Sweep(0.0, 0.28, 9000, 1200, Wave::Noise, 0.18, 0.1));
  synth::AddTone(t, Sweep(0.0, 0.26, 700, 160, Wave::Pulse25, 0.3, 0.08));
  return t;
}

Track EatGhost() {  // a warbling gulp upwards
  Track t = synth::MakeTrack(0.45);
  Tone tone = Sweep(0.0, 0.42, 220, 1760, Wave::Square, 0.28, 0.08);
  tone.vibratoHz = 18;
  tone.vibratoSemitones = 2.0;
  synth::AddTone(t, tone);
  return t;
}

Track TimeWarning() {  // two sharp beeps
  Track t = synth::MakeTrack(0.36);
  for (const double at : {0.0, 0.2})
    synth::AddTone(t, Sweep(at, 0.13, 1047, 1047, Wave::Square, 0.45, 0.02));
  return t;
}

Track Run() {  // a very short tick
  Track t = synth::MakeTrack(0.05);
  synth::AddTone(t, Tone{.start = 0.0,
                         .length = 0.035,
                         .hzFrom = 11000,
                         .hzTo = 11000,
                         .wave = Wave::Noise,
                         .gain = 0.3,
                         .env = {.attack = 0.001, .release = 0.03}});
  return t;
}

Track PowerUp() {  // a fast two-octave climb over a rising sweep
  Track t = synth::MakeTrack(0.75);
  Notes(t, 0.0, {60, 64, 67, 72, 76, 79, 84, 88}, 0.05, 0.35, Wave::Pulse25, 0.25);
  synth::AddTone(t, Sweep(0.0, 0.4, 262, 1047, Wave::Sine, 0.2, 0.05));
  return t;
}

Track Door() {  // a low clunk-clunk
  Track t = synth::MakeTrack(0.5);
  synth::AddTone(t, Sweep(0.0, 0.12, 110, 90, Wave::Square, 0.3, 0.04));
  synth::AddTone(t, Sweep(0.0, 0.08, 900, 300, Wave::Noise, 0.25, 0.05));
  synth::AddTone(t, Sweep(0.18, 0.3, 82, 65, Wave::Square, 0.3, 0.12));
  synth::AddTone(t, Sweep(0.18, 0.1, 700, 250, Wave::Noise, 0.25, 0.06));
  return t;
}

Track Goal() {  // a short fanfare ending on a held chord
  Track t = synth::MakeTrack(1.0);
  Notes(t, 0.0, {67, 72, 76}, 0.1, 0.1, Wave::Pulse25, 0.3);
  synth::AddTone(t, Ding(0.3, 0.7, 84, Wave::Pulse25, 0.3));
  synth::AddTone(t, Ding(0.3, 0.7, 79, Wave::Triangle, 0.3));
  synth::AddTone(t, Ding(0.3, 0.7, 60, Wave::Triangle, 0.35));
  return t;
}

Track OneUp() {  // a quick bright jingle
  Track t = synth::MakeTrack(0.6);
  Notes(t, 0.0, {76, 79, 88, 84, 86, 91}, 0.075, 0.22, Wave::Square, 0.4);
  return t;
}

Track Score() {  // a short high tick
  Track t = synth::MakeTrack(0.05);
  synth::AddTone(t, Sweep(0.0, 0.04, 1568, 2093, Wave::Pulse12, 0.3, 0.02));
  return t;
}

struct Effect {
  const char* file;
  Track (*make)();
};

constexpr Effect kEffects[] = {
    {"VEXO_jump.ogg", Jump},
    {"cursor.ogg", Cursor},
    {"VEXO_spdUp.ogg", SpeedUp},
    {"VEXO_spdDown.ogg", SpeedDown},
    {"VEXO_die1.ogg", Miss1},
    {"VEXO_die2.ogg", Miss2},
    {"VEXO_die3.ogg", Miss3},
    {"VEXO_dots.ogg", Dots},
    {"fruits468.ogg", Fruits},
    {"VEXO_pounce.ogg", Pounce},
    {"VEXO_eatGhost.ogg", EatGhost},
    {"time.ogg", TimeWarning},
    {"run50.ogg", Run},
    {"powerup.ogg", PowerUp},
    {"VEXO_door.ogg", Door},
    {"VEXO_goal.ogg", Goal},
    {"VEXO_1UP.ogg", OneUp},
    {"VEXO_score.ogg", Score},
};

}  // namespace

void GenerateSoundEffects(const std::filesystem::path& dataDir) {
  for (const Effect& e : kEffects) {
    Track t = e.make();
    synth::Finish(t, kEffectPeak, 0.002);
    for (float& sample : t) sample *= kEffectLevel;
    synth::SaveOgg(dataDir / "se" / e.file, t, kEffectQuality);
  }
}

}  // namespace datagen
