// Shared by the fuzz targets: a private working folder for each fuzzing
// process, files written from inputs, inputs split into parts, and the
// generated data folder the game-level targets play from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A condition every input must keep. A broken one prints where and aborts,
// which libFuzzer counts as a crash and keeps the input of.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// The generated data folder: $QUENDA_FUZZ_DATA, or the build's Data_b.
std::string DataDir();

// A fresh folder of this process's own under the temp folder, made the working
// folder at the first call and removed at exit. Folders that crashed runs left
// behind (their process is gone) are removed at the same time.
const std::string& PrivateFolder();

// Back to the private folder (the game changes into Data_b at start-up).
void EnterPrivateFolder();

// Writes a whole file; aborts when it cannot (the target could test nothing).
void WriteFile(const std::string& path, const void* data, size_t size);
inline void WriteFile(const std::string& path, std::string_view bytes) {
  WriteFile(path, bytes.data(), bytes.size());
}
// The whole file, or nothing when it cannot be read.
std::string ReadFile(const std::string& path);
void RemoveFile(const std::string& path);

// Parts of a multi-part input are separated by this line. An input without
// it is one part; parts after the last separator that are not there at all
// are missing (nullopt), which is not the same as present and empty.
inline constexpr std::string_view kPartSeparator = "\n%%QV%%\n";
std::vector<std::optional<std::string_view>> SplitInput(const uint8_t* data, size_t size,
                                                        size_t parts);

// Makes dest a copy of the data folder made of links: real folders, and a
// symbolic link for each file, so that single files can be replaced. Entries
// whose relative path is listed in `except` (or lies under one) are left out.
void LinkDataFolder(const std::string& dest, const std::vector<std::string>& except);

// With QUENDA_FUZZ_TALLY set in the environment, counts each outcome named
// here (e.g. "loaded", or a loader's failure reason) and prints the counts at
// exit, most frequent first: how far the inputs get. Nothing otherwise.
void Tally(std::string_view outcome);

// A small deterministic hash of an input, for choosing parameters that stay
// the same whenever the same input is replayed.
uint64_t HashBytes(const uint8_t* data, size_t size);

}  // namespace fuzz
