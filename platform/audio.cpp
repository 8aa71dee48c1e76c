// The sound operations and the mixer.
//
// Threads: the sound operations run on the game's thread; MixAudio runs on the
// audio device's thread (or on the game's thread with the headless backend).
// Two locks, always taken in this order:
//   g_mixMutex   held by MixAudio for a whole block, and by the releases, so a
//                sound is never freed while it is being mixed. Decoders are only
//                touched under it.
//   g_stateMutex the play state (registry, positions, volumes, loop points);
//                held only briefly, by every operation and by MixAudio when it
//                takes its snapshot and when it writes the positions back.
// MixAudio decodes and mixes between the two short holds of g_stateMutex, so
// streaming never keeps the game's thread waiting; it allocates nothing itself
// and reads no file (streamed sounds keep their compressed bytes in memory).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_limiter.h"
#include "platform/audio_ogg.h"
#include "platform/internal.h"
#include "platform/probe.h"

namespace plat {

namespace {

constexpr int kMaxBuffers = 3;
constexpr int kStreamSeconds = 10;  // longer files are streamed

struct Sound;

// One playback buffer.
struct Voice {
  const Sound* sound = nullptr;
  // Play state (g_stateMutex).
  bool playing = false;
  bool looping = false;
  int64_t pos = 0;          // source frame being played
  double frac = 0.0;        // between pos and the frame after it
  uint64_t startOrder = 0;  // 0 = never started
  uint64_t command = 0;     // bumped by every play, so the mixer's write-back yields to it

