// Paths the game joins for its files and its messages: one separator between
// a folder and a name, the system's own.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "shell/game_files.h"
#include "shell/report.h"

namespace {

TEST(Paths, AFolderAndANameAreJoinedWithOneSeparatorOfTheSystem) {
  const std::string sep(1, kPathSeparator);
  const struct {
    std::string folder, name, joined;
  } cases[] = {
      {"", "savedata.sav", "savedata.sav"},  // the working folder
      {"data", "savedata.sav", "data" + sep + "savedata.sav"},
      {"./Data_b/", "savedata.sav", "./Data_b/savedata.sav"},
      {"C:" + sep + "games" + sep, "quenda-vox", "C:" + sep + "games" + sep + "quenda-vox"},
      {"/home/ann/.local/share", "quenda-vox", "/home/ann/.local/share" + sep + "quenda-vox"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder;
}

// The loaders name their files with slashes; a message shows each path as
// the system writes it: on Windows every slash a backslash, elsewhere the
// path as it is (a backslash is part of a POSIX file's name).
TEST(Paths, AMessageShowsAPathTheSystemsWay) {
  const struct {
    std::string path, windows;
  } cases[] = {
      {"./graphics/common.png", ".\\graphics\\common.png"},
      {"./map/mapchips/vexo_deco.txt", ".\\map\\mapchips\\vexo_deco.txt"},
      {"C:/Users/ann/AppData/Local\\quenda-vox/replays",
       "C:\\Users\\ann\\AppData\\Local\\quenda-vox\\replays"},
      {".\\Data_b\\", ".\\Data_b\\"},
      {"savedata.sav", "savedata.sav"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathWithSeparator(c.path, '\\'), c.windows) << c.path;
    EXPECT_EQ(PathWithSeparator(c.path, '/'), c.path) << c.path;
    EXPECT_EQ(ShownPath(c.path), kPathSeparator == '\\' ? c.windows : c.path) << c.path;
  }
}

}  // namespace
