#include "game/data_check.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "map/compose.h"
#include "map/map_info.h"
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

// What keeps the file from being read whole, or "": a picture must decode,
// and a layer file must hold the tiles of the layer it fills (a half-copied
// file is as useless as a missing one).
std::string Refusal(const std::string& path, const StageFile& file = {}) {
  os::FileRefusal refusal = os::FileRefusal::None;
  std::string why;
  const int fd = os::OpenForRead(path.c_str(), &refusal, &why);
  if (fd < 0) {
    switch (refusal) {
      case os::FileRefusal::Missing:
        return path + " is missing";
      case os::FileRefusal::NotAFile:
        return path + " is not a file";
      default:
        return path + " cannot be read (" + why + ")";
    }
  }
  const int64_t size = os::RegularFileSizeOf(fd);
  os::CloseFile(fd);
  if (size < 0) return path + " cannot be read (its size cannot be found)";
  // Any size is whole for a file that fills no layer (0 x 0).
  if (const std::string shortfall = LayerFileShortfall(size, file.widthTiles, file.heightTiles);
      !shortfall.empty())
    return path + " is cut short (" + shortfall + ")";
  const std::string_view png = ".png";
  if (path.ends_with(png) && !CanLoadImageFile(path.c_str()))
    return path + " is not a picture the game can use (" + LoadFailureReason() + ")";
  return "";
}

}  // namespace

std::string FirstMissingGameFile(const std::string& dataFolder) {
  for (const std::string& sheet : SheetFiles())
    if (std::string refusal = Refusal(InFolder(dataFolder, sheet)); !refusal.empty())
      return refusal;
  const std::string list = InFolder(dataFolder, kMapListFile);
  if (std::string refusal = Refusal(list); !refusal.empty()) return refusal;
  std::string problem;
  const std::vector<StageFile> files = StageFiles(list, &problem);
  if (!problem.empty()) return problem;
  for (const StageFile& file : files)
    if (std::string refusal = Refusal(InFolder(dataFolder, file.path), file); !refusal.empty())
      return refusal;
  return "";
}
