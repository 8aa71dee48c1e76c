// Whole files as bytes, and little-endian numbers read out of them: for the
// tests that look inside the save file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_bytes {

using Bytes = std::vector<uint8_t>;

// The whole file, or nothing if it cannot be read.
inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the file hold exactly these bytes.
inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The names of the temporary files of whole-file writes ("<name>.tmp" and
// "<name>.tmp-" with a unique ending) in the folder: none is left after a
// write, failed or not.
inline std::vector<std::string> TemporaryFilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  return names;
}

// The little-endian 32-bit number at the offset (checked against the size).
inline int32_t Int32At(const Bytes& bytes, int offset) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t{bytes.at(static_cast<size_t>(offset + i))} << (8 * i);
  return static_cast<int32_t>(u);
}

}  // namespace test_bytes
