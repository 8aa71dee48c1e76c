// Writing whole files: the loop that goes on after short writes and
// interruptions, shared by the save file and the replays.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes all of `size` bytes to the file descriptor. False on failure (errno
// tells why).
bool WriteAllBytes(int fd, const uint8_t* data, size_t size);
