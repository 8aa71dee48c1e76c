// The sound as it leaves the game through SDL, written to a file by SDL's
// disk audio driver (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=<file>): raw
// samples in the format the game opens its device with, 32-bit floats, two
// channels interleaved, 44100 frames a second.
//
//   quenda-audio-probe effect <ogg>
//     Opens the platform with the SDL backend (a real window) and the disk
//     audio driver, plays the effect once at each volume of kEffectVolumes,
//     each followed by silence, and closes. Then reads the file SDL wrote and
//     checks that every play is there, and that each one's level below the
//     plays at 255 follows the volume law, 50 log10(v / 255) dB, within 1 dB.
//
//   quenda-audio-probe music <raw file> <ogg> <volume>
//     Checks a file written while the real game showed its title: the music
//     starts at some point and sounds without a break from then on, at the
//     level of the piece at that volume (within 1 dB), and is the piece
//     itself (the samples follow the decoded file).
//
//   quenda-audio-probe peaks <raw file>
//     Checks a file written over a session of the real game: it prints the
//     highest sample and the samples at full scale (|s| = 1), with the runs of
//     frames they make and the bursts (full-scale samples less than 0.1 s
//     apart), and fails when there is any.
//
// Levels are RMS over generous windows around each sound; positions in the
// file are only used to tell the sounds apart, never judged.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr int kRate = 44100;
constexpr int kEffectVolumes[] = {255, 127, 255, 127, 255, 127, 200, 64};
constexpr int kGapFrames = 24;  // game frames of silence after each play (0.4 s)

struct Stereo {
  std::vector<float> s;  // interleaved
  size_t Frames() const { return s.size() / 2; }
  float Level(size_t frame) const {
    return std::max(std::fabs(s[2 * frame]), std::fabs(s[2 * frame + 1]));
  }
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "FAIL: %s\n", why.c_str());
  return 1;
}

double LawDb(int v) { return 50.0 * std::log10(v / 255.0); }

// The file SDL wrote; false when it is missing or is not float stereo.
bool ReadRaw(const std::string& path, Stereo* out, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "no file " + path + " (did SDL open its disk audio driver?)";
    return false;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty() || bytes.size() % 8 != 0) {
    *why =
        path + " holds " + std::to_string(bytes.size()) + " bytes, not whole stereo float frames";
    return false;
  }
  out->s.resize(bytes.size() / 4);
  std::memcpy(out->s.data(), bytes.data(), bytes.size());
  for (float v : out->s) {
    if (!std::isfinite(v) || std::fabs(v) > 1.0f) {
      *why = path + " does not hold float samples within -1..1";
      return false;
    }
  }
  return true;
}

