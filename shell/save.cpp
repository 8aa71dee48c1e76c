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
// The game's own save is intact but was not read (the newer one in a
// read-only portable data folder was): the first write sets it aside first.
bool g_keepUnreadSave = false;

// Names of the saves set aside beside the save file: damaged ones, and the
// game's own that a run did not read before it saved over it.
constexpr const char* kDamagedEnding = ".bad";
constexpr const char* kUnreadEnding = ".old";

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

// The save file as named in messages: with its folder, as a path from the
// folder the game was started in (the working folder is the data folder in
// the portable layout, where SaveFilePath() is the bare name).
std::string ShownSaveFilePath() { return JoinPath(WrittenFilesFolder(), kSaveFileName); }

// The name under which the k-th save of a kind is set aside (k from 0):
// `save` with the kind's ending, then ".1" to ".4".
std::string AsidePath(const std::string& save, const char* ending, int k) {
  return save + ending + (k == 0 ? "" : "." + std::to_string(k));
}

// The first name of the kind that nothing is at, or -1 when all are taken. A
// dangling link counts as taken: moving onto it would replace it.
int FirstFreeAsideName(const char* ending) {
  for (int k = 0; k < kKeptSaves; ++k) {
    std::error_code error;
    if (std::filesystem::symlink_status(AsidePath(SaveFilePath(), ending, k), error).type() ==
        std::filesystem::file_type::not_found)
      return k;
  }
  return -1;
}

// Why no name of the kind is free, for the messages.
std::string AllAsideNamesTaken(const char* ending, const char* kept) {
  const std::string shown = ShownSaveFilePath();
  return AsidePath(shown, ending, 0) + " to " + AsidePath(shown, ending, kKeptSaves - 1) +
         " all hold " + kept + " already";
}

// Moves the save file to the first free name of the kind, whole, as it is
// (its bytes and its date). Returns that name as shown in messages, or an
// empty string (with the reason in *why) when it stays where it is.
std::string SetSaveAside(const char* ending, const char* kept, std::string* why) {
  const int k = FirstFreeAsideName(ending);
  if (k < 0) {
    *why = AllAsideNamesTaken(ending, kept);
    return "";
  }
  if (!os::MoveOnto(SaveFilePath().c_str(), AsidePath(SaveFilePath(), ending, k).c_str())) {
    *why = std::strerror(errno);
    return "";
  }
  return AsidePath(ShownSaveFilePath(), ending, k);
}

constexpr char kWritesHeld[] = "nothing is saved in this run so that the file stays as it is";

// The game's own save, not read in this run, cannot be kept before it would
// be saved over: the run saves nothing, and says why.
void HoldUnkeptSave(const std::string& why) {
  g_writesHeld = true;
  std::fprintf(stderr,
               "quenda-vox: the save file %s was not read and cannot be set aside (%s); %s\n",
               ShownSaveFilePath().c_str(), why.c_str(), kWritesHeld);
}

// Before the first write of a run that read the newer save in a read-only
// portable data folder over the game's own: the game's own save, whose values
// the run did not take, is set aside under the first free name of
// savedata.sav.old .. savedata.sav.old.4, so that the write does not put the
// portable save's values over records that may be the player's best. When it
// cannot be (all five names hold earlier copies, or the move fails), nothing
// is saved in this run. False when the write must not go ahead.
bool KeepUnreadSave() {
  g_keepUnreadSave = false;
  std::error_code error;
  // Gone since start-up: nothing is there to write over.
  if (std::filesystem::symlink_status(SaveFilePath(), error).type() ==
      std::filesystem::file_type::not_found)
    return true;
  std::string why;
  const std::string kept = SetSaveAside(kUnreadEnding, "earlier saves", &why);
  if (kept.empty()) {
    HoldUnkeptSave(why);
    return false;
  }
  std::fprintf(stderr,
               "quenda-vox: the save file %s was not read in this run; kept as %s, and saving in "
               "its place\n",
               ShownSaveFilePath().c_str(), kept.c_str());
  return true;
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
// since would be lost. That holds whatever the game's own is dated, also
// when its date cannot be read. A portable save whose date cannot be read
// is never the later; a game's own save whose date cannot be read is the
// earlier (it is kept all the same when it is passed over, KeepUnreadSave).
bool PortableSaveIsLater(const FoundSave& portable, const FoundSave& own) {
  return portable.timeKnown && (!own.timeKnown || portable.time > own.time);
}
bool PortableSaveIsAheadOfTheClock(const FoundSave& portable) {
  return portable.timeKnown && portable.time > std::filesystem::file_time_type::clock::now();
}
bool PortableSaveIsNewer(const FoundSave& portable, const FoundSave& own) {
  return PortableSaveIsLater(portable, own) && !PortableSaveIsAheadOfTheClock(portable);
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
  const char* shown = found.shown.c_str();
  if (found.state == FoundSave::State::Unreadable) {
    g_writesHeld = g_writesHeld || own;
    std::fprintf(stderr, "quenda-vox: cannot read the save file %s: %s; %s%s%s\n", shown,
                 found.why.c_str(), instead.c_str(), own ? ", and " : "", own ? kWritesHeld : "");
    return;
  }
  const std::string size =
      found.size > SaveData::kSize ? "more than 96 bytes" : std::to_string(found.size) + " bytes";
  std::string why;
  const std::string kept = own ? SetSaveAside(kDamagedEnding, "damaged saves", &why) : "";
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
                 shown, size.c_str(), SaveData::kSize, why.c_str(), instead.c_str(), kWritesHeld);
  }
}

}  // namespace

