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

// A save file as start-up finds it.
struct FoundSave {
  enum class State { Missing, Intact, Damaged, Unreadable };
  std::string path;   // as opened, from the working folder
  std::string shown;  // as named on stderr
  State state = State::Missing;
  int64_t size = 0;  // Damaged: the bytes read (one more than the layout: longer)
  std::string why;   // Unreadable: the reason
  Image image = {};  // Intact: the bytes
  std::filesystem::file_time_type time{};
  bool timeKnown = false;
};

FoundSave FindSave(const std::string& path, const std::string& shown) {
  FoundSave found;
  found.path = path;
  found.shown = shown;
  // One byte more than the layout, to tell a longer file from a whole one.
  uint8_t bytes[SaveData::kSize + 1];
  const int64_t n = ReadFileHead(path.c_str(), bytes, sizeof bytes);
  if (n == -1) return found;  // no save there
  if (n < 0) {
    found.state = FoundSave::State::Unreadable;
    found.why = LoadFailureReason();
    return found;
  }
  // Only a file of exactly the layout's size is taken. One cut short by a full
  // disk or an interrupted copy (even an empty one) would otherwise be read
  // with zeros for the missing bytes, silencing the game.
  found.size = n;
  if (n != SaveData::kSize) {
    found.state = FoundSave::State::Damaged;
    return found;
  }
  found.state = FoundSave::State::Intact;
  std::memcpy(found.image, bytes, sizeof found.image);
  std::error_code error;
  found.time = std::filesystem::last_write_time(path, error);
  found.timeKnown = !error;
  return found;
}

// Whether the save in a read-only portable data folder holds the later play
// than the game's own: it is dated later, and not later than now. A date ahead
// of the clock proves nothing (a copy made on a machine whose clock ran
// ahead, a clock set back since): such a file never counts as the newer, or
// every start would take it over the game's own save, and every record set
// since would be lost.
bool PortableSaveIsNewer(const FoundSave& portable, const FoundSave& own) {
  if (!portable.timeKnown) return false;
  if (!own.timeKnown) return true;
  return portable.time > own.time && portable.time <= std::filesystem::file_time_type::clock::now();
}

// Takes the image into the settings, records and achievements, each held to
// the range the game itself writes.
void TakeImage(const Image& image) {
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

// Says what became of a save that could not be taken, and sets the game's own
// aside (damaged) or holds the run's saves back (unreadable, or damaged and
// not set aside) so that it is never written over. `own`: the file is the one
// the game writes and this run may change it; `instead`: what the game starts
// with ("starting with the default settings", or the other save it reads).
void ReportUntakenSave(const FoundSave& found, bool own, const std::string& instead) {
  static constexpr char kHeld[] = "nothing is saved in this run so that the file stays as it is";
  const char* shown = found.shown.c_str();
  if (found.state == FoundSave::State::Unreadable) {
    g_writesHeld = g_writesHeld || own;
    std::fprintf(stderr, "quenda-vox: cannot read the save file %s: %s; %s%s%s\n", shown,
                 found.why.c_str(), instead.c_str(), own ? ", and " : "", own ? kHeld : "");
    return;
  }
  const std::string size =
      found.size > SaveData::kSize ? "more than 96 bytes" : std::to_string(found.size) + " bytes";
  std::string why;
  const std::string kept = own ? KeepDamagedSave(&why) : "";
  if (!kept.empty()) {
    std::fprintf(stderr, "quenda-vox: the save file %s is damaged (%s, not %d); kept as %s, %s\n",
                 shown, size.c_str(), SaveData::kSize, kept.c_str(), instead.c_str());
  } else if (!own) {
    std::fprintf(stderr,
                 "quenda-vox: the save file %s is damaged (%s, not %d); left as it is, %s\n", shown,
                 size.c_str(), SaveData::kSize, instead.c_str());
  } else {
    g_writesHeld = true;
    std::fprintf(stderr,
                 "quenda-vox: the save file %s is damaged (%s, not %d) and cannot be set aside "
                 "(%s); %s, and %s\n",
                 shown, size.c_str(), SaveData::kSize, why.c_str(), instead.c_str(), kHeld);
  }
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

void HoldSaveWrites() { g_writesHeld = true; }

void WriteSaveData() {
  // A game played back from a replay changes no setting or record.
  if (ReplayHoldsSaves() || g_writesHeld) return;
  // A second copy may have started on a folder put in place of this one's.
  if (!WrittenFolderStillLocked()) {
    g_writesHeld = true;
    return;
  }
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
  // The save the game writes, and, when a portable data folder cannot be
  // written (so the game writes in the user's folder instead), the one in
  // that data folder (the working folder): the records kept there before stay
  // the player's.
  const FoundSave own = FindSave(SaveFilePath(), SaveFilePath());
  FoundSave portable;
  const DataFolderSource source = DataFolderFoundBy();
  if ((source == DataFolderSource::Portable || source == DataFolderSource::BesideProgram) &&
      !WriteFolder().empty())
    portable = FindSave(kSaveFileName, JoinPath(DataFolder(), kSaveFileName));

  // An intact save always wins over one that cannot be taken; of two intact
  // ones the game's own, unless the portable one holds the later play.
  using State = FoundSave::State;
  const FoundSave* taken = nullptr;
  if (own.state == State::Intact && portable.state == State::Intact) {
    taken = PortableSaveIsNewer(portable, own) ? &portable : &own;
    if (taken == &own && portable.timeKnown && own.timeKnown && portable.time > own.time)
      std::fprintf(stderr,
                   "quenda-vox: the save file %s is dated later than now; reading the game's own, "
                   "%s\n",
                   portable.shown.c_str(), own.shown.c_str());
  } else if (own.state == State::Intact) {
    taken = &own;
  } else if (portable.state == State::Intact) {
    taken = &portable;
  }
  const std::string instead = taken != nullptr
                                  ? "reading the save file " + taken->shown + " instead"
                                  : "starting with the default settings";
  // Only the file the game writes may be set aside or held back: the one in a
  // portable data folder that cannot be written is never written over, and
  // nothing at all is changed in a run that writes nothing.
  if (own.state == State::Damaged || own.state == State::Unreadable)
    ReportUntakenSave(own, !ReplayHoldsSaves(), instead);
  if (portable.state == State::Damaged || portable.state == State::Unreadable)
    ReportUntakenSave(portable, false, instead);
  if (taken != nullptr) TakeImage(taken->image);
}
