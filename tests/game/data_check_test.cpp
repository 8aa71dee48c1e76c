// A data folder that is only half there (half copied, half unpacked) is
// refused at start-up, as a missing one is: one line naming the first file
// the game cannot draw its screens or build its stages without (missing, or
// there but cut short or damaged), and the exit code of a run that cannot
// start, before any window opens. Without its music or sound effects the
// game still starts and plays silently.
#include "game/data_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/game_main.h"
#include "platform/platform.h"
#include "tests/support/harness.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process.h"
#endif

namespace {

namespace fs = std::filesystem;

// A path inside the data folder as the messages name it.
std::string Named(const std::string& inside) {
  const std::string dataB = kPathSeparator == '/' ? "./Data_b/" : ".\\Data_b\\";
  std::string path = inside;
  for (char& c : path)
    if (c == '/') c = kPathSeparator;
  return dataB + path;
}

std::string NotWhole(const std::string& what) {
  return "quenda-vox: the data folder " + Named("") + " is not whole: " + what +
         "; the game cannot start\n";
}

// The file in the test's data folder as a file of its own (not a link to the
// build's data), so that it can be changed. (On Windows it is one already.)
void MakeOwnCopy(const fs::path& file) {
  if (!fs::is_symlink(file)) return;
  const fs::path target = fs::read_symlink(file);
  fs::remove(file);
  fs::copy_file(target, file);
}

// The file as a copy of its own, of its first `bytes` bytes only (a copy
// that stopped part way).
void CutShort(const fs::path& file, std::uintmax_t bytes) {
  MakeOwnCopy(file);
  fs::resize_file(file, bytes);
}

struct Case {
  const char* what;
  std::vector<std::string> omit;         // left out of the data folder
  void (*change)(const fs::path& data);  // then this done to it
  std::string said;                      // all of stderr ("" to start)
};

void NoChange(const fs::path&) {}

TEST(DataCheck, AFolderThatIsOnlyHalfThereIsRefusedNamingTheFirstMissingFile) {
  const Case cases[] = {
      // The pictures every screen is drawn with, in the order they load.
      {"no pictures",
       {"graphics"},
       NoChange,
       NotWhole(Named("graphics/common.png") + " is missing")},
      {"the title sheet",
       {"graphics/title.png"},
       NoChange,
       NotWhole(Named("graphics/title.png") + " is missing")},
      {"the last font",
       {"graphics/font24_edge.png"},
       NoChange,
       NotWhole(Named("graphics/font24_edge.png") + " is missing")},
      {"two missing: the first in load order",
       {"map/vexo1_3.lyr", "graphics/font16.png"},
       NoChange,
       NotWhole(Named("graphics/font16.png") + " is missing")},
      // The maps: the list, what it names, every chunk of the stages.
      {"no maps", {"map"}, NoChange, NotWhole(Named("map/vexo1.txt") + " is missing")},
      {"the map list",
       {"map/vexo1.txt"},
       NoChange,
       NotWhole(Named("map/vexo1.txt") + " is missing")},
      {"a listed layer's sheet",
       {"map/mapchips/vexo_back.png"},
       NoChange,
       NotWhole(Named("map/mapchips/vexo_back.png") + " is missing")},
      {"the stone blocks' sheet",
       {"map/mapchips/stones.png"},
       NoChange,
       NotWhole(Named("map/mapchips/stones.png") + " is missing")},
      {"the ground of the base area",
       {"map/vexo1_col.lyr"},
       NoChange,
       NotWhole(Named("map/vexo1_col.lyr") + " is missing")},
      {"a scenery layer of the base area",
       {"map/vexo1_4.lyr"},
       NoChange,
       NotWhole(Named("map/vexo1_4.lyr") + " is missing")},
      {"the first stage's chunk",
       {"map/vexo3_col.lyr"},
       NoChange,
       NotWhole(Named("map/vexo3_col.lyr") + " is missing")},
      {"the goal chunk",
       {"map/vexo30_col.lyr"},
       NoChange,
       NotWhole(Named("map/vexo30_col.lyr") + " is missing")},
      {"a later stage's chunk",
       {"map/vexo8_2.lyr"},
       NoChange,
       NotWhole(Named("map/vexo8_2.lyr") + " is missing")},
      {"the deeper layers all chunks share",
       {"map/vexo2_4.lyr"},
       NoChange,
       NotWhole(Named("map/vexo2_4.lyr") + " is missing")},
      // Something else at a file's name.
      {"a folder for a sheet",
       {"graphics/common.png"},
       [](const fs::path& data) { fs::create_directory(data / "graphics/common.png"); },
       NotWhole(Named("graphics/common.png") + " is not a file")},
      {"a damaged map list",
       {},
       [](const fs::path& data) {
         fs::remove(data / "map/vexo1.txt");
         std::ofstream(data / "map/vexo1.txt") << "0,32,18,0,0\n0\n";
       },
       NotWhole("the map list " + Named("map/vexo1.txt") +
                " is damaged: reading stopped at line 2 (the list names no start point)")},
      // Half copied: there, but not whole.
      {"a sheet cut short",
       {},
       [](const fs::path& data) { CutShort(data / "graphics/common.png", 4000); },
       NotWhole(Named("graphics/common.png") + " is not a picture the game can use (Read Error)")},
      {"an empty font",
       {},
       [](const fs::path& data) { CutShort(data / "graphics/font8_edge.png", 0); },
       NotWhole(Named("graphics/font8_edge.png") +
                " is not a picture the game can use (Read Error)")},
      {"something else at a map-chip sheet's name",
       {},
       [](const fs::path& data) {
         fs::remove(data / "map/mapchips/vexo_col.png");
         std::ofstream(data / "map/mapchips/vexo_col.png") << "a list of tiles, not a picture\n";
       },
       NotWhole(Named("map/mapchips/vexo_col.png") +
                " is not a picture the game can use (Not a PNG file)")},
      {"the ground of the base area cut short",
       {},
       [](const fs::path& data) { CutShort(data / "map/vexo1_col.lyr", 575); },
       NotWhole(Named("map/vexo1_col.lyr") +
                " is cut short (575 bytes, not the 576 of a 32 x 18 layer)")},
      {"a chunk's scenery cut short",
       {},
       [](const fs::path& data) { CutShort(data / "map/vexo6_2.lyr", 700); },
       NotWhole(Named("map/vexo6_2.lyr") +
                " is cut short (700 bytes, not the 1296 of a 72 x 18 layer)")},
      {"an empty deeper layer",
       {},
       [](const fs::path& data) { CutShort(data / "map/vexo2_4.lyr", 0); },
       NotWhole(Named("map/vexo2_4.lyr") + " is cut short (the file is empty)")},
      // More than a layer needs is whole.
      {"a layer file longer than its layer",
       {},
       [](const fs::path& data) {
         MakeOwnCopy(data / "map/vexo2_3.lyr");
         std::ofstream(data / "map/vexo2_3.lyr", std::ios::app) << std::string(100, '\0');
       },
       ""},
      // What the game plays without.
      {"no music and no effects", {"bgm", "se"}, NoChange, ""},
      {"the tile animations", {"map/mapchips/vexo_deco.txt"}, NoChange, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Options options;
    options.omit = c.omit;
    harness::Game game(options);
    c.change(game.DataDir());
    testing::internal::CaptureStderr();
    const int started = game.Start();
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.said.empty()) {
      EXPECT_EQ(started, 0);
      EXPECT_EQ(err.find("not whole"), std::string::npos) << err;
      EXPECT_EQ(game.Frames(3), 3);
    } else {
      EXPECT_EQ(started, kExitCannotRun);
      EXPECT_EQ(err, c.said);
      EXPECT_FALSE(game.Running());
      // Nothing was written: the check comes before the lock and the save.
      EXPECT_FALSE(fs::exists(game.SavePath()));
    }
  }
}

#ifndef _WIN32
// A file there that the player cannot read (copied as another user, a
// permission lost) is named with the reason. The check runs as another user
// than root, who could read it all the same.
TEST(DataCheck, AFileThatCannotBeReadIsNamedWithWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  harness::Game game;
  const fs::path data = game.DataDir();
  MakeOwnCopy(data / "map/vexo5_col.lyr");
  fs::permissions(data / "map/vexo5_col.lyr", fs::perms::none);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) test_process::ExitChild(3);
    const std::string said = FirstMissingGameFile(data.string());
    const bool sent = write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    test_process::ExitChild(sent ? 0 : 2);
  }
  close(out[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(said, (data / "map/vexo5_col.lyr").string() + " cannot be read (Permission denied)");
}

// The check opens each file only to see that it can: none stays open,
// whether the folder is whole or not.
TEST(DataCheck, LeavesNoFileOpen) {
  const auto openFiles = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
  };
  harness::Options options;
  options.omit = {"map/vexo30_col.lyr"};
  harness::Game game(options);
  const auto before = openFiles();
  EXPECT_EQ(FirstMissingGameFile(game.DataDir()),
            game.DataDir() + "/map/vexo30_col.lyr is missing");
  EXPECT_EQ(openFiles(), before);
  fs::remove(game.DataDir() + "/graphics/title.png");
  EXPECT_EQ(FirstMissingGameFile(game.DataDir()),
            game.DataDir() + "/graphics/title.png is missing");
  EXPECT_EQ(openFiles(), before);
}

// The program itself: one line, exit code 2, before it looks for a display.
TEST(DataCheck, TheProgramRefusesAHalfFolderInOneLine) {
  harness::Options options;
  options.omit = {"graphics"};
  harness::Game game(options);
  const test_process::Result run =
      test_process::RunGameWithoutDisplay("--data '" + game.DataDir() + "'");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "quenda-vox: the data folder " + game.DataDir() +
                         " is not whole: " + game.DataDir() +
                         "/graphics/common.png is missing; the game cannot "
                         "start\n");
  EXPECT_FALSE(fs::exists(game.UserDataDir()));
}
#endif

}  // namespace
