/*
 * Decides once where the game's data is read from and where its written files go, keeps both in
 * file-level state that the accessors return, and guards the written folder with a system lock.
 * LocateGameFiles must run first, since LockWrittenFiles, WrittenFilePath and WrittenFilesFolder
 * all work from the folders it sets. The lock's token and absolute folder are kept here so that
 * WrittenFolderStillLocked and UnlockWrittenFiles can act on them later. ResetGameFiles puts all
 * of this state back as it was at program start.
 */
#include "shell/game_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/os.h"
#include "platform/platform.h"

namespace {

// In the system's own way of writing a path.
constexpr const char* kPortableDataFolder = kPathSeparator == '/' ? "./Data_b/" : ".\\Data_b\\";
constexpr char kGameFolderName[] = "quenda-vox";

std::string g_dataFolder;
DataFolderSource g_source = DataFolderSource::None;
std::string g_writeFolder;
// -1 while no lock is held; WrittenFolderStillLocked treats that as nothing to check.
int64_t g_lockToken = -1;
// The folder the lock was taken on, as an absolute path.
std::string g_lockedFolder;

}  // namespace

// An empty folder gives the bare name, so a written file lands in the working folder. Otherwise
// "data/" + "map" gives "data/map", and "data" + "map" gives "data", the separator, then "map".
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '/' || last == kPathSeparator ? folder + name : folder + kPathSeparator + name;
}

std::string InstalledDataFolder(const std::string& programFolder) {
  if (!kSharedDataBesideBin || programFolder.empty()) return "";
  const std::filesystem::path bin = std::filesystem::path(programFolder).lexically_normal();
  // "/usr/bin" and "/usr/bin/" name the same folder.
  const std::filesystem::path prefix =
      bin.has_filename() ? bin.parent_path() : bin.parent_path().parent_path();
  // For example, "/usr/bin" and "/usr/bin/" both reduce to the prefix "/usr", which gives
  // "/usr/share/quenda-vox/Data_b".
  return (prefix / "share" / kGameFolderName / "Data_b").string();
}

std::string UserWriteFolder() {
  const std::string base = UserDataFolder();
  return base.empty() ? "" : JoinPath(base, kGameFolderName);
}

void LocateGameFiles(const std::string& dataOption, const std::string& programFolder, bool writes) {
  const std::string installed = InstalledDataFolder(programFolder);
  const std::string beside = programFolder.empty() ? "" : JoinPath(programFolder, "Data_b");
  // A --data value that is not a folder is passed over without a word, and the search goes on to
  // the next place.
  if (!dataOption.empty() && IsFolder(dataOption.c_str())) {
    g_dataFolder = dataOption;
    g_source = DataFolderSource::Option;
  } else if (IsFolder(kPortableDataFolder)) {
    g_dataFolder = kPortableDataFolder;
    g_source = DataFolderSource::Portable;
  } else if (!beside.empty() && IsFolder(beside.c_str())) {
    g_dataFolder = beside;
    g_source = DataFolderSource::BesideProgram;
  } else if (!installed.empty() && IsFolder(installed.c_str())) {
    g_dataFolder = installed;
    g_source = DataFolderSource::Installed;
  } else {
    g_dataFolder.clear();
    g_source = DataFolderSource::None;
    const std::string besideText = beside.empty() ? "Data_b beside the program" : beside;
    if (kSharedDataBesideBin)
      std::fprintf(stderr, "quenda-vox: no data folder: none of %s, %s and %s is there\n",
                   kPortableDataFolder, besideText.c_str(),
                   installed.empty() ? "share/quenda-vox/Data_b" : installed.c_str());
    else
      std::fprintf(stderr, "quenda-vox: no data folder: neither %s nor %s is there\n",
                   kPortableDataFolder, besideText.c_str());
  }

  // An empty write folder means the working folder. It stays empty only for a portable data folder
  // that can be written.
  g_writeFolder.clear();
  const bool portable =
      g_source == DataFolderSource::Portable || g_source == DataFolderSource::BesideProgram;
  if (portable && IsWritableFolder(g_dataFolder.c_str())) return;
  // This is reached in the installed layout, when no data folder was found, and for a read-only
  // portable folder; only the last case is reported.
  g_writeFolder = UserWriteFolder();
  if (portable && writes) {
    std::fprintf(
        stderr, "quenda-vox: the data folder %s cannot be written; saving in %s instead\n",
        g_dataFolder.c_str(),
        g_writeFolder.empty() ? "no folder (no home folder is known)" : g_writeFolder.c_str());
  }
}

