// Data files that do not load are named on stderr, one line each, with the
// reason; the game runs on without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/shown_path.h"

namespace {

using test_paths::Shown;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LoadReports, EveryFileThatDoesNotLoadIsNamedOnce) {
  harness::Options options;
  options.omit = {"graphics/common.png", "graphics/font16.png",        "se/VEXO_jump.ogg",
                  "bgm/title.ogg",       "map/mapchips/vexo_deco.png", "map/vexo1_2.lyr"};
  // (The program would not start without the pictures and maps among them:
  // the loaders' reports are those of files gone while the game runs.)
  options.dataCheck = DataCheck::AsGiven;
  harness::Game game(options);
  // A damaged effect: not an Ogg file at all.
  std::ofstream(game.DataDir() + "/se/cursor.ogg.tmp") << "not a sound";
  std::filesystem::remove(game.DataDir() + "/se/cursor.ogg");
  std::filesystem::rename(game.DataDir() + "/se/cursor.ogg.tmp", game.DataDir() + "/se/cursor.ogg");
  testing::internal::CaptureStderr();
  ASSERT_EQ(game.Start(), 0);
  game.Frames(5);
  RequestedScene = SceneNewGame;
  game.Frames(5);
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
  // Each path as the system writes it (on Windows, .\\se\\VEXO_jump.ogg).
  const std::vector<std::string> want = {
      "quenda-vox: cannot load " + Shown("./se/VEXO_jump.ogg") + ": No such file or directory",
      "quenda-vox: cannot load " + Shown("./se/cursor.ogg") + ": not an intact Ogg Vorbis file",
      "quenda-vox: cannot load " + Shown("./graphics/common.png") + ": No such file or directory",
      "quenda-vox: cannot load " + Shown("./graphics/font16.png") + ": No such file or directory",
      "quenda-vox: cannot load " + Shown("./bgm/title.ogg") + ": No such file or directory",
      "quenda-vox: cannot load " + Shown("./map/mapchips/vexo_deco.png") +
          ": No such file or directory",
      "quenda-vox: cannot load " + Shown("./map/vexo1_2.lyr") + ": cannot be opened",
  };
  EXPECT_EQ(lines, want);
  EXPECT_TRUE(game.Running());
}

}  // namespace
