// A private working folder for a benchmark or soak run of the real game: its
// Data_b links to the generated data, so the game's save file lands there and
// not in the build's data folder. The folder is removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct GameFolder {
  std::string dir;
  std::string old;
  GameFolder() {
    namespace fs = std::filesystem;
    char cwd[4096];
    old = getcwd(cwd, sizeof cwd) ? cwd : ".";
    dir = (fs::temp_directory_path() / ("quenda-bench-" + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/Data_b");
    for (const char* sub : {"graphics", "se", "bgm", "map"})
      fs::create_directory_symlink(fs::path(QUENDA_DATA_DIR) / sub, dir + "/Data_b/" + sub);
    if (chdir(dir.c_str()) != 0) std::abort();
  }
  ~GameFolder() {
    if (chdir(old.c_str()) != 0) std::abort();
    std::filesystem::remove_all(dir);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;
};
