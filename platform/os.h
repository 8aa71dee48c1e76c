// The operating system's file calls, for the platform layer and for the
// shell's own files (the save file and the replays, written whole and
// replaced in one step): POSIX forms in system.cpp, Windows forms in
// system_windows.cpp; the build compiles one of the two. Paths are UTF-8 on
// every system, and every file is binary: no byte is ever translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace os {

// ---- files read through the C library ----

// std::fopen with a UTF-8 path; mode is one of "rb" and "wb" (always binary).
std::FILE* OpenFile(const char* path, const char* mode);
// The size of the open file, or of the named one, when it is a regular file;
// else -1.
int64_t RegularFileSize(std::FILE* f);
int64_t RegularFileSize(const char* path);

// ---- files by descriptor, for reading and writing a file whole ----
// Failures return -1 (or false) with errno set, as the POSIX calls do.

// Why a file was not opened for reading: nothing at that path, something
// there that is not a regular file (a folder, FIFO or device), or a file that
// cannot be read (no permission, an I/O error).
enum class FileRefusal { None, Missing, NotAFile, Unreadable };
// Opens a regular file for reading, without ever waiting on what is there: a
// FIFO, device or folder is refused at once. Every file the game reads (its
// data, the save file, replays) is opened here. A descriptor, or -1 with the
// refusal and the reason in a few words ("Permission denied", "not a regular
// file"); either out pointer may be null.
int OpenForRead(const char* path, FileRefusal* refusal = nullptr, std::string* why = nullptr);
// Creates the file for writing, only when nothing is at that path yet (not
// even a link, which is never followed): a descriptor, or -1 (errno EEXIST
// when something is there).
int CreateNewFile(const char* path);
// The size of the open file when it is a regular file, else -1.
int64_t RegularFileSizeOf(int fd);
// One write or read of up to n bytes (an interrupted call is made again): the
// count, 0 at the end of the file, or -1.
int64_t WriteSome(int fd, const void* data, size_t n);
int64_t ReadSome(int fd, void* data, size_t n);
// The file's data on the disk.
bool SyncFile(int fd);
bool CloseFile(int fd);
// Moves `from` onto `to` in one step, replacing an existing `to`.
bool MoveOnto(const char* from, const char* to);
bool RemoveFile(const char* path);
// The folder's entries on the disk (after a MoveOnto inside it), where the
// system needs that; failures are not reported.
void SyncFolder(const char* path);

// ---- folders ----

// Makes the folder the working folder: 0, or -1 when it cannot be entered.
int ChangeFolder(const char* path);

// ---- the temporary files of whole-file writes ----

// Marks a temporary file just made with CreateNewFile as being written, for
// as long as it stays open, so that RemoveAbandonedTemporary leaves it alone.
// False when it was taken for abandoned and removed before the mark held: the
// writer then makes another. (POSIX: an flock, which the system drops when
// the file is closed or the process ends; Windows: nothing to do, since a
// file open in one process cannot be removed by another.)
bool ClaimTemporary(int fd);
// Puts the temporary file, written and still open as `fd`, in place of `to`
// in one step (replacing an existing `to`), and closes it. Where the system
// lets an open file be renamed (POSIX), the rename comes first, so that the
// mark of ClaimTemporary holds until the file has its new name. False, with
// errno set, when the file could not be put in place; the descriptor is
// closed either way.
bool MoveTemporaryOnto(int fd, const char* from, const char* to);
// Removes the entry at `path` (never what a link points to) unless it is a
// file that a writer holds (ClaimTemporary) or that belongs to another user.
// True when it was removed.
bool RemoveAbandonedTemporary(const char* path);

// ---- the single-copy lock ----

// What became of an attempt to take the lock.
struct LockResult {
  int64_t token = -1;          // >= 0 when taken
  bool heldElsewhere = false;  // another copy (a process of this user) holds it
  std::string why;             // otherwise: why it could not be taken
};
// Takes the lock of a folder for this process: held until ReleaseLock or the
// end of the process, however it ends, so a crashed run never blocks the next
// one. Nothing done to the files in the folder while it is held lets a second
// taker through.
// POSIX: the folder itself, held with flock (a link to a folder is followed);
// `lockFileName` is not used. A lock that only other users' processes hold
// is not another copy's: `why` says so. Windows: the file `lockFileName` in
// the folder, made when it is not there and opened for this process alone, so
// that it can be neither removed nor replaced while it is held (and neither
// can the folder); nothing at its name is opened through a link.
LockResult AcquireFolderLock(const std::string& folder, const char* lockFileName);
// Whether the folder at that path is still the one the lock was taken on (it
// was not moved away, removed or replaced since).
bool FolderLockHolds(int64_t token, const std::string& folder);
void ReleaseLock(int64_t token);

}  // namespace os
