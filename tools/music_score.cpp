/*
 * Turns text into notes on one synth track: Melody reads note words, Accompany reads chord words
 * and lays bass, pad and arpeggio notes under them, and DrumBar reads eight-character hit
 * patterns. All timing is kept in beats, and Score converts beats to seconds through beat_ as each
 * tone is added, so the tempo given to the constructor governs every later call. The parsing
 * helpers throw Error through Bad on a malformed word, and the notes of the words before it stay
 * on the track. Save writes the track as it stands when it is called.
 */
#include "tools/music_score.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/datagen.h"

namespace datagen {

namespace {

using synth::Wave;

// Splits at blanks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    // The j > i test skips the empty piece after trailing or repeated spaces, so no returned word
    // is empty and callers may read word[0].
    if (j > i) words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

// Never returns, so callers use it as an if-guard with no else branch.
[[noreturn]] void Bad(std::string_view what, std::string_view word) {
  throw Error("music text: bad " + std::string(what) + " \"" + std::string(word) + "\"");
}

// Pitch class of a letter with an optional '#' or 'b' at word[*pos]; moves pos on.
int PitchClass(std::string_view word, size_t* pos) {
  // Semitones above C for each letter, indexed by the letter minus 'A'.
  static constexpr int kLetters[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (*pos >= word.size() || word[*pos] < 'A' || word[*pos] > 'G') Bad("note", word);
  int pc = kLetters[word[*pos] - 'A'];
  ++*pos;
  if (*pos < word.size() && (word[*pos] == '#' || word[*pos] == 'b')) {
    pc += word[*pos] == '#' ? 1 : -1;
    ++*pos;
  }
  // Adding 12 keeps a flat on C from going negative: "Cb" gives 0 - 1 = -1, then (-1 + 12) % 12 =
  // 11, and "B#" gives 12 % 12 = 0.
  return (pc + 12) % 12;
}

// The ":length" at the end of a word, or `otherwise` when there is none.
double Length(std::string_view word, size_t pos, double otherwise) {
  // pos is where the note name ended, so nothing left means no length was written.
  if (pos == word.size()) return otherwise;
  if (word[pos] != ':') Bad("length", word);
  const std::string digits(word.substr(pos + 1));
  char* end = nullptr;
  const double beats = std::strtod(digits.c_str(), &end);
  // Rejects an empty number, characters after it and values that are not positive, and the negated
  // comparison also turns NaN away: "E4:.5" gives 0.5, while "E4:0" and "E4:2x" throw.
  if (digits.empty() || *end != '\0' || !(beats > 0.0)) Bad("length", word);
  return beats;
}

// The intervals always start with 0, the third and 7, with 10 appended for a seventh, so
// intervals[1] is the third that Accompany reads.
struct Chord {
  int root = 0;                // pitch class
  std::vector<int> intervals;  // semitones above the root
  double beats = 4.0;
};

Chord ParseChord(std::string_view word) {
  Chord c;
  size_t pos = 0;
  c.root = PitchClass(word, &pos);
  // An 'm' after the name makes a minor third of 3 semitones instead of 4, so "Am7:2" gives root
  // 9, intervals {0, 3, 7, 10} and 2 beats. Any other suffix, such as "maj" or "sus", reaches
  // Length and throws.
  const bool minor = pos < word.size() && word[pos] == 'm';
  if (minor) ++pos;
  c.intervals = {0, minor ? 3 : 4, 7};
  if (pos < word.size() && word[pos] == '7') {
    c.intervals.push_back(10);
    ++pos;
  }
  c.beats = Length(word, pos, 4.0);
  return c;
}

// `midi` moved by octaves into [low, low + 12).
int IntoRange(int midi, int low) {
  while (midi < low) midi += 12;
  while (midi >= low + 12) midi -= 12;
  // The pitch class is kept: with low 36, a transposed root of 14 becomes 38 and -2 becomes 46.
  return midi;
}

// One note of a figure: its start and length in beats within a 4-beat cycle, and which of
// Accompany's bass tones it plays (0 root, 1 third, 2 fifth, 3 octave).
struct BassStep {
  double beat, beats;
  int toneIndex;  // into {root, third, fifth, octave}
};

std::vector<BassStep> BassFigure(BassStyle style) {
  switch (style) {
    case BassStyle::Halves:
      return {{0, 2, 0}, {2, 1, 2}, {3, 1, 3}};
    case BassStyle::Quarters:
      return {{0, 1, 0}, {1, 1, 3}, {2, 1, 0}, {3, 1, 3}};
    case BassStyle::Walking:
      return {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}};
    case BassStyle::Octaves:
      break;
  }
  // Octaves, and any value not matched above, gets eight eighth notes that alternate the octave
  // with the root and the fifth.
  return {{0, .5, 0}, {.5, .5, 3},  {1, .5, 2}, {1.5, .5, 3},
          {2, .5, 0}, {2.5, .5, 3}, {3, .5, 2}, {3.5, .5, 3}};
}

}  // namespace

// The values are wave, gain, envelope (attack, decay, sustain, release), vibrato rate in Hz,
// vibrato depth in semitones and gate. Only the lead has vibrato, and an arpStep of 0.5 gives half
// as many arpeggio notes as Lively's 0.25.
Band Band::Calm() {
  Band b;
  b.lead = {Wave::Pulse25, 0.2, {0.01, 0.1, 0.7, 0.05}, 5.0, 0.12, 0.92};
  b.counter = {Wave::Triangle, 0.16, {0.01, 0.0, 1.0, 0.05}, 0.0, 0.0, 0.92};
  b.echo = {Wave::Pulse12, 0.07, {0.01, 0.1, 0.7, 0.05}, 0.0, 0.0, 0.9};
  b.bass = {Wave::Triangle, 0.34, {0.005, 0.0, 1.0, 0.04}, 0.0, 0.0, 0.9};
  b.pad = {Wave::Triangle, 0.05, {0.08, 0.0, 1.0, 0.1}, 0.0, 0.0, 0.98};
  b.arp = {Wave::Pulse12, 0.045, {0.005, 0.1, 0.5, 0.03}, 0.0, 0.0, 0.8};
  b.arpStep = 0.5;
  return b;
}

Band Band::Lively() {
  Band b;
  b.lead = {Wave::Pulse25, 0.2, {0.005, 0.08, 0.75, 0.03}, 6.0, 0.1, 0.9};
  b.counter = {Wave::Triangle, 0.2, {0.005, 0.0, 1.0, 0.04}, 0.0, 0.0, 0.92};
  b.echo = {Wave::Pulse12, 0.07, {0.005, 0.08, 0.6, 0.03}, 0.0, 0.0, 0.85};
  b.bass = {Wave::Triangle, 0.36, {0.004, 0.0, 1.0, 0.03}, 0.0, 0.0, 0.85};
  b.pad = {Wave::Triangle, 0.045, {0.05, 0.0, 1.0, 0.08}, 0.0, 0.0, 0.98};
  b.arp = {Wave::Pulse12, 0.04, {0.003, 0.05, 0.5, 0.02}, 0.0, 0.0, 0.7};
  b.arpStep = 0.25;
  return b;
}

// One beat lasts 60 / bpm seconds, so at 120 bpm a beat is 0.5 s and a 64-beat track is 32 s.
Score::Score(double bpm, double beats)
    : beat_(60.0 / bpm), track_(synth::MakeTrack(beats * beat_)) {}

void Score::Note(double atBeat, double beats, double midi, const Instrument& ins) {
  // The gate shortens only the sounding length, not the start: at 120 bpm a 1-beat note with gate
  // 0.9 sounds for 0.45 s.
  const double hz = synth::NoteHz(midi);
  synth::AddTone(track_, synth::Tone{.start = atBeat * beat_,
                                     .length = beats * beat_ * ins.gate,
                                     .hzFrom = hz,
                                     .hzTo = hz,
                                     .wave = ins.wave,
                                     .gain = ins.gain,
                                     .env = ins.env,
                                     .vibratoHz = ins.vibratoHz,
                                     .vibratoSemitones = ins.vibratoSemitones});
}

double Score::Melody(double atBeat, std::string_view text, const Instrument& ins, int transpose) {
  double at = atBeat;
  for (const std::string_view word : Words(text)) {
    size_t pos = 0;
    // A word starting with 'r' is a rest: only its length is read, and a bare "r" rests one beat.
    if (word[0] == 'r') {
      at += Length(word, 1, 1.0);
      continue;
    }
    const int pc = PitchClass(word, &pos);
    if (pos >= word.size() || word[pos] < '0' || word[pos] > '8') Bad("octave", word);
    const int octave = word[pos++] - '0';
    const double beats = Length(word, pos, 1.0);
    // The MIDI number is 12 times (octave + 1) plus the pitch class, so A4 is 69 and E5 is 76,
    // before transpose is added.
    Note(at, beats, 12 * (octave + 1) + pc + transpose, ins);
    at += beats;
  }
  // The total includes rests, so a caller can start the next phrase right after this one.
  return at - atBeat;
}

// Drum lengths and envelopes are fixed in seconds, so hits keep their duration at any tempo; only
// the start follows beat_.
void Score::Kick(double atBeat) {
  synth::AddTone(track_, {.start = atBeat * beat_,
                          .length = 0.14,
                          .hzFrom = 150,
                          .hzTo = 45,
                          .wave = Wave::Sine,
                          .gain = 0.55,
                          .env = {.attack = 0.001, .release = 0.09}});
}

// Layers a noise burst and a short low triangle tone that start at the same instant.
void Score::Snare(double atBeat) {
  synth::AddTone(track_,
                 {.start = atBeat * beat_,
                  .length = 0.12,
                  .hzFrom = 7000,
                  .hzTo = 3000,
                  .wave = Wave::Noise,
                  .gain = 0.2,
                  .env = {.attack = 0.001, .decay = 0.05, .sustain = 0.4, .release = 0.06}});
  synth::AddTone(track_, {.start = atBeat * beat_,
                          .length = 0.06,
                          .hzFrom = 220,
                          .hzTo = 160,
                          .wave = Wave::Triangle,
                          .gain = 0.2,
                          .env = {.attack = 0.001, .release = 0.04}});
}

void Score::Hat(double atBeat) {
  synth::AddTone(track_, {.start = atBeat * beat_,
                          .length = 0.03,
                          .hzFrom = 11025,
                          .hzTo = 11025,
                          .wave = Wave::Noise,
                          .gain = 0.06,
                          .env = {.attack = 0.001, .release = 0.025}});
}

// Unlike the other drums, the crash length follows the tempo, and its decay and release each take
// half of it.
void Score::Crash(double atBeat, double beats) {
  synth::AddTone(track_, {.start = atBeat * beat_,
                          .length = beats * beat_,
                          .hzFrom = 9000,
                          .hzTo = 5000,
                          .wave = Wave::Noise,
                          .gain = 0.12,
                          .env = {.attack = 0.002,
                                  .decay = beats * beat_ * 0.5,
                                  .sustain = 0.25,
                                  .release = beats * beat_ * 0.5}});
}

void Score::Save(const std::filesystem::path& path, double peak, float quality) {
  synth::Finish(track_, peak, 0.003);
  synth::SaveOgg(path, track_, quality);
}

void Accompany(Score& score, int bar, std::string_view chords, const Band& band, BassStyle style,
               int transpose) {
  const std::vector<BassStep> figure = BassFigure(style);
  // Chords follow one another from beat bar * 4, and each chord moves at on by its own length.
  double at = bar * 4.0;
  for (const std::string_view word : Words(chords)) {
    const Chord c = ParseChord(word);
    const int root = c.root + transpose;
    // With the root in 36..47, the third, fifth and octave above it stay within 36..59.
    const int bassRoot = IntoRange(root, 36);  // C2..B2
    const int bassTones[4] = {bassRoot, bassRoot + c.intervals[1], bassRoot + 7, bassRoot + 12};
    // The figure repeats every 4 beats and is cut at the chord's end. A 6-beat chord in Quarters
    // plays all four steps, then the steps at beats 4 and 5. A step crossing the end is shortened,
    // so Halves on a 1.5-beat chord plays a single 1.5-beat root.
    for (double cycle = 0; cycle < c.beats; cycle += 4.0) {
      for (const BassStep& step : figure) {
        const double start = cycle + step.beat;
        if (start >= c.beats) break;
        const double beats = std::min(step.beats, c.beats - start);
        score.Note(at + start, beats, bassTones[step.toneIndex], band.bass);
      }
    }
    for (const int interval : c.intervals) {
      // Each tone is moved into 55..66 on its own, so the held chord can come out inverted.
      score.Note(at, c.beats, IntoRange(root + interval, 55), band.pad);
    }
    std::vector<int> arp;
    for (const int interval : c.intervals) arp.push_back(IntoRange(root + interval, 67));
    // After each tone is moved into 67..78, sorting gives a rising order. The lowest tone an
    // octave up is then added on top, so three tones become four.
    std::sort(arp.begin(), arp.end());
    arp.push_back(arp[0] + 12);
    // Truncation drops a final partial step: a 1.75-beat chord with arpStep 0.5 plays 3 notes.
    const int steps = static_cast<int>(c.beats / band.arpStep);
    for (int i = 0; i < steps; ++i) {
      // Up and down through the chord: 0 1 2 3 2 1 0 1 ...
      const int period = 2 * (static_cast<int>(arp.size()) - 1);
      // With four tones the period is 6 and index runs 0 1 2 3 2 1, and with five it is 8; the top
      // and bottom tones are not repeated at the turns.
      const int k = i % period;
      const int index = k < static_cast<int>(arp.size()) ? k : period - k;
      score.Note(at + i * band.arpStep, band.arpStep, arp[index], band.arp);
    }
    at += c.beats;
  }
}

void DrumBar(Score& score, int bar, std::string_view kick, std::string_view snare,
             std::string_view hat) {
  // Shorter patterns leave the missing eighths silent, and any character other than 'x' is a rest.
  if (kick.size() > 8 || snare.size() > 8 || hat.size() > 8)
    throw Error("drum pattern longer than a bar");
  for (size_t i = 0; i < 8; ++i) {
    // Eighth i falls at bar * 4 + i / 2 beats, so bar 2 with i = 3 is beat 9.5.
    const double at = bar * 4.0 + i * 0.5;
    if (i < kick.size() && kick[i] == 'x') score.Kick(at);
    if (i < snare.size() && snare[i] == 'x') score.Snare(at);
    if (i < hat.size() && hat[i] == 'x') score.Hat(at);
  }
}

}  // namespace datagen
