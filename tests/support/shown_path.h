// Paths as the game's messages name them: with the system's separator (on
// Windows every slash a backslash), for the tests that read those messages.
#pragma once

#include <string>

#include "platform/platform.h"

namespace test_paths {

inline std::string Shown(std::string path) {
  if (kPathSeparator == '\\')
    for (char& c : path)
      if (c == '/') c = '\\';
  return path;
}

}  // namespace test_paths