std::string SaveFilePath() { return WrittenFilePath(kSaveFileName); }
bool SaveWritesHeld() { return g_writesHeld; }

void ResetSaveState() {
  g_writesHeld = false;
  g_writeFailing = false;
  g_keepUnreadSave = false;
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
  if (g_keepUnreadSave && !KeepUnreadSave()) return;
  const std::string path = SaveFilePath();
  const std::string shown = ShownSaveFilePath();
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
    std::fprintf(stderr, "quenda-vox: cannot write the save file %s: %s\n", shown.c_str(),
                 error.c_str());
  if (written && g_writeFailing)
    std::fprintf(stderr, "quenda-vox: the save file %s is written again\n", shown.c_str());
  g_writeFailing = !written;
}

void ReadSaveData() {
  g_writesHeld = false;
  g_keepUnreadSave = false;
  // The save the game writes, and, when a portable data folder cannot be
  // written (so the game writes in the user's folder instead), the one in
  // that data folder (the working folder): the records kept there before stay
  // the player's.
  const FoundSave own = FindSave(SaveFilePath(), ShownSaveFilePath());
  FoundSave portable;
  const DataFolderSource source = DataFolderFoundBy();
  if ((source == DataFolderSource::Portable || source == DataFolderSource::BesideProgram) &&
      !WriteFolder().empty())
    portable = FindSave(kSaveFileName, JoinPath(DataFolder(), kSaveFileName));

  // An intact save always wins over one that cannot be taken; of two intact
  // ones the game's own, unless the portable one holds the later play. The
  // game's own passed over is said (it is kept before it is first written
  // over); the portable one passed over is the steady state of such a folder
  // (the game's own is written at every scene change), said only when its
  // date is ahead of the clock.
  using State = FoundSave::State;
  const bool writes = !ReplayHoldsSaves();
  const FoundSave* taken = nullptr;
  if (own.state == State::Intact && portable.state == State::Intact) {
    taken = PortableSaveIsNewer(portable, own) ? &portable : &own;
    const char* portableShown = portable.shown.c_str();
    const char* ownShown = own.shown.c_str();
    if (taken == &own && PortableSaveIsLater(portable, own))
      std::fprintf(stderr,
                   "quenda-vox: the save file %s is dated later than now; reading the game's own, "
                   "%s\n",
                   portableShown, ownShown);
    if (taken == &portable && own.timeKnown)
      std::fprintf(stderr,
                   "quenda-vox: the save file %s is dated later than the game's own, %s; reading "
                   "it instead\n",
                   portableShown, ownShown);
    if (taken == &portable && !own.timeKnown)
      std::fprintf(stderr,
                   "quenda-vox: the date of the save file %s cannot be read; reading the save file "
                   "%s instead\n",
                   ownShown, portableShown);
    // Nothing is moved at start-up: a run that ends before it saves leaves
    // the files as they were. With no name left to keep the game's own
    // under, it is never written over in this run.
    if (taken == &portable && writes) {
      g_keepUnreadSave = FirstFreeAsideName(kUnreadEnding) >= 0;
      if (!g_keepUnreadSave) HoldUnkeptSave(AllAsideNamesTaken(kUnreadEnding, "earlier saves"));
    }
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
    ReportUntakenSave(own, writes, instead);
  if (portable.state == State::Damaged || portable.state == State::Unreadable)
    ReportUntakenSave(portable, false, instead);
  if (taken != nullptr) TakeImage(taken->image);
}
