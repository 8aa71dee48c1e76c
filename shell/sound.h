// Music and sound effects: the music table, the five-slot music cache, the
// current piece with its fade, and the effect slots (one for each SeSlot)
// with their volume.
// Everything here runs on the game's thread; the platform mixes on its own.
#pragma once

#include <array>
#include <cstdint>

enum BgmId : int { BgmNone = 0, BgmStart = 1, BgmStage = 2, BgmTitle = 3 };

struct BgmEntry {
  int32_t id;
  char16_t path[64];  // zero-terminated, relative to the working folder
  int32_t loopPosMs;  // where a looping piece plays on when it reaches its end
  bool loop;
};
constexpr int kBgmCount = 4;
extern BgmEntry BgmTable[kBgmCount];

struct BgmCacheSlot {
  int32_t id;      // -1 = empty
  int32_t handle;  // sound handle; 0 = none, -1 = a load that failed
};
constexpr int kBgmCacheSlots = 5;
extern BgmCacheSlot BgmCache[kBgmCacheSlots];  // the most recently loaded piece in slot 0

extern int CurrentBgmSlot;    // cache slot of the current piece, -1 = none
extern double BgmVolume;      // music volume setting, 0.0..1.0
extern double BgmFadeVolume;  // fade level, 0.0..255.0
extern double BgmFadeStep;    // added to BgmFadeVolume every frame; negative while fading out

enum SeSlot : int {
  SeJump = 0,
  SeCursor,
  SeSpeedUp,
  SeSpeedDown,
  SeMiss1,
  SeMiss2,
  SeMiss3,
  SeDots,
  SeFruits,
  SePounce,
  SeEatGhost,
  SeTime,
  SeRun,
  SePowerUp,
  SeDoor,
  SeGoal,
  SeOneUp,
  SeScore,
  // The number of effects, and so of slots, of entries of kSeFiles and of
  // SeHandle and SeSlotVolume, which are sized and filled from it. A new
  // effect goes above this line; the file table then fails to compile until
  // it names the new effect's file.
  kSeSlotCount,
};

struct SeFile {
  const char* path;
  int buffers;  // plays of the effect that can sound at once
};
extern const SeFile kSeFiles[kSeSlotCount];  // in SeSlot order

extern std::array<int32_t, kSeSlotCount> SeHandle;  // -1 = not loaded
extern float SeVolume;                              // effect volume setting, 0.0..1.0 in tenths
extern std::array<int, kSeSlotCount> SeSlotVolume;  // 255 each; 0 mutes a slot for PlaySe

// Start-up: loads every effect of kSeFiles, applies SeVolume to them, fills
// the music table and empties the music cache. The platform must be
// initialised.
void InitSound();

// The cache slot holding piece id, loading it into slot 0 when it is not
// cached yet; -1 when id is no piece or its file does not load.
int LoadBgm(int id);
// Starts piece id from its beginning at full fade level (looped or once, per
// its table entry) and makes it current: 1, or -1 when it cannot be loaded.
int PlayBgm(int id);
// Stops the current piece, if any; no piece is current afterwards.
void StopBgm();
// Starts a fade-out of the current level to 0 over `frames` frames.
void StartBgmFade(int frames);
// Once per frame after the task updates: moves the fade on and applies
// trunc(BgmFadeVolume x BgmVolume) to the current piece; stops it at level 0.
void StepBgmFade();

// Pause: stops the current piece where it is; it stays current.
void PauseBgm();
// Pause menu closing for "RETURN TO GAME": full fade level, and the current
// piece at trunc(BgmVolume x 255).
void RestoreBgmLevel();
// End of the pause: the current piece plays on from where PauseBgm stopped it.
void ResumeBgm();

// Plays the effect once from its start, unless SeVolume or the slot volume is 0.
void PlaySe(int slot);
// SeVolume := tenths x 0.1 (single precision, clamped to 0..1), applied to
// every slot; every SeSlotVolume back to 255.
void SetSeVolume(int tenths);
// The effect volume in tenths, trunc(SeVolume x 10) in single precision. Every
// place that needs the tenths (option settings, save file) must use this.
int SeVolumeTenths();
// Scene change: trunc(SeVolume x 255) to every slot again, SeSlotVolume 255.
void ReapplySeVolume();
// Stops every effect slot.
void StopAllSe();

// Every global here back to its program-start value. Touches no sound of the
// platform (tests call it before PlatformInit or after PlatformEnd).
void ResetSoundState();