  // Mixer side, valid during one MixAudio block (g_mixMutex).
  Voice* nextActive = nullptr;
  uint64_t mixCommand = 0;
  int64_t mixPos = 0;
  double mixFrac = 0.0;
  bool mixLooping = false;
  bool mixEnded = false;
  float mixGain = 0.0f;
  int64_t mixLoopPoint = 0;
  std::unique_ptr<audio::OggStream> stream;  // streamed sounds only
};

struct Sound {
  int32_t handle = 0;
  int rate = kMixRate;
  int channels = 1;
  int64_t frames = 0;
  bool streamed = false;
  std::vector<float> pcm;    // decoded sounds: interleaved samples
  std::vector<uint8_t> ogg;  // streamed sounds: the compressed file
  // Play state (g_stateMutex).
  int volume = 255;
  double gain = 1.0;
  int64_t loopPoint = 0;  // source frames
  std::vector<Voice> voices;
};

std::mutex g_mixMutex;
std::mutex g_stateMutex;
// The end of the mix (g_mixMutex): where effects meet over the music the
// voices add up past full scale, and the limiter brings those peaks down to
// -1 dBFS; anything quieter passes as it is.
OutputLimiter g_limiter(kMixRate);
// SetSoundOutputPaused: read by MixAudio on the mixer's thread.
std::atomic<bool> g_outputPaused{false};
std::map<int32_t, std::unique_ptr<Sound>> g_sounds;
uint64_t g_startCounter = 0;
// The record of sound operations, kept only while a test asks for it: the
// game sets a volume every frame, so a record that is always kept grows
// without end.
bool g_logOn = false;
std::vector<std::string> g_log;

Sound* Find(int32_t handle) {
  auto it = g_sounds.find(handle);
  return it == g_sounds.end() ? nullptr : it->second.get();
}

// Callers test g_logOn first, so the shipped game builds no text at all.
void Log(std::string line) { g_log.push_back(std::move(line)); }

double GainOf(int v) {
  v = std::clamp(v, 0, 255);
  if (v == 0) return 0.0;
  const double db = 50.0 * std::log10(v / 255.0);
  if (db < -100.0) return 0.0;
  return std::pow(10.0, db / 20.0);
}

// Samples of one source frame as left and right; frame -1 (past the end of a
// play-once) is silence. False when a streamed sound cannot decode the frame:
// a damaged file ends there.
bool LoadFrame(const Voice& v, int64_t i, float* left, float* right) {
  *left = *right = 0.0f;
  if (i < 0) return true;
  const Sound& s = *v.sound;
  const float* f = s.streamed ? v.stream->Frame(i) : s.pcm.data() + i * s.channels;
  if (f == nullptr) return false;
  *left = f[0];
  *right = s.channels == 2 ? f[1] : f[0];
  return true;
}

// Adds the voice's next `frames` output frames to out, resampling linearly
// from the source rate. Sets mixEnded when a play-once voice reaches its end.
void MixVoice(Voice& v, float* out, int frames) {
  const Sound& s = *v.sound;
  const int64_t len = s.frames;
  if (len <= 0 || v.mixPos >= len) {
    v.mixEnded = true;
    return;
  }
  const int64_t loopTo = v.mixLoopPoint < len ? v.mixLoopPoint : 0;
  const bool looping = v.mixLooping;
  auto after = [&](int64_t p) -> int64_t { return p + 1 < len ? p + 1 : (looping ? loopTo : -1); };
  const double step = static_cast<double>(s.rate) / kMixRate;
  const float gain = v.mixGain;
  int64_t pos = v.mixPos;
  double frac = v.mixFrac;
  float l0, r0, l1, r1;
  if (!LoadFrame(v, pos, &l0, &r0) || !LoadFrame(v, after(pos), &l1, &r1)) {
    v.mixEnded = true;
    return;
  }
  for (int k = 0; k < frames; ++k) {
    const float f = static_cast<float>(frac);
    out[2 * k] += (l0 + (l1 - l0) * f) * gain;
    out[2 * k + 1] += (r0 + (r1 - r0) * f) * gain;
    frac += step;
    if (frac < 1.0) continue;
    const int64_t advance = static_cast<int64_t>(frac);
    frac -= static_cast<double>(advance);
    for (int64_t a = 0; a < advance && pos >= 0; ++a) pos = after(pos);
    if (pos < 0) {
      v.mixEnded = true;
      return;
    }
    bool ok = true;
    if (advance == 1) {
      l0 = l1;
      r0 = r1;
    } else {
      ok = LoadFrame(v, pos, &l0, &r0);
    }
    if (!ok || !LoadFrame(v, after(pos), &l1, &r1)) {
      v.mixEnded = true;
      return;
    }
  }
  v.mixPos = pos;
  v.mixFrac = frac;
}

// Starts a buffer: from the beginning, or from where it is.
void Start(Voice& v, bool fromStart, bool loop) {
  if (fromStart) {
    v.pos = 0;
    v.frac = 0.0;
  }
  v.playing = true;
  v.looping = loop;
  v.startOrder = ++g_startCounter;
  ++v.command;
}

int32_t Load(const std::string& path, int buffers) {
  buffers = std::clamp(buffers, 1, kMaxBuffers);
  auto sound = std::make_unique<Sound>();
  std::vector<uint8_t> bytes;
  audio::OggFormat format;
  std::string why;
  bool ok = audio::ReadWholeFile(path, &bytes, &why) && audio::ProbeOgg(bytes, &format, &why);
  if (ok) {
    sound->rate = format.rate;
    sound->channels = format.channels;
    sound->streamed = format.frames > static_cast<int64_t>(kStreamSeconds) * format.rate;
    sound->voices.resize(static_cast<size_t>(buffers));
    if (sound->streamed) {
      sound->frames = format.frames;
      sound->ogg = std::move(bytes);
      for (Voice& v : sound->voices) {
        v.stream = audio::OggStream::Open(sound->ogg.data(), sound->ogg.size());
        ok = ok && v.stream != nullptr;
      }
    } else {
      ok = audio::DecodeOgg(bytes, &sound->pcm);
      sound->frames = static_cast<int64_t>(sound->pcm.size()) / sound->channels;
    }
    if (!ok) why = "the audio does not decode";
  }
  if (!ok) SetLoadFailure(why);
  const int32_t handle = ok ? NewHandle(HandleKind::Sound) : -1;
  std::lock_guard lock(g_stateMutex);
  if (g_logOn) Log("load " + std::to_string(handle) + " " + path + " " + std::to_string(buffers));
  if (!ok) return -1;
  sound->handle = handle;
  for (Voice& v : sound->voices) v.sound = sound.get();
  g_sounds[handle] = std::move(sound);
  return handle;
}

}  // namespace

void MixAudio(float* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  if (g_outputPaused.load(std::memory_order_relaxed)) return;
  std::lock_guard mixLock(g_mixMutex);
  Voice* active = nullptr;
  {
    std::lock_guard lock(g_stateMutex);
    for (auto& [handle, sound] : g_sounds) {
      for (Voice& v : sound->voices) {
        if (!v.playing) continue;
        v.mixCommand = v.command;
        v.mixPos = v.pos;
        v.mixFrac = v.frac;
        v.mixLooping = v.looping;
        v.mixEnded = false;
        v.mixGain = static_cast<float>(sound->gain);
        v.mixLoopPoint = sound->loopPoint;
        v.nextActive = active;
        active = &v;
      }
    }
  }
  for (Voice* v = active; v != nullptr; v = v->nextActive) MixVoice(*v, out, frames);
  {
    std::lock_guard lock(g_stateMutex);
    for (Voice* v = active; v != nullptr; v = v->nextActive) {
      if (v->command != v->mixCommand) continue;  // played again meanwhile: that wins
      if (v->mixEnded) {
        v->playing = false;
        v->pos = 0;
        v->frac = 0.0;
      } else {
        v->pos = v->mixPos;
        v->frac = v->mixFrac;
      }
    }
  }
  g_limiter.Process(out, frames);
}

int ReleaseSound(int32_t handle) {
  std::unique_ptr<Sound> gone;
  {
    std::lock_guard mixLock(g_mixMutex);
    std::lock_guard lock(g_stateMutex);
    if (g_logOn) Log("release " + std::to_string(handle));
    auto it = g_sounds.find(handle);
    if (it == g_sounds.end()) return -1;
    gone = std::move(it->second);
    g_sounds.erase(it);
  }
  RetireHandle(handle);
  return 0;
}

void ReleaseAllSounds() {
  std::map<int32_t, std::unique_ptr<Sound>> gone;
  {
    std::lock_guard mixLock(g_mixMutex);
    std::lock_guard lock(g_stateMutex);
    if (g_logOn) Log("release all");
    gone.swap(g_sounds);
    g_limiter.Reset();
  }
  for (auto& entry : gone) RetireHandle(entry.first);
  g_outputPaused = false;
}

}  // namespace plat

