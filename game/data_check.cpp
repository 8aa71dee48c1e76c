#include "game/data_check.h"

#include <algorithm>
#include <vector>

#include "map/compose.h"
#include "platform/os.h"
#include "platform/platform.h"
#include "shell/game_files.h"
#include "shell/sheets.h"

namespace {

// A path inside the data folder ("map/vexo1.txt") as this system writes it,
// with the folder.
std::string InFolder(const std::string& folder, std::string path) {
  std::replace(path.begin(), path.end(), '/', kPathSeparator);
  return JoinPath(folder, path);
}

// What keeps the file from being read, or "".
std::string Refusal(const std::string& path) {
  os::FileRefusal refusal = os::FileRefusal::None;
  std::string why;
  const int fd = os::OpenForRead(path.c_str(), &refusal, &why);
  if (fd >= 0) {
    os::CloseFile(fd);
    return "";
  }
  switch (refusal) {
    case os::FileRefusal::Missing:
      return path + " is missing";
    case os::FileRefusal::NotAFile:
      return path + " is not a file";
    default:
      return path + " cannot be read (" + why + ")";
  }
}

}  // namespace

std::string FirstMissingGameFile(const std::string& dataFolder) {
  for (const std::string& sheet : SheetFiles())
    if (std::string refusal = Refusal(InFolder(dataFolder, sheet)); !refusal.empty())
      return refusal;
  const std::string list = InFolder(dataFolder, kMapListFile);
  if (std::string refusal = Refusal(list); !refusal.empty()) return refusal;
  std::string problem;
  const std::vector<std::string> files = StageFiles(list, &problem);
  if (!problem.empty()) return problem;
  for (const std::string& file : files)
    if (std::string refusal = Refusal(InFolder(dataFolder, file)); !refusal.empty()) return refusal;
  return "";
}
