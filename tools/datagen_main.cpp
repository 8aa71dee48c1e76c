// quenda-datagen <output folder>: writes the placeholder data folder.
// quenda-datagen --icons <output folder>: writes the desktop icons.
// quenda-datagen --windows-icon <icons folder> <file.ico>: packs those icons
// into the Windows program's icon file.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tools/datagen.h"

namespace datagen {

// Truncates any existing file. The stream is checked only after close, so a failed open, a failed
// write or a failed final flush all throw the same error.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw Error(path.string() + ": cannot write file");
}

}  // namespace datagen

namespace {

void MakeFolders(const std::filesystem::path& dataDir) {
  // The generators expect these subfolders to exist already; create_directories also makes map
  // before map/mapchips.
  for (const char* sub : {"graphics", "se", "bgm", "map", "map/mapchips"}) {
    const std::filesystem::path dir = dataDir / sub;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing folder gives no error code, so is_directory catches a path that exists but is
    // not a folder.
    if (ec || !std::filesystem::is_directory(dir))
      throw datagen::Error(dir.string() + ": cannot create folder" +
                           (ec ? " (" + ec.message() + ")" : std::string()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Each icon mode needs its exact argument count and non-empty paths; any other form falls
  // through to the usage check below.
  if (argc == 3 && std::string(argv[1]) == "--icons" && argv[2][0] != '\0') {
    try {
      datagen::GenerateIcons(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quenda-datagen: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--windows-icon" && argv[2][0] != '\0' &&
      argv[3][0] != '\0') {
    try {
      datagen::WriteWindowsIcon(argv[2], argv[3]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quenda-datagen: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  // Usage errors exit with 2 and failures with 1. A leading '-' is refused so that a mistyped
  // option is not taken as the output folder.
  if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: quenda-datagen <output folder> | --icons <output folder>\n"
                 "       quenda-datagen --windows-icon <icons folder> <file.ico>\n");
    return 2;
  }
  const std::filesystem::path dataDir = argv[1];
  try {
    // Steps run in order, and the first throw stops the rest, leaving earlier files in place.
    MakeFolders(dataDir);
    datagen::GenerateFonts(dataDir);
    datagen::GenerateSheets(dataDir);
    datagen::GenerateSoundEffects(dataDir);
    datagen::GenerateMusic(dataDir);
    datagen::GenerateMaps(dataDir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quenda-datagen: %s\n", e.what());
    return 1;
  }
  return 0;
}
