// Where the game reads and writes its files: the data folder, and the folder
// of the files it writes (the save file, replays). Decided once at start-up.
//
// The data folder, the first of:
//   1. the folder given with --data;
//   2. ./Data_b/ under the folder the game was started from: the portable
//      layout, as the build folder has it;
//   3. Data_b/ beside the program's file: the portable layout started from
//      elsewhere (a shortcut, a file manager, another working folder);
//   4. share/quenda-vox/Data_b/ beside the bin/ folder of the installed
//      program (not on Windows, where a program carries its data beside it).
// Files the game writes go into the data folder only in the portable layout
// (2 or 3). Otherwise they go into $XDG_DATA_HOME/quenda-vox/ (by default
// ~/.local/share/quenda-vox/; on Windows %LOCALAPPDATA%\quenda-vox\), made
// private to the user (mode 0700) when first written to: an installed data
// folder belongs to the system and cannot be written, so a save beside the
// program would be lost. A portable data folder that cannot be written sends
// them there as well, and the game says so once on stderr (the save file in
// the data folder is still read when it is the newer one, shell/save.h).
#pragma once

#include <string>

enum class DataFolderSource { Option, Portable, BesideProgram, Installed, None };

// Decides both folders from the --data value ("" when not given) and the
// folder of the program's file, before the working folder changes. Says on
// stderr when no data folder is there and, in a run that may write
// (`writes`), when a portable data folder is read-only.
void LocateGameFiles(const std::string& dataOption, const std::string& programFolder,
                     bool writes = true);

// "" when the folder holds the game's data (at least one of its parts:
// graphics/, bgm/, se/, map/); else what is missing, in a few words. A folder
// with some parts only is the game's data, damaged: what does not load is
// named as it is loaded.
std::string MissingGameData(const std::string& folder);

// The data folder as found ("" when there is none), and how it was found.
const std::string& DataFolder();
DataFolderSource DataFolderFoundBy();
// The folder of the files the game writes: "" for the working folder (the
// data folder of the portable layout), else an absolute path.
const std::string& WriteFolder();

// The path of `name` inside `folder`, with the system's separator (one, also
// after a folder that ends with one).
std::string JoinPath(const std::string& folder, const std::string& name);
// A written file's path: its name inside WriteFolder().
std::string WrittenFilePath(const char* name);
// The folder of the written files as a path from the folder the game was
// started in (the data folder's path in the portable layout): for messages
// and for what is done before the working folder changes.
std::string WrittenFilesFolder();
// Makes WriteFolder() when it is not there yet (private to the user). Returns
// true when it is there.
bool PrepareWriteFolder();

// ---- one copy of the game per save ----
//
// A running game holds the lock of the folder of its written files, so a
// second copy that would write the same save (and replays) does not start,
// however it was started: from a desktop or a shell, with other environment
// variables, through another path to the same folder. The lock stays with
// the folder whatever is done to the files in it. Copies with saves of their
// own (another portable folder, another user) run side by side. A playback
// (--replay, --verify) writes nothing and takes no lock. (On Windows the lock
// is the file "quenda-vox.lock" in that folder, held open for the game alone.)
constexpr const char* kLockFileName = "quenda-vox.lock";
enum class WriteLock {
  Held,         // this copy is the only one that writes there
  AnotherCopy,  // another copy holds it: the caller says so and stops
  // It cannot be known whether another copy writes there (the folder cannot
  // be made or opened, another user's program holds its lock): said in one
  // line; the game plays on, and must not write over the save.
  Unsure,
};
// Takes the lock, making the folder first when it is not there, before the
// working folder changes. Another user can never stop the game: at worst it
// plays without saving.
WriteLock LockWrittenFiles();
// Asked before each write of the save: false, said in one line, when the
// folder of the written files has been moved away, removed or replaced since
// the lock was taken (a second copy may have started on the new one); the
// lock is then given back, and the caller writes nothing more in this run.
// True while the lock stands, and in a run that holds none.
bool WrittenFolderStillLocked();
// Gives the lock back (the system also drops it when the process ends).
void UnlockWrittenFiles();

// Where an installed program's data folder is: share/quenda-vox/Data_b
// beside the program's folder.
std::string InstalledDataFolder(const std::string& programFolder);
// quenda-vox inside the user's data folder (UserDataFolder: by default
// ~/.local/share, on Windows %LOCALAPPDATA%); "" when none is known.
std::string UserWriteFolder();

// Back to the program start: both folders the working folder, the lock given
// back.
void ResetGameFiles();
