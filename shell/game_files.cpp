#include "shell/game_files.h"

#include <cstdio>
#include <filesystem>

#include "platform/platform.h"

namespace {

constexpr char kPortableDataFolder[] = "./Data_b/";
constexpr char kGameFolderName[] = "quenda-vox";

std::string g_dataFolder;
DataFolderSource g_source = DataFolderSource::None;
std::string g_writeFolder;

}  // namespace

std::string InstalledDataFolder(const std::string& programFolder) {
  if (programFolder.empty()) return "";
  const std::filesystem::path bin = std::filesystem::path(programFolder).lexically_normal();
  // "/usr/bin" and "/usr/bin/" name the same folder.
  const std::filesystem::path prefix =
      bin.has_filename() ? bin.parent_path() : bin.parent_path().parent_path();
  return (prefix / "share" / kGameFolderName / "Data_b").string();
}

std::string UserWriteFolder() {
  const std::string base = UserDataFolder();
  return base.empty() ? "" : base + "/" + kGameFolderName;
}

void LocateGameFiles(const std::string& dataOption, const std::string& programFolder) {
  const std::string installed = InstalledDataFolder(programFolder);
  const std::string beside = programFolder.empty() ? "" : programFolder + "/Data_b";
  if (!dataOption.empty() && IsFolder(dataOption.c_str())) {
    g_dataFolder = dataOption;
    g_source = DataFolderSource::Option;
  } else if (IsFolder(kPortableDataFolder)) {
    g_dataFolder = kPortableDataFolder;
    g_source = DataFolderSource::Portable;
  } else if (!beside.empty() && IsFolder(beside.c_str())) {
    g_dataFolder = beside;
    g_source = DataFolderSource::BesideProgram;
  } else if (!installed.empty() && IsFolder(installed.c_str())) {
    g_dataFolder = installed;
    g_source = DataFolderSource::Installed;
  } else {
    g_dataFolder.clear();
    g_source = DataFolderSource::None;
    std::fprintf(stderr, "quenda-vox: no data folder: none of %s, %s and %s is there\n",
                 kPortableDataFolder, beside.empty() ? "Data_b beside the program" : beside.c_str(),
                 installed.empty() ? "share/quenda-vox/Data_b" : installed.c_str());
  }

  g_writeFolder.clear();
  const bool portable =
      g_source == DataFolderSource::Portable || g_source == DataFolderSource::BesideProgram;
  if (portable && IsWritableFolder(g_dataFolder.c_str())) return;
  g_writeFolder = UserWriteFolder();
  if (portable) {
    std::fprintf(
        stderr, "quenda-vox: the data folder %s cannot be written; saving in %s instead\n",
        g_dataFolder.c_str(),
        g_writeFolder.empty() ? "no folder (no home folder is known)" : g_writeFolder.c_str());
  }
}

std::string MissingGameData(const std::string& folder) {
  static constexpr const char* kParts[] = {"graphics", "bgm", "se", "map"};
  for (const char* part : kParts)
    if (IsFolder((folder + "/" + part).c_str())) return "";
  return "none of graphics/, bgm/, se/ and map/ is in it";
}

const std::string& DataFolder() { return g_dataFolder; }

DataFolderSource DataFolderFoundBy() { return g_source; }

const std::string& WriteFolder() { return g_writeFolder; }

std::string WrittenFilePath(const char* name) {
  return g_writeFolder.empty() ? std::string(name) : g_writeFolder + "/" + name;
}

bool PrepareWriteFolder() {
  return g_writeFolder.empty() || MakeFolders(g_writeFolder.c_str()) == 0;
}

void ResetGameFiles() {
  g_dataFolder.clear();
  g_source = DataFolderSource::None;
  g_writeFolder.clear();
}