using plat::g_stateMutex;

int32_t LoadSoundFile(const char* utf8Path, int buffers) {
  return plat::Load(utf8Path != nullptr ? utf8Path : "", buffers);
}

int32_t LoadSoundFile(const char16_t* path, int buffers) {
  size_t units = 0;
  if (path != nullptr)
    while (path[units] != 0) ++units;
  std::string utf8(units * 3 + 1, '\0');
  if (path != nullptr) WideToUtf8(path, utf8.data(), utf8.size());
  utf8.resize(std::strlen(utf8.c_str()));
  return plat::Load(utf8, buffers);
}

int PlaySoundHandle(int32_t handle, int playType, bool fromStart) {
  std::lock_guard lock(g_stateMutex);
  const bool loop = playType == PlayLoop;
  if (plat::g_logOn)
    plat::Log("play " + std::to_string(handle) + (loop ? " loop" : " once") +
              (fromStart ? " start" : " resume"));
  plat::Sound* s = plat::Find(handle);
  if (s == nullptr || (playType != PlayOnce && playType != PlayLoop)) return -1;
  auto& voices = s->voices;
  if (fromStart) {
    auto chosen =
        std::find_if(voices.begin(), voices.end(), [](const plat::Voice& v) { return !v.playing; });
    if (chosen == voices.end())
      chosen = std::min_element(voices.begin(), voices.end(), [](const auto& a, const auto& b) {
        return a.startOrder < b.startOrder;
      });
    plat::Start(*chosen, true, loop);
  } else {
    auto last = std::max_element(voices.begin(), voices.end(), [](const auto& a, const auto& b) {
      return a.startOrder < b.startOrder;
    });
    plat::Start(*last, false, loop);
  }
  return 0;
}

int StopSound(int32_t handle) {
  std::lock_guard lock(g_stateMutex);
  if (plat::g_logOn) plat::Log("stop " + std::to_string(handle));
  plat::Sound* s = plat::Find(handle);
  if (s == nullptr) return -1;
  for (plat::Voice& v : s->voices) v.playing = false;
  return 0;
}

int SetSoundVolume(int v, int32_t handle) {
  std::lock_guard lock(g_stateMutex);
  if (plat::g_logOn) plat::Log("volume " + std::to_string(handle) + " " + std::to_string(v));
  plat::Sound* s = plat::Find(handle);
  if (s == nullptr) return -1;
  s->volume = std::clamp(v, 0, 255);
  s->gain = plat::GainOf(s->volume);
  return 0;
}

int SetSoundLoopPoint(int64_t milliseconds, int32_t handle) {
  std::lock_guard lock(g_stateMutex);
  if (plat::g_logOn)
    plat::Log("looppoint " + std::to_string(handle) + " " + std::to_string(milliseconds));
  plat::Sound* s = plat::Find(handle);
  if (s == nullptr) return -1;
  const int64_t ms = std::max<int64_t>(milliseconds, 0);
  // Past the end anyway when the product would overflow.
  s->loopPoint = ms > INT64_MAX / s->rate ? INT64_MAX : ms * s->rate / 1000;
  return 0;
}

void SetSoundOutputPaused(bool paused) { plat::g_outputPaused = paused; }

int IsSoundPlaying(int32_t handle) {
  std::lock_guard lock(g_stateMutex);
  plat::Sound* s = plat::Find(handle);
  if (s == nullptr) return -1;
  for (const plat::Voice& v : s->voices)
    if (v.playing) return 1;
  return 0;
}

namespace inspect {

SoundInfo GetSoundInfo(int32_t handle) {
  std::lock_guard lock(g_stateMutex);
  SoundInfo info;
  const plat::Sound* s = plat::Find(handle);
  if (s == nullptr) return info;
  info.valid = true;
  info.volume = s->volume;
  info.gain = s->gain;
  info.lengthFrames = s->frames;
  info.sampleRate = s->rate;
  info.loopPointFrames = s->loopPoint;
  info.streamed = s->streamed;
  for (const plat::Voice& v : s->voices) info.voices.push_back({v.playing, v.looping, v.pos});
  return info;
}

double VolumeToGain(int v) { return plat::GainOf(v); }

void RecordSoundLog(bool on) {
  std::lock_guard lock(g_stateMutex);
  plat::g_logOn = on;
  if (!on) plat::g_log.clear();
}

const std::vector<std::string>& SoundLog() { return plat::g_log; }

void ClearSoundLog() {
  std::lock_guard lock(g_stateMutex);
  plat::g_log.clear();
}

}  // namespace inspect