double Rms(const Stereo& a, size_t from, size_t to) {
  double sum = 0;
  to = std::min(to, a.Frames());
  for (size_t i = 2 * from; i < 2 * to; ++i) sum += double(a.s[i]) * a.s[i];
  return to > from ? std::sqrt(sum / double(2 * (to - from))) : 0.0;
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

// Starts of the stretches of sound, each at least `quiet` frames of exact
// silence after the one before (the mixer writes exact zeros when nothing
// plays).
std::vector<size_t> Onsets(const Stereo& a, size_t quiet) {
  std::vector<size_t> onsets;
  size_t lastSound = 0;
  bool any = false;
  for (size_t i = 0; i < a.Frames(); ++i) {
    if (a.Level(i) == 0.0f) continue;
    if (!any || i - lastSound > quiet) onsets.push_back(i);
    any = true;
    lastSound = i;
  }
  return onsets;
}

// ---- the effect at several volumes ----

void RunFrames(int n) {
  for (int i = 0; i < n; ++i) {
    PumpMessages();
    PresentFrame();
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
  }
}

int Effect(const char* ogg) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  const char* file = std::getenv("SDL_DISKAUDIOFILE");
  if (!driver || std::strcmp(driver, "disk") != 0 || !file || !*file)
    return Fail("SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE=<file> must be set");
  SetWindowCaption("QUENDA-VOX-AUDIO-PROBE");
  SetScreenMode(512, 288, 32, 60);
  ChangeWindowMode(true);
  if (PlatformInit() != 0) return Fail("the platform did not start");
  const int32_t sound = LoadSoundFile(ogg, 1);
  if (sound <= 0) {
    PlatformEnd();
    return Fail(std::string("cannot load ") + ogg + ": " + LoadFailureReason());
  }
  RunFrames(20);
  for (int v : kEffectVolumes) {
    SetSoundVolume(v, sound);
    PlaySoundHandle(sound, PlayOnce, true);
    RunFrames(1);
    for (int i = 0; i < 300 && IsSoundPlaying(sound) == 1; ++i) RunFrames(1);
    if (IsSoundPlaying(sound) != 0) {
      PlatformEnd();
      return Fail("the effect did not end");
    }
    RunFrames(kGapFrames);
  }
  RunFrames(20);
  PlatformEnd();

  Stereo a;
  std::string why;
  if (!ReadRaw(file, &a, &why)) return Fail(why);
  // Sounds are told apart by at least 0.2 s of silence; the gaps are 0.4 s.
  const std::vector<size_t> onsets = Onsets(a, kRate / 5);
  constexpr size_t kPlays = std::size(kEffectVolumes);
  std::printf("[audio effect] %zu frames (%.2f s) written; %zu sounds found\n", a.Frames(),
              a.Frames() / double(kRate), onsets.size());
  if (onsets.size() != kPlays)
    return Fail("found " + std::to_string(onsets.size()) + " sounds, expected " +
                std::to_string(kPlays));
  // Each window: from 10 ms before the sound to 0.3 s after its start, within
  // the silence before the next one.
  double rms[kPlays];
  double loud = 0;
  int louds = 0;
  for (size_t k = 0; k < kPlays; ++k) {
    const size_t from = onsets[k] > kRate / 100 ? onsets[k] - kRate / 100 : 0;
    rms[k] = Rms(a, from, onsets[k] + kRate * 3 / 10);
    if (kEffectVolumes[k] == 255) {
      loud += rms[k];
      ++louds;
    }
  }
  loud /= louds;
  int failures = 0;
  for (size_t k = 0; k < kPlays; ++k) {
    const int v = kEffectVolumes[k];
    const double db = Db(rms[k] / loud);
    const bool ok = rms[k] > 0 && std::fabs(db - LawDb(v)) <= (v == 255 ? 0.1 : 1.0);
    std::printf(
        "[audio effect] play %zu at volume %3d: starts at %.3f s, RMS %.5f, %+7.2f dB "
        "from the plays at 255 (law %+7.2f dB)%s\n",
        k + 1, v, onsets[k] / double(kRate), rms[k], db, LawDb(v), ok ? "" : "  <- off");
    if (!ok) ++failures;
  }
  // The pairs the law is asked about: each play at 127 against the play at
  // 255 just before it.
  for (size_t k = 1; k < kPlays; ++k) {
    if (kEffectVolumes[k] != 127 || kEffectVolumes[k - 1] != 255) continue;
    const double db = Db(rms[k] / rms[k - 1]);
    const bool ok = std::fabs(db - LawDb(127)) <= 1.0;
    std::printf(
        "[audio effect] 127 against 255: %.5f / %.5f RMS = %+.2f dB, law %+.2f dB, off "
        "by %.3f dB%s\n",
        rms[k], rms[k - 1], db, LawDb(127), db - LawDb(127), ok ? "" : "  <- more than 1");
    if (!ok) ++failures;
  }
  if (failures) return Fail(std::to_string(failures) + " levels do not follow the volume law");
  std::printf("[audio effect] passed\n");
  return 0;
}

// ---- the title music ----

// The piece decoded and taken to 44100 Hz by linear interpolation, as the
// mixer plays it, `frames` long, both channels.
bool DecodeAt44100(const char* path, size_t frames, Stereo* out, std::string* why) {
  OggVorbis_File vf;
  if (ov_fopen(path, &vf) != 0) {
    *why = std::string("cannot decode ") + path;
    return false;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  const int channels = info->channels;
  const long rate = info->rate;
  std::vector<float> left, right;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n <= 0) break;
    for (long i = 0; i < n; ++i) {
      left.push_back(pcm[0][i]);
      right.push_back(pcm[channels == 2 ? 1 : 0][i]);
    }
  }
  ov_clear(&vf);
  if (left.size() < 2) {
    *why = std::string(path) + " decodes to nothing";
    return false;
  }
  const double step = double(rate) / kRate;
  out->s.assign(2 * frames, 0.0f);
  for (size_t k = 0; k < frames; ++k) {
    const double p = k * step;
    const size_t i = static_cast<size_t>(p);
    if (i + 1 >= left.size()) break;
    const float f = static_cast<float>(p - double(i));
    out->s[2 * k] = left[i] + (left[i + 1] - left[i]) * f;
    out->s[2 * k + 1] = right[i] + (right[i + 1] - right[i]) * f;
  }
  return true;
}

