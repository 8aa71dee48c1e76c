#include "shell/save.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/os.h"
#include "platform/platform.h"
#include "shell/file_write.h"
#include "shell/game_files.h"
#include "shell/replay.h"
#include "shell/sound.h"

namespace {

using Image = uint8_t[SaveData::kSize];

// The save file that is there could not be taken and must not be replaced.
bool g_writesHeld = false;
// The last write failed (and said so): the next failure says nothing more.
bool g_writeFailing = false;

void PutInt(Image& image, int offset, int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetInt(const Image& image, int offset) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(image[offset + i]) << (8 * i);
  return static_cast<int32_t>(u);
}

void FillImage(Image& image) {
  std::memset(image, 0, sizeof image);
  // Rounded, not truncated: 0.29 x 100 is 28.999999999999996, and a
  // truncated 29 percent would come back from every save one percent lower.
  PutInt(image, SaveData::bgmVolumePercent, static_cast<int32_t>(std::lround(BgmVolume * 100.0)));
  PutInt(image, SaveData::seVolumeTenths, SeVolumeTenths());
  PutInt(image, SaveData::windowScale, FullScreen ? 0 : WindowScale);
  for (int i = 0; i < 8; ++i) PutInt(image, SaveData::achievements + 4 * i, Achievements[i]);
  PutInt(image, SaveData::upJumps, UpJumps ? 1 : 0);
  PutInt(image, SaveData::randomHiScore, HiScores[1].score);
  PutInt(image, SaveData::randomModeUnlocked, RandomModeUnlocked ? 1 : 0);
  PutInt(image, SaveData::formatNumber, SaveData::kFormatNumber);
  PutInt(image, SaveData::normalHiScore, HiScores[0].score);
  std::memcpy(image + SaveData::normalVersion, HiScores[0].version, 8);
  std::memcpy(image + SaveData::randomVersion, HiScores[1].version, 8);
}

// The name under which the k-th damaged save is kept (k from 0).
std::string DamagedSavePath(int k) {
  return SaveFilePath() + ".bad" + (k == 0 ? "" : "." + std::to_string(k));
}

// Sets the damaged save aside under the first free name. Returns that name,
// or an empty string (with the reason in *why) when it stays where it is.
std::string KeepDamagedSave(std::string* why) {
  for (int k = 0; k < kKeptDamagedSaves; ++k) {
    const std::string name = DamagedSavePath(k);
    std::error_code error;
    // A dangling link counts as taken: renaming over it would replace it.
    if (std::filesystem::symlink_status(name, error).type() !=
        std::filesystem::file_type::not_found)
      continue;
    if (os::MoveOnto(SaveFilePath().c_str(), name.c_str())) return name;
    *why = std::strerror(errno);
    return "";
  }
  *why = DamagedSavePath(0) + " to " + DamagedSavePath(kKeptDamagedSaves - 1) +
         " all hold damaged saves already";
  return "";
}

// The save file that start-up reads: the one the game writes, or, when a
// portable data folder cannot be written (so the game writes in the user's
// folder instead), the one in the data folder if it is the newer of the two:
// the records kept there before stay the player's.
std::string SaveFileToRead() {
  const std::string written = SaveFilePath();
  const DataFolderSource source = DataFolderFoundBy();
  const bool portable =
      source == DataFolderSource::Portable || source == DataFolderSource::BesideProgram;
  if (!portable || WriteFolder().empty()) return written;
  // The data folder is the working folder.
  namespace fs = std::filesystem;
  std::error_code inDataError, writtenError;
  const fs::file_time_type inData = fs::last_write_time(kSaveFileName, inDataError);
  const fs::file_time_type other = fs::last_write_time(written, writtenError);
  if (inDataError) return written;
  return writtenError || inData > other ? kSaveFileName : written;
}

}  // namespace

std::string SaveFilePath() { return WrittenFilePath(kSaveFileName); }
bool SaveWritesHeld() { return g_writesHeld; }

void ResetSaveState() {
  g_writesHeld = false;
  g_writeFailing = false;
}

std::string VersionTextOf(const HiScoreRecord& record) {
  const char* v = record.version;
  return std::string(v, std::find(v, v + sizeof record.version, '\0'));
}

void WriteSaveData() {
  // A game played back from a replay changes no setting or record.
  if (ReplayHoldsSaves() || g_writesHeld) return;
  const std::string path = SaveFilePath();
  Image image;
  FillImage(image);
  // The file is never rewritten in place: a failed or interrupted write would
  // leave it truncated and lose every setting and record. Any failure leaves
  // the old save as it was and the game goes on. The save is written at every
  // scene change: a failure that lasts (a full disk) is said once, and so is
  // the first write that works again.
  // Outside the portable layout the folder is made when first written to.
  std::string error;
  const bool written = PrepareWriteFolder() ? WriteWholeFile(path, image, sizeof image, &error)
                                            : (error = std::strerror(errno), false);
  if (!written && !g_writeFailing)
    std::fprintf(stderr, "quenda-vox: cannot write the save file %s: %s\n", path.c_str(),
                 error.c_str());
  if (written && g_writeFailing)
    std::fprintf(stderr, "quenda-vox: the save file %s is written again\n", path.c_str());
  g_writeFailing = !written;
}

