// Writing whole files: the one writer of every file the game writes (the save
// file and the replays), and the loop that goes on after short writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the file whole or not at all. The bytes go to a new temporary file
// beside it, "<name>.tmp-" and a unique ending, created only where nothing is
// (a link or file planted under that name is never written through), reach
// the disk, and then replace the file in one rename, after which the folder's
// entry is made durable. False on any failure, with the reason in *error: the
// old file then stays as it was, and no temporary file is left behind. After
// a write has gone through, the temporary files that killed writers left
// beside files of the same kind (the same ending) go too; one that another
// process is still writing stays.
bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size, std::string* error);

// Writes all of `size` bytes to the file descriptor. False on failure (errno
// tells why).
bool WriteAllBytes(int fd, const uint8_t* data, size_t size);

// Tests: makes the next whole-file writes fail at the given step (after the
// temporary file was created), with the reason "injected failure". Stays set
// until set back to None.
enum class FileWriteFault { None, Write, Sync, Close, Rename };
void SetFileWriteFaultForTest(FileWriteFault fault);