std::string MissingGameData(const std::string& folder) {
  static constexpr const char* kParts[] = {"graphics", "bgm", "se", "map"};
  // Any one of the parts being present is enough to count the folder as the game's data.
  for (const char* part : kParts)
    if (IsFolder(JoinPath(folder, part).c_str())) return "";
  // Named as the system writes folders.
  const std::string s(1, kPathSeparator);
  return "none of graphics" + s + ", bgm" + s + ", se" + s + " and map" + s + " is in it";
}

const std::string& DataFolder() { return g_dataFolder; }

DataFolderSource DataFolderFoundBy() { return g_source; }

const std::string& WriteFolder() { return g_writeFolder; }

std::string WrittenFilePath(const char* name) { return JoinPath(g_writeFolder, name); }

std::string WrittenFilesFolder() { return g_writeFolder.empty() ? g_dataFolder : g_writeFolder; }

bool PrepareWriteFolder() {
  // An empty write folder counts as already there. MakeFolders returning 0 means the folder exists
  // now.
  return g_writeFolder.empty() || MakeFolders(g_writeFolder.c_str()) == 0;
}

WriteLock LockWrittenFiles() {
  const std::string folder = WrittenFilesFolder();
  os::LockResult lock;
  std::error_code error;
  // The absolute path is taken first, so the lock and each later FolderLockHolds check name the
  // same folder even after the working folder changes.
  g_lockedFolder = std::filesystem::absolute(folder, error).string();
  if (!PrepareWriteFolder())
    lock.why = "the folder " + folder + " cannot be made: " + std::strerror(errno);
  else if (error)
    lock.why = "the folder " + folder + " cannot be found: " + error.message();
  else
    lock = os::AcquireFolderLock(g_lockedFolder, kLockFileName);
  // When another copy holds the lock, that is reported before any failure to lock. A negative
  // token otherwise leaves g_lockToken at -1, so later checks pass and only the caller's Unsure
  // result stops saving.
  if (lock.heldElsewhere) return WriteLock::AnotherCopy;
  if (lock.token < 0) {
    std::fprintf(stderr,
                 "quenda-vox: cannot make sure that no other copy of the game writes into %s (%s); "
                 "playing on, but nothing is saved in this run\n",
                 folder.c_str(), lock.why.c_str());
    return WriteLock::Unsure;
  }
  g_lockToken = lock.token;
  return WriteLock::Held;
}

bool WrittenFolderStillLocked() {
  // In a run without a lock, this always returns true.
  if (g_lockToken < 0 || os::FolderLockHolds(g_lockToken, g_lockedFolder)) return true;
  std::fprintf(stderr,
               "quenda-vox: the folder %s was moved, removed or replaced while the game ran; "
               "nothing more is saved in this run, so that another copy's save is not written "
               "over\n",
               WrittenFilesFolder().c_str());
  // Giving the lock back sets the token to -1, so later calls return true without repeating the
  // message.
  UnlockWrittenFiles();
  return false;
}

void UnlockWrittenFiles() {
  os::ReleaseLock(g_lockToken);
  g_lockToken = -1;
}

void ResetGameFiles() {
  // The lock is released first, while the token still names it.
  UnlockWrittenFiles();
  g_dataFolder.clear();
  g_source = DataFolderSource::None;
  g_writeFolder.clear();
}