int Music(const char* raw, const char* ogg, int volume) {
  Stereo a;
  std::string why;
  if (!ReadRaw(raw, &a, &why)) return Fail(why);
  size_t onset = 0;
  while (onset < a.Frames() && a.Level(onset) == 0.0f) ++onset;
  if (onset == a.Frames()) return Fail("the file is silent: no music was heard");
  // The game stops its music as the window closes; the device may run on for
  // a few silent blocks before it is closed in turn. That tail is left out,
  // but a long one means the music stopped while the title still ran.
  size_t end = a.Frames();
  while (end > onset && a.Level(end - 1) == 0.0f) --end;
  const size_t heard = end - onset;
  std::printf(
      "[audio title] %zu frames (%.2f s) written; the music starts at %.2f s and sounds "
      "for %.2f s, then %.3f s of silence\n",
      a.Frames(), a.Frames() / double(kRate), onset / double(kRate), heard / double(kRate),
      (a.Frames() - end) / double(kRate));
  if (heard < size_t{2} * kRate) return Fail("less than 2 s of music");
  if (a.Frames() - end > kRate) return Fail("the music stopped a second or more before the end");
  // Not silent at any time from the start of the music: every 0.1 s window
  // has sound in it.
  size_t silentWindows = 0, windows = 0;
  for (size_t w = onset; w + kRate / 10 <= end; w += kRate / 10, ++windows)
    if (Rms(a, w, w + kRate / 10) < 1e-4) ++silentWindows;
  size_t nonZero = 0;
  for (size_t i = onset; i < end; ++i) nonZero += a.Level(i) != 0.0f;
  std::printf("[audio title] %zu of %zu windows of 0.1 s silent; %.1f%% of the samples non-zero\n",
              silentWindows, windows, 100.0 * nonZero / heard);
  if (silentWindows > 0) return Fail("the music falls silent while the title runs");

  Stereo ref;
  if (!DecodeAt44100(ogg, heard + 16, &ref, &why)) return Fail(why);
  size_t refOnset = 0;
  while (refOnset < ref.Frames() && ref.Level(refOnset) == 0.0f) ++refOnset;
  // The first blocks are left out: the music may start in the same instant
  // as its volume is set.
  const size_t skip = 4096;
  const size_t n = std::min(heard, ref.Frames() - refOnset);
  if (n <= skip + kRate) return Fail("too little music to compare");
  const double gain = std::pow(10.0, LawDb(volume) / 20.0);
  double got = 0, want = 0, diff = 0;
  for (size_t i = skip; i < n; ++i) {
    for (int c = 0; c < 2; ++c) {
      const double g = a.s[2 * (onset + i) + c];
      const double r = ref.s[2 * (refOnset + i) + c] * gain;
      got += g * g;
      want += r * r;
      diff += (g - r) * (g - r);
    }
  }
  const double db = 10.0 * std::log10(got / want);
  const double residual = 10.0 * std::log10(std::max(diff, 1e-30) / want);
  // The very start, for the record: at the music volume from the first
  // sample on, or louder for a moment?
  double firstGot = 0, firstWant = 0;
  for (size_t i = 0; i < std::min(skip, n); ++i)
    for (int c = 0; c < 2; ++c) {
      const double g = a.s[2 * (onset + i) + c];
      const double r = ref.s[2 * (refOnset + i) + c] * gain;
      firstGot += g * g;
      firstWant += r * r;
    }
  std::printf(
      "[audio title] RMS %.5f heard, %.5f expected at volume %d (%+.2f dB): %+.3f dB "
      "off; the heard samples differ from the piece by %.1f dB below it; the first %zu "
      "frames are %+.2f dB from their expected level\n",
      std::sqrt(got / (2.0 * (n - skip))), std::sqrt(want / (2.0 * (n - skip))), volume,
      LawDb(volume), db, -residual, skip, 10.0 * std::log10(firstGot / firstWant));
  if (std::fabs(db) > 1.0) return Fail("the music is not at its volume's level");
  if (residual > -20.0) return Fail("the sound heard is not the title music");
  std::printf("[audio title] passed\n");
  return 0;
}

// ---- a session of the real game ----

int Peaks(const char* raw) {
  Stereo a;
  std::string why;
  if (!ReadRaw(raw, &a, &why)) return Fail(why);
  float peak = 0.0f;
  size_t full = 0, runs = 0, bursts = 0, last = 0;
  for (size_t frame = 0; frame < a.Frames(); ++frame) {
    peak = std::max(peak, a.Level(frame));
    const size_t here =
        (std::fabs(a.s[2 * frame]) >= 1.0f) + (std::fabs(a.s[2 * frame + 1]) >= 1.0f);
    if (here == 0) continue;
    if (full == 0 || frame - last > 1) ++runs;
    if (full == 0 || frame - last > kRate / 10) ++bursts;
    last = frame;
    full += here;
  }
  size_t heard = 0;
  for (size_t i = 0; i < a.Frames(); ++i) heard += a.Level(i) != 0.0f;
  std::printf(
      "[audio session] %zu frames (%.2f s) written, %.2f s of them not silent; highest sample "
      "%.6f (%+.2f dBFS); %zu samples at full scale, in %zu runs of frames, %zu bursts\n",
      a.Frames(), a.Frames() / double(kRate), heard / double(kRate), peak,
      peak > 0 ? Db(peak) : -999.0, full, runs, bursts);
  if (heard < size_t{15} * kRate) return Fail("less than 15 s of sound");
  if (full > 0) return Fail("the sound reached full scale");
  std::printf("[audio session] passed\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "effect") == 0) return Effect(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "music") == 0)
    return Music(argv[2], argv[3], std::atoi(argv[4]));
  if (argc == 3 && std::strcmp(argv[1], "peaks") == 0) return Peaks(argv[2]);
  std::fprintf(stderr, "usage: %s effect <ogg> | music <raw> <ogg> <volume> | peaks <raw>\n",
               argv[0]);
  return 2;
}
