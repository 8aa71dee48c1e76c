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
//      program.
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
// stderr when no data folder is there and when a portable data folder is
// read-only.
void LocateGameFiles(const std::string& dataOption, const std::string& programFolder);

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

// A written file's path: its name inside WriteFolder().
std::string WrittenFilePath(const char* name);
// Makes WriteFolder() when it is not there yet (private to the user). Returns
// true when it is there.
bool PrepareWriteFolder();

// Where an installed program's data folder is: share/quenda-vox/Data_b
// beside the program's folder.
std::string InstalledDataFolder(const std::string& programFolder);
// quenda-vox inside the user's data folder (UserDataFolder: by default
// ~/.local/share, on Windows %LOCALAPPDATA%); "" when none is known.
std::string UserWriteFolder();

// Back to the program start: both folders the working folder.
void ResetGameFiles();
