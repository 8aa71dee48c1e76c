// The save file: settings, achievements and the two hi-scores in 96 bytes of
// little-endian int32 fields, "savedata.sav" in the folder of written files
// (the data folder in the portable layout).
#pragma once

#include <string>

#include "shell/shell_state.h"

constexpr const char* kSaveFileName = "savedata.sav";
// The save file's path: the one place that says where it lives (its name in
// the folder of written files, see shell/game_files.h). The files beside it
// are named after it: the temporary file of a write (".tmp-" and a unique
// ending, shell/file_write.h), the damaged saves set aside (".bad", then
// ".bad.1" to ".bad.4") and the game's own saves kept because a run did not
// read them before it saved over them (".old", then ".old.1" to ".old.4").
std::string SaveFilePath();
// The name of the first damaged save as it is in the folder of the save file.
constexpr const char* kSaveDamagedFileName = "savedata.sav.bad";
// How many saves of each kind are kept side by side.
constexpr int kKeptSaves = 5;

// Byte offsets of the SaveData fields.
namespace SaveData {
constexpr int kSize = 96;
constexpr int bgmVolumePercent = 0;
constexpr int seVolumeTenths = 4;
constexpr int windowScale = 8;
constexpr int achievements = 12;  // 8 x int32
constexpr int upJumps = 44;
constexpr int randomHiScore = 48;
constexpr int randomModeUnlocked = 52;
constexpr int formatNumber = 56;
constexpr int reserved = 60;  // 16 zero bytes
constexpr int normalHiScore = 76;
constexpr int normalVersion = 80;  // 8 bytes
constexpr int randomVersion = 88;  // 8 bytes
constexpr int kFormatNumber = 2;
}  // namespace SaveData

// Reads the save file into the settings, records and achievements, each held
// to its range (volumes 0..1, achievements locked, new or seen, hi-scores not
// below 0). A missing file changes nothing. Every other file that cannot be
// taken also changes nothing, is named in one line on stderr, and is never
// lost:
//   - one that is there but cannot be read (no permission, an I/O error, not
//     a regular file) stays as it is, and no save is written in this run;
//   - one that is not exactly 96 bytes long is renamed to the first free name
//     of savedata.sav.bad, savedata.sav.bad.1 .. savedata.sav.bad.4; when all
//     five are taken (or the rename fails) it stays as it is, and no save is
//     written in this run.
// When a portable data folder cannot be written (the game writes in the
// user's folder instead, shell/game_files.h), the save in the data folder is
// a second one, which the game never changes. Of the two, an intact one always
// wins over one that cannot be taken; of two intact ones the game's own is
// read, unless the portable one is dated later, and not later than now (a
// date ahead of the clock never counts as the newer; the game's own on a date
// that cannot be read counts as the older). When the portable one is read over
// the game's own, that is said in one line, and the game's own is kept before
// the run first saves over it (see WriteSaveData). A portable save passed over
// is said only when it is dated ahead of the clock: an older one is the
// steady state of such a folder. Every save file in a message is named with
// its folder, as a path from the folder the game was started in.
void ReadSaveData();
// Writes the save file (not while a replay plays back). It is written whole
// (WriteWholeFile), so the old file survives any failure. A failure is said
// on stderr once, however often it happens again, and the first write that
// works after it is said too. Does nothing in a run whose save file had to be
// left as it was (see ReadSaveData), or once the folder of the written files
// is no longer the one the game locked (WrittenFolderStillLocked). The first
// write of a run that read the portable save over the game's own first moves
// the game's own, bytes and date as they are, to the first free name of
// savedata.sav.old, savedata.sav.old.1 .. savedata.sav.old.4, and says so in
// one line; with all five taken (already found at start-up) or a move that
// fails, nothing is saved in this run, said in one line. A run that saves
// nothing moves nothing.
void WriteSaveData();
// Nothing more is written over the save in this run: another copy of the
// game may be writing it (shell/game_files.h, WriteLock::Unsure). After
// ReadSaveData, which starts from writes allowed.
void HoldSaveWrites();
// Whether this run leaves the save file alone (set by ReadSaveData, by
// HoldSaveWrites, by the first write when the save it would replace cannot be
// kept, and once the folder of the written files was found moved or replaced
// under the game's lock).
bool SaveWritesHeld();
// Back to the program start: writes allowed.
void ResetSaveState();

// The version text of a record as shown on screen: up to its first zero byte,
// and never more than the 16 bytes of the field (a save file may fill all 16
// without a terminator). Screens must show versions through this only.
std::string VersionTextOf(const HiScoreRecord& record);
