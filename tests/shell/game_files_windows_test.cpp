// Where the Windows build writes its files: the user's folder under
// %LOCALAPPDATA% (else %APPDATA%), made with the folders above it when first
// written to, and the real game writing its save there and nowhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "shell/game_files.h"
#include "tests/support/bytes.h"
#include "tests/support/environment.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using test_env::Scoped;

// Only absolute paths count: a drive's ("C:\\...") or a share's ("\\\\server\\...").
TEST(WindowsFiles, TheUsersFolderIsInLocalAppDataElseAppData) {
  struct Case {
    std::optional<std::string> local, roaming;
    std::string write;
  };
  const Case cases[] = {
      {"C:\\Users\\ann\\AppData\\Local", "C:\\Users\\ann\\AppData\\Roaming",
       "C:\\Users\\ann\\AppData\\Local\\quenda-vox"},
      {std::nullopt, "C:\\Users\\ann\\AppData\\Roaming",
       "C:\\Users\\ann\\AppData\\Roaming\\quenda-vox"},
      {std::nullopt, std::nullopt, ""},
      // A relative path names another folder once the game is in its data
      // folder: it is passed over.
      {"AppData\\Local", "C:\\Users\\ann\\AppData\\Roaming",
       "C:\\Users\\ann\\AppData\\Roaming\\quenda-vox"},
      {"\\Users\\ann", std::nullopt, ""},
      {"\\\\server\\share\\ann", std::nullopt, "\\\\server\\share\\ann\\quenda-vox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local.value_or("(unset)") + " " + c.roaming.value_or("(unset)"));
    Scoped local("LOCALAPPDATA", c.local);
    Scoped roaming("APPDATA", c.roaming);
    EXPECT_EQ(UserWriteFolder(), c.write);
  }
}

TEST(WindowsFiles, FoldersAreMadeFromTheDriveDown) {
  const fs::path root = harness::MakeTempFolder("quenda-folders");
  // Backslashes and slashes mixed, as %LOCALAPPDATA% and the game's own
  // names join them.
  const std::string deep = root.string() + "\\a\\b/c";
  EXPECT_EQ(MakeFolders(deep.c_str()), 0);
  EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
  EXPECT_EQ(MakeFolders(deep.c_str()), 0);  // already there
  test_bytes::WriteBytes(root / "file", {1});
  EXPECT_EQ(MakeFolders((root.string() + "\\file\\below").c_str()), -1);
  EXPECT_TRUE(IsWritableFolder(root.string().c_str()));
  EXPECT_FALSE(IsWritableFolder((root.string() + "\\missing").c_str()));
  EXPECT_FALSE(IsWritableFolder((root.string() + "\\file").c_str()));
  // The check leaves nothing behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
  fs::remove_all(root);
}

TEST(WindowsFiles, TheProgramFolderIsTheTestProgramsFolder) {
  const std::string folder = ProgramFolder();
  EXPECT_TRUE(fs::exists(fs::path(folder) / "shell_tests.exe")) << folder;
}

// The real game: with --data, the save goes into %LOCALAPPDATA%\quenda-vox
// (the harness points the variable into the test's folder) and nowhere else.
TEST(WindowsFiles, WithDataGivenTheSaveGoesIntoTheUsersFolderOnly) {
  harness::Game game;
  LaunchOptions launch;
  launch.dataFolder = game.DataDir();
  ASSERT_EQ(game.Start(launch), 0);
  EXPECT_EQ(DataFolderFoundBy(), DataFolderSource::Option);
  // Joined with the system's own separator.
  EXPECT_EQ(WriteFolder(), game.UserDataDir() + "\\quenda-vox");
  game.CloseWindow();
  game.Frames(2);
  EXPECT_EQ(test_bytes::ReadBytes(game.UserDataDir() + "/quenda-vox/savedata.sav").size(), 96u);
  EXPECT_FALSE(fs::exists(game.SavePath()));
  EXPECT_TRUE(test_bytes::TemporaryFilesIn(game.UserDataDir() + "/quenda-vox").empty());
}

}  // namespace
