#include "shell/sound.h"

#include <algorithm>
#include <iterator>

#include "platform/platform.h"
#include "shell/report.h"

BgmEntry BgmTable[kBgmCount] = {};
BgmCacheSlot BgmCache[kBgmCacheSlots] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
int CurrentBgmSlot = -1;
double BgmVolume = 0.8;
double BgmFadeVolume = 255.0;
double BgmFadeStep = 0.0;

constexpr SeFile kSeFiles[kSeSlotCount] = {
    {"./se/VEXO_jump.ogg", 1},    {"./se/cursor.ogg", 1},        {"./se/VEXO_spdUp.ogg", 2},
    {"./se/VEXO_spdDown.ogg", 2}, {"./se/VEXO_die1.ogg", 2},     {"./se/VEXO_die2.ogg", 2},
    {"./se/VEXO_die3.ogg", 2},    {"./se/VEXO_dots.ogg", 2},     {"./se/fruits468.ogg", 2},
    {"./se/VEXO_pounce.ogg", 2},  {"./se/VEXO_eatGhost.ogg", 2}, {"./se/time.ogg", 2},
    {"./se/run50.ogg", 2},        {"./se/powerup.ogg", 2},       {"./se/VEXO_door.ogg", 2},
    {"./se/VEXO_goal.ogg", 2},    {"./se/VEXO_1UP.ogg", 2},      {"./se/VEXO_score.ogg", 2},
};
// A table shorter than the enum of effects would compile, its last slots
// without a file: an effect added to the enum alone would load nothing.
static_assert(std::all_of(std::begin(kSeFiles), std::end(kSeFiles),
                          [](const SeFile& f) { return f.path != nullptr; }),
              "every effect of SeSlot needs its file in kSeFiles");

namespace {

// One value in every effect slot: the arrays follow kSeSlotCount, whatever
// number of effects SeSlot names.
template <typename T>
constexpr std::array<T, kSeSlotCount> EverySlot(T value) {
  std::array<T, kSeSlotCount> slots{};
  slots.fill(value);
  return slots;
}

}  // namespace

std::array<int32_t, kSeSlotCount> SeHandle = EverySlot<int32_t>(-1);
float SeVolume = 1.0f;
std::array<int, kSeSlotCount> SeSlotVolume = EverySlot(255);

namespace {

constexpr int kBgmBuffers = 3;

// What PauseBgm found. A piece played once may already have reached its end
// when the pause opens; the platform would start such a piece again from the
// top, so ResumeBgm leaves it silent: it "plays on from where it stopped",
// which is its end.
enum class BgmPause { None, WasPlaying, HadEnded };
BgmPause g_bgmPause = BgmPause::None;

void SetEntry(int id, const char16_t* path, int32_t loopPosMs, bool loop) {
  BgmEntry& e = BgmTable[id];
  e.id = id;
  int i = 0;
  for (; path[i] != 0 && i < 63; ++i) e.path[i] = path[i];
  e.path[i] = 0;
  e.loopPosMs = loopPosMs;
  e.loop = loop;
}

int32_t CurrentBgmHandle() { return BgmCache[CurrentBgmSlot].handle; }

bool CurrentBgmLoops() { return BgmTable[BgmCache[CurrentBgmSlot].id].loop; }

void ApplySeVolumeToSlots() {
  const int volume = static_cast<int>(SeVolume * 255.0f);
  for (int slot = 0; slot < kSeSlotCount; ++slot) {
    SetSoundVolume(volume, SeHandle[slot]);
    SeSlotVolume[slot] = 255;
  }
}

}  // namespace

void InitSound() {
  for (int slot = 0; slot < kSeSlotCount; ++slot) {
    SeHandle[slot] = LoadSoundFile(kSeFiles[slot].path, kSeFiles[slot].buffers);
    if (SeHandle[slot] == -1) ReportLoadFailure(kSeFiles[slot].path, LoadFailureReason());
  }
  // The volume that the save file gave (or the program-start 1.0) reaches the
  // effects only now that they are loaded.
  SetSeVolume(SeVolumeTenths());
  SetEntry(BgmStart, u"./bgm/start.ogg", 0, false);
  SetEntry(BgmStage, u"./bgm/stage.ogg", 186852, true);
  SetEntry(BgmTitle, u"./bgm/title.ogg", 20000, true);
  for (BgmCacheSlot& s : BgmCache) s = {-1, 0};
  BgmFadeVolume = 255.0;
  CurrentBgmSlot = -1;
  BgmFadeStep = 0.0;
  g_bgmPause = BgmPause::None;
}

