// Paths the game joins for its files and its messages: one separator between
// a folder and a name, the system's own.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "shell/game_files.h"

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

}  // namespace
