// The three music pieces, written as note text and chord progressions and
// played by a small sequencer: a pulse-wave lead, a triangle bass and pad, a
// quiet arpeggio and noise drums.
//
// A looping piece goes back to its loop point when it reaches its end, so the
// loop point falls on a bar line and the material from there to the end runs
// on into itself: the last bar leads into the loop's first bar. Every note
// (drums included) ends before its time is up, so nothing rings across the
// loop's seam.
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datagen.h"
#include "tools/music_score.h"
#include "tools/synth.h"

namespace datagen {

namespace {

constexpr float kMusicQuality = -0.1f;  // the smallest files Vorbis makes
constexpr double kMusicPeak = 0.8;

// The tune of a part that lasts `bars` bars; a text of another length is a
// typing slip that would shift everything after it.
void Tune(Score& s, double atBeat, std::string_view text, const Instrument& ins, int key,
          int bars) {
  if (s.Melody(atBeat, text, ins, key) != bars * 4.0)
    throw Error("music text does not fill its " + std::to_string(bars) +
                " bars: " + std::string(text.substr(0, 20)));
}

// ---- bgm/title.ogg: 120 beats a minute, 2 s a bar. An intro of 2 bars and
// part A (8 bars) fill the first 20 s; part B (8 bars) is the loop from 20 s.
constexpr double kTitleBpm = 120.0;
constexpr int kTitleLoopBar = 10;
static_assert(kTitleLoopBar * 4 * 60.0 / kTitleBpm == 20.0, "the loop point is 20000 ms");

constexpr const char* kTitleIntroChords = "C Am";
constexpr const char* kTitleChordsA = "C G Am F C G F G";
constexpr const char* kTitleMelodyA =
    "E5:1 G5:1 C6:1.5 B5:.5  D6:1 B5:1 G5:2  A5:1 C6:1 E6:1.5 D6:.5  C6:1 A5:1 F5:2 "
    "E5:1 G5:1 C6:1 E6:1  D6:1.5 C6:.5 B5:1 G5:1  A5:1 C6:1 F6:1 E6:.5 D6:.5  D6:2 r:2";
constexpr const char* kTitleChordsB = "F G Em Am F G C C";
constexpr const char* kTitleMelodyB =
    "A5:1.5 G5:.5 F5:1 A5:1  B5:1.5 A5:.5 G5:1 B5:1  G5:1 B5:1 E6:2  C6:1 B5:1 A5:2 "
    "F5:1 A5:1 C6:1 A5:1  B5:1 D6:1 G6:1 F6:1  E6:3 D6:1  C6:2 r:1 G5:1";

void Title(const std::filesystem::path& file) {
  Score s(kTitleBpm, (kTitleLoopBar + 8) * 4);
  const Band band = Band::Calm();
  Accompany(s, 0, kTitleIntroChords, band, BassStyle::Halves, 0);
  Accompany(s, 2, kTitleChordsA, band, BassStyle::Halves, 0);
  Accompany(s, kTitleLoopBar, kTitleChordsB, band, BassStyle::Walking, 0);
  for (int bar = 0; bar < kTitleLoopBar + 8; ++bar)
    DrumBar(s, bar, "x....x..", "........", bar < 2 ? "..x...x." : "..x.x.x.");
  Tune(s, 2 * 4, kTitleMelodyA, band.lead, 0, 8);
  Tune(s, kTitleLoopBar * 4, kTitleMelodyB, band.lead, 0, 8);
  Tune(s, kTitleLoopBar * 4, kTitleMelodyB, band.counter, -12, 8);
  s.Save(file, kMusicPeak, kMusicQuality);
}

// ---- bgm/stage.ogg: 108 bars up to the loop point at 186.852 s (the tempo is
// chosen so that bar 108 starts there), then a 4-bar loop. After a 4-bar intro
// the tune goes round three times (A B A C, 32 bars), a key higher each time,
// then plays A once more in the last key, leading into the loop.
constexpr double kStageLoopSeconds = 186.852;
constexpr int kStageLoopBar = 108;
constexpr double kStageBpm = kStageLoopBar * 4 * 60.0 / kStageLoopSeconds;  // about 138.7
constexpr int kRoundKeys[] = {0, 2, 5};

constexpr const char* kStageIntroChords = "C Am F G";
constexpr const char* kStageChordsA = "C G Am Em F C Dm G";
constexpr const char* kStageMelodyA =
    "C5:.5 E5:.5 G5:.5 E5:.5 C6:1 G5:1  B5:.5 A5:.5 G5:.5 D5:.5 G5:2 "
    "A5:.5 C6:.5 E6:.5 C6:.5 A5:1 E5:1  G5:.5 E5:.5 B4:.5 E5:.5 G5:2 "
    "F5:.5 A5:.5 C6:.5 A5:.5 F5:1 A5:1  G5:.5 E5:.5 C5:.5 E5:.5 G5:1 C6:1 "
    "D6:.5 C6:.5 A5:.5 F5:.5 D5:1 F5:1  G5:1.5 A5:.5 B5:1 D6:1";
constexpr const char* kStageChordsB = "F G Em Am Dm Em F G";
constexpr const char* kStageMelodyB =
    "A5:1 A5:.5 C6:.5 r:.5 A5:.5 G5:1  B5:1 B5:.5 D6:.5 r:.5 B5:.5 A5:1 "
    "G5:1 E5:1 B5:1.5 A5:.5  C6:1.5 B5:.5 A5:2 "
    "F5:.5 A5:.5 D6:.5 A5:.5 F6:1 E6:1  D6:.5 B5:.5 G5:.5 B5:.5 E6:1 D6:1 "
    "C6:1 A5:1 F5:1 A5:1  B5:1 D6:1 G6:2";
constexpr const char* kStageChordsC = "Am F C G Am F G G";
constexpr const char* kStageMelodyC =
    "E5:2 A5:2  C6:1.5 B5:.5 A5:2  G5:2 E5:1 G5:1  D5:3 r:1 "
    "E5:1 A5:1 C6:1 E6:1  F6:1.5 E6:.5 C6:2  D6:1 B5:1 G5:1 B5:1  D6:2 r:1 G5:1";
constexpr const char* kStageLoopChords = "C Am F G";
constexpr const char* kStageLoopMelody =
    "E5:.5 G5:.5 C6:.5 G5:.5 E5:.5 G5:.5 C6:1  E5:.5 A5:.5 C6:.5 A5:.5 E5:.5 A5:.5 C6:1 "
    "F5:.5 A5:.5 C6:.5 A5:.5 F5:.5 A5:.5 C6:1  G5:.5 B5:.5 D6:.5 B5:.5 G5:.5 B5:.5 D6:1";

// Drums of one 8-bar part: the usual beat with a fill in its last bar.
void StageDrums(Score& s, int firstBar, bool halfTime) {
  for (int i = 0; i < 8; ++i) {
    const bool fill = i == 7;
    if (halfTime)
      DrumBar(s, firstBar + i, "x.......", fill ? "....x.xx" : "....x...", "x.x.x.x.");
    else
      DrumBar(s, firstBar + i, "x...x.x.", fill ? "..x.xxxx" : "..x...x.", "xxxxxxxx");
  }
}

// Part A in a key. The echo (the tune again, softer, 3/4 beat later) runs on
// past the part's end into the next one.
void StagePartA(Score& s, const Band& band, int bar, int key, bool echo) {
  Accompany(s, bar, kStageChordsA, band, BassStyle::Octaves, key);
  StageDrums(s, bar, false);
  Tune(s, bar * 4, kStageMelodyA, band.lead, key, 8);
  if (echo) Tune(s, bar * 4 + 0.75, kStageMelodyA, band.echo, key, 8);
}

void Stage(const std::filesystem::path& file) {
  Score s(kStageBpm, (kStageLoopBar + 4) * 4);
  const Band band = Band::Lively();
  Accompany(s, 0, kStageIntroChords, band, BassStyle::Octaves, 0);
  for (int bar = 0; bar < 4; ++bar) DrumBar(s, bar, "x...x...", "........", "..x...x.");
  int bar = 4;
  for (const int key : kRoundKeys) {
    StagePartA(s, band, bar, key, false);
    bar += 8;
    Accompany(s, bar, kStageChordsB, band, BassStyle::Octaves, key);
    StageDrums(s, bar, false);
    Tune(s, bar * 4, kStageMelodyB, band.lead, key, 8);
    Tune(s, bar * 4, kStageMelodyB, band.counter, key - 12, 8);
    bar += 8;
    StagePartA(s, band, bar, key, true);
    bar += 8;
    Accompany(s, bar, kStageChordsC, band, BassStyle::Halves, key);
    StageDrums(s, bar, true);
    Tune(s, bar * 4, kStageMelodyC, band.counter, key, 8);
    bar += 8;
  }
  const int lastKey = kRoundKeys[std::size(kRoundKeys) - 1];
  StagePartA(s, band, bar, lastKey, false);  // no echo running on into the loop
  bar += 8;
  if (bar != kStageLoopBar) throw Error("stage music: the loop does not start at its bar");
  Accompany(s, bar, kStageLoopChords, band, BassStyle::Octaves, lastKey);
  for (int i = 0; i < 4; ++i) DrumBar(s, bar + i, "x...x.x.", "..x...x.", "xxxxxxxx");
  Tune(s, bar * 4, kStageLoopMelody, band.lead, lastKey, 4);
  s.Save(file, kMusicPeak, kMusicQuality);
}

// ---- bgm/start.ogg: a fanfare of 7 beats (about 3 s) at the stage's tempo.
void Start(const std::filesystem::path& file) {
  Score s(kStageBpm, 7);
  const Band band = Band::Lively();
  Accompany(s, 0, "C:2 G:2 C:3", band, BassStyle::Quarters, 0);
  DrumBar(s, 0, "x...x...", "......xx", "xxxxxx..");
  DrumBar(s, 1, "x.....", "......", "......");
  s.Crash(4.0, 3.0);
  s.Melody(0, "C5:.5 E5:.5 G5:.5 C6:.5 B5:.5 G5:.5 D6:1 C6:3", band.lead, 0);
  s.Melody(0, "r:4 E5:3", band.counter, 0);
  s.Save(file, kMusicPeak, kMusicQuality);
}

}  // namespace

void GenerateMusic(const std::filesystem::path& dataDir) {
  const std::filesystem::path dir = dataDir / "bgm";
  Start(dir / "start.ogg");
  Stage(dir / "stage.ogg");
  Title(dir / "title.ogg");
}

}  // namespace datagen