int LoadBgm(int id) {
  const bool known = id >= 0 && id < kBgmCount;
  // Only a real piece is looked up: an empty slot (id -1) must not be returned
  // as if it held "piece -1".
  if (known) {
    for (int slot = 0; slot < kBgmCacheSlots; ++slot)
      if (BgmCache[slot].id == id) return slot;
  }
  // Not cached: the oldest slot falls out and everything moves one place down.
  if (BgmCache[kBgmCacheSlots - 1].handle != 0) ReleaseHandle(BgmCache[kBgmCacheSlots - 1].handle);
  for (int slot = kBgmCacheSlots - 1; slot > 0; --slot) BgmCache[slot] = BgmCache[slot - 1];
  if (!known) {
    BgmCache[0] = {-1, -1};
    return -1;
  }
  const BgmEntry& entry = BgmTable[id];
  const int32_t handle = LoadSoundFile(entry.path, kBgmBuffers);
  if (entry.loop) SetSoundLoopPoint(static_cast<int64_t>(entry.loopPosMs), handle);
  BgmCache[0].handle = handle;
  if (handle > 0) {
    BgmCache[0].id = id;
    return 0;
  }
  ReportLoadFailure(entry.path, LoadFailureReason());
  BgmCache[0].id = -1;
  return -1;
}

int PlayBgm(int id) {
  BgmFadeVolume = 255.0;
  BgmFadeStep = 0.0;
  StopBgm();
  const int slot = LoadBgm(id);
  if (slot < 0) return -1;
  const bool loop = BgmTable[BgmCache[slot].id].loop;
  PlaySoundHandle(BgmCache[slot].handle, loop ? PlayLoop : PlayOnce, true);
  CurrentBgmSlot = slot;
  return 1;
}

void StopBgm() {
  if (CurrentBgmSlot >= 0) StopSound(CurrentBgmHandle());
  CurrentBgmSlot = -1;
  BgmFadeStep = 0.0;
  g_bgmPause = BgmPause::None;
}

void StartBgmFade(int frames) {
  // A fade needs at least one frame; 0 would divide 0 by 0 when the level is
  // already 0 and leave a NaN level behind.
  BgmFadeStep = -BgmFadeVolume / std::max(frames, 1);
}

void StepBgmFade() {
  const double v = std::clamp(BgmFadeVolume + BgmFadeStep, 0.0, 255.0);
  BgmFadeVolume = v;
  if (CurrentBgmSlot >= 0) SetSoundVolume(static_cast<int>(v * BgmVolume), CurrentBgmHandle());
  if (v <= 0.0) {
    StopBgm();
  } else if (v >= 255.0) {
    BgmFadeStep = 0.0;
  }
}

void PauseBgm() {
  if (CurrentBgmSlot < 0) return;
  // A second stop before the resume must not mistake our own stop for an end.
  if (g_bgmPause == BgmPause::None)
    g_bgmPause =
        IsSoundPlaying(CurrentBgmHandle()) == 0 ? BgmPause::HadEnded : BgmPause::WasPlaying;
  StopSound(CurrentBgmHandle());
}

void RestoreBgmLevel() {
  BgmFadeVolume = 255.0;
  if (CurrentBgmSlot >= 0) SetSoundVolume(static_cast<int>(BgmVolume * 255.0), CurrentBgmHandle());
}

void ResumeBgm() {
  if (CurrentBgmSlot >= 0 && g_bgmPause != BgmPause::HadEnded)
    PlaySoundHandle(CurrentBgmHandle(), CurrentBgmLoops() ? PlayLoop : PlayOnce, false);
  g_bgmPause = BgmPause::None;
}

void PlaySe(int slot) {
  if (slot < 0 || slot >= kSeSlotCount) return;
  if (SeVolume > 0.0f && SeSlotVolume[slot] > 0) PlaySoundHandle(SeHandle[slot], PlayOnce, true);
}

void SetSeVolume(int tenths) {
  // Single precision on purpose: SeVolumeTenths() then gives back exactly the
  // tenths set here for every value 0..10.
  SeVolume = std::clamp(static_cast<float>(tenths) * 0.1f, 0.0f, 1.0f);
  ApplySeVolumeToSlots();
}

int SeVolumeTenths() {
  // 7 tenths are stored as 0.69999999f; x 10 in single precision rounds back
  // to 7.0f, whereas the product in double precision (0.69999998807...) would
  // truncate to 6 and lose a tenth at every save and settings round trip.
  const float scaled = SeVolume * 10.0f;
  return static_cast<int>(scaled);
}

void ReapplySeVolume() { ApplySeVolumeToSlots(); }

void StopAllSe() {
  for (int32_t handle : SeHandle) StopSound(handle);
}

void ResetSoundState() {
  for (BgmEntry& e : BgmTable) e = BgmEntry{};
  for (BgmCacheSlot& s : BgmCache) s = {-1, 0};
  CurrentBgmSlot = -1;
  BgmVolume = 0.8;
  BgmFadeVolume = 255.0;
  BgmFadeStep = 0.0;
  SeHandle = EverySlot<int32_t>(-1);
  SeVolume = 1.0f;
  SeSlotVolume = EverySlot(255);
  g_bgmPause = BgmPause::None;
}