void ReadSaveData() {
  g_writesHeld = false;
  const std::string path = SaveFileToRead();
  // Only the file the game writes may be set aside or held back: another one
  // (in a portable data folder that cannot be written) is never written over,
  // and nothing at all is changed in a run that writes nothing.
  const bool ownFile = path == SaveFilePath() && !ReplayHoldsSaves();
  // One byte more than the layout, to tell a longer file from a whole one.
  uint8_t bytes[SaveData::kSize + 1];
  const int64_t n = ReadFileHead(path.c_str(), bytes, sizeof bytes);
  if (n == -1) return;  // no save yet
  if (n < 0) {
    // Something is there, and it may be the player's records: writing over it
    // would lose them for good. It stays as it is, and so does the run's save.
    g_writesHeld = ownFile;
    std::fprintf(
        stderr,
        "quenda-vox: cannot read the save file %s: %s; starting with the default "
        "settings%s\n",
        path.c_str(), LoadFailureReason(),
        ownFile ? ", and nothing is saved in this run so that the file stays as it is" : "");
    return;
  }
  // Only a file of exactly the layout's size is taken. One cut short by a full
  // disk or an interrupted copy (even an empty one) would otherwise be read
  // with zeros for the missing bytes, silencing the game; such a file counts
  // as absent and is set aside, so the next save does not overwrite it.
  if (n != SaveData::kSize) {
    const std::string size =
        n > SaveData::kSize ? "more than 96 bytes" : std::to_string(n) + " bytes";
    std::string why;
    const std::string kept = ownFile ? KeepDamagedSave(&why) : "";
    if (!kept.empty()) {
      std::fprintf(stderr,
                   "quenda-vox: the save file %s is damaged (%s, not %d); kept as %s, starting "
                   "with the default settings\n",
                   path.c_str(), size.c_str(), SaveData::kSize, kept.c_str());
    } else if (!ownFile) {
      std::fprintf(stderr,
                   "quenda-vox: the save file %s is damaged (%s, not %d); left as it is, starting "
                   "with the default settings\n",
                   path.c_str(), size.c_str(), SaveData::kSize);
    } else {
      g_writesHeld = true;
      std::fprintf(stderr,
                   "quenda-vox: the save file %s is damaged (%s, not %d) and cannot be set aside "
                   "(%s); starting with the default settings, and nothing is saved in this run so "
                   "that the file stays as it is\n",
                   path.c_str(), size.c_str(), SaveData::kSize, why.c_str());
    }
    return;
  }
  Image image;
  std::memcpy(image, bytes, sizeof image);

  // Values are taken within the ranges the game itself writes.
  BgmVolume = std::clamp(GetInt(image, SaveData::bgmVolumePercent) / 100.0, 0.0, 1.0);
  SetSeVolume(GetInt(image, SaveData::seVolumeTenths));
  HiScores[0].score = std::max(GetInt(image, SaveData::normalHiScore), 0);
  // All 16 bytes, which may hold no zero byte: VersionTextOf bounds the text.
  std::memcpy(HiScores[0].version, image + SaveData::normalVersion, 16);
  const int32_t scale = GetInt(image, SaveData::windowScale);
  if (scale == 0) {
    FullScreen = true;
    WindowScale = 2;
  } else {
    FullScreen = false;
    // The game writes only 1 to 3 (or 0); any other scale would ask the screen
    // mode for an absurd or negative window, so it falls back to the default.
    WindowScale = (scale >= 1 && scale <= 3) ? scale : 2;
  }
  UpJumps = GetInt(image, SaveData::upJumps) == 1;
  HiScores[1].score = std::max(GetInt(image, SaveData::randomHiScore), 0);
  // An entry that is none of locked, new and seen would show as an earned
  // medal; it counts as locked.
  for (int i = 0; i < 8; ++i) {
    const int32_t a = GetInt(image, SaveData::achievements + 4 * i);
    Achievements[i] = (a >= AchievementLocked && a <= AchievementSeen) ? a : AchievementLocked;
  }
  RandomModeUnlocked = GetInt(image, SaveData::randomModeUnlocked) == 1;
  // Only the first 8 bytes: the last 8 of the random record keep what they held.
  std::memcpy(HiScores[1].version, image + SaveData::randomVersion, 8);

  // The random-mode record counts only with a plausible version text.
  const char* v = HiScores[1].version;
  if (!(v[0] == ' ' && v[1] == ' ' && v[3] == '.')) {
    HiScores[1].score = 0;
    std::memset(HiScores[1].version, 0, 8);
    std::memcpy(HiScores[1].version, kVersionText, 6);
  }
}
