// What the player sees when data files or the save file are damaged,
// unreadable or not files at all: every case runs the whole game headless on
// real files and folders made here (FIFOs, permission bits, short and garbled
// files), from the title into a new game, back to the title and into a game
// again, then closes the window. Each case gives the exact lines on stderr, in
// order, and the state of the game and of its files afterwards. No case may
// hang: a FIFO that is waited on ends the test through an alarm.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "map/map_info.h"
#include "screens/ready.h"
#include "screens/title.h"
#include "shell/report.h"
#include "shell/save.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using namespace test_bytes;
using harness::FindTask;

constexpr uid_t kNobody = 65534;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The data folder's entries are links into the generated data: a file is
// replaced by removing its link first, never written through it.
void Replace(const harness::Game& game, const std::string& rel, const std::string& bytes) {
  const fs::path path = fs::path(game.DataDir()) / rel;
  fs::remove(path);
  std::ofstream(path, std::ios::binary) << bytes;
}

void MakeFifo(const harness::Game& game, const std::string& rel) {
  const fs::path path = fs::path(game.DataDir()) / rel;
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

std::string Generated(const std::string& rel) {
  std::ifstream in(fs::path(QUENDA_DATA_DIR) / rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first n lines of a text, each with its line feed.
std::string FirstLines(const std::string& text, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

// A save file as the game writes it, with a normal-mode hi-score of 12345.
Bytes SaveWithHiScore() {
  Bytes image(SaveData::kSize, 0);
  auto put = [&image](int offset, int32_t v) {
    for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(SaveData::bgmVolumePercent, 50);
  put(SaveData::seVolumeTenths, 6);
  put(SaveData::windowScale, 1);
  put(SaveData::formatNumber, SaveData::kFormatNumber);
  put(SaveData::normalHiScore, 12345);
  std::memcpy(&image[SaveData::normalVersion], "  1.00", 6);
  std::memcpy(&image[SaveData::randomVersion], "  1.00", 6);
  return image;
}

const Bytes kDamagedSave(40, 0xAB);

// Said once in a run, though Play starts two games.
std::string NotBuilt(const std::string& file) {
  return "quenda-vox: stage 1 cannot be built: " + file +
         " did not load, so the stage would have no ground; back to the title";
}

const std::string kNothingSaved =
    "; starting with the default settings, and nothing is saved in this run so that the file "
    "stays as it is";

struct Case {
  const char* name;
  // Item of the issue this case shows (for the trace).
  int item;
  // Prepares the data folder before start-up.
  std::function<void(harness::Game&)> prepare;
  std::vector<std::string> stderrLines;
  // Looks at the running game in its first stage scene (or the title that
  // stands in for it). Null for cases run as another user in a child process.
  std::function<void()> during;
  // Looks at the data folder after the game has quit.
  std::function<void(const fs::path& data)> after;
  // Run as a user who owns the folder but not the save file.
  bool asOtherUser = false;
};

// The stage scene was refused: the title stands in, with no map.
void BackAtTheTitle() {
  EXPECT_EQ(FindTask<VexoReadyTask>(), nullptr);
  EXPECT_NE(FindTask<VexoTitleScreenTask>(), nullptr);
  EXPECT_EQ(LiveMap().layerCount, 0);
}

void StageRuns() {
  EXPECT_NE(FindTask<VexoReadyTask>(), nullptr);
  EXPECT_GT(LiveMap().layerCount, 0);
}

// Title, a new game, the title again, a new game again, the window closed.
// Returns whether the game quit through its window as it should.
bool Play(harness::Game& game, const std::function<void()>& during) {
  if (game.Start() != 0) return false;
  game.Frames(3);
  RequestedScene = SceneNewGame;
  game.Frames(3);
  if (during) during();
  RequestedScene = SceneTitle;
  game.Frames(3);
  RequestedScene = SceneNewGame;
  game.Frames(3);
  game.CloseWindow();
  game.Frames(2);
  return !game.Running();
}

// Runs Play in a child process as a user who cannot read the save file: as
// root, the nobody user (the folder given to it, the save file kept root's
// with mode 0600); otherwise this user, with the save file's mode 0. Returns
// the child's stderr.
std::string PlayAsOtherUser(harness::Game& game, bool* quit) {
  const fs::path save = game.SavePath();
  const fs::path err = fs::path(game.Dir()) / "child.err";
  const bool root = geteuid() == 0;
  if (root) {
    for (const auto& entry : fs::recursive_directory_iterator(game.Dir()))
      if (entry.path() != save) lchown(entry.path().c_str(), kNobody, kNobody);
    lchown(game.Dir().c_str(), kNobody, kNobody);
    chmod(save.c_str(), 0600);
  } else {
    chmod(save.c_str(), 0);
  }
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(fd, 2);
    if (root && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      _exit(3);
    const bool ok = Play(game, nullptr);
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  *quit = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!root) chmod(save.c_str(), 0600);
  std::ifstream in(err);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // ---- 1: a save that exists but cannot be read is never overwritten ----
  cases.push_back(
      {"save owned by another user, mode 0600",
       1,
       [](harness::Game& g) { WriteBytes(g.SavePath(), SaveWithHiScore()); },
       {"quenda-vox: cannot read the save file ./Data_b/savedata.sav: Permission denied" +
        kNothingSaved},
       nullptr,
       [](const fs::path& data) {
         EXPECT_EQ(ReadBytes(data / "savedata.sav"), SaveWithHiScore());
         EXPECT_TRUE(TemporaryFilesIn(data).empty());
       },
       true});
  // ---- 2: special files are refused at once, with one line ----
  cases.push_back(
      {"FIFO as the save file",
       2,
       [](harness::Game& g) { MakeFifo(g, "savedata.sav"); },
       {"quenda-vox: cannot read the save file ./Data_b/savedata.sav: not a regular file" +
        kNothingSaved},
       [] {
         StageRuns();
         EXPECT_TRUE(SaveWritesHeld());
         EXPECT_EQ(HiScores[0].score, 0);
       },
       [](const fs::path& data) {
         EXPECT_TRUE(fs::is_fifo(data / "savedata.sav"));
         EXPECT_TRUE(TemporaryFilesIn(data).empty());
       }});
  cases.push_back(
      {"folder as the save file",
       2,
       [](harness::Game& g) { fs::create_directory(g.SavePath()); },
       {"quenda-vox: cannot read the save file ./Data_b/savedata.sav: not a regular file" +
        kNothingSaved},
       StageRuns,
       [](const fs::path& data) { EXPECT_TRUE(fs::is_directory(data / "savedata.sav")); }});
  cases.push_back({"FIFO as a sound effect",
                   2,
                   [](harness::Game& g) { MakeFifo(g, "se/VEXO_jump.ogg"); },
                   {"quenda-vox: cannot load ./se/VEXO_jump.ogg: not a regular file"},
                   [] {
                     StageRuns();
                     EXPECT_EQ(SeHandle[SeJump], -1);
                     EXPECT_GT(SeHandle[SeCursor], 0);
                   },
                   nullptr});
  cases.push_back({"FIFO as a picture",
                   2,
                   [](harness::Game& g) { MakeFifo(g, "graphics/title.png"); },
                   {"quenda-vox: cannot load ./graphics/title.png: not a regular file"},
                   [] {
                     StageRuns();
                     EXPECT_EQ(TitleSheet, -1);
                     EXPECT_GT(CommonSheet, 0);
                   },
                   nullptr});
  cases.push_back({"FIFO as the title music",
                   2,
                   [](harness::Game& g) { MakeFifo(g, "bgm/title.ogg"); },
                   {"quenda-vox: cannot load ./bgm/title.ogg: not a regular file"},
                   StageRuns,
                   nullptr});
  cases.push_back(
      {"FIFO as a scenery layer",
       2,
       [](harness::Game& g) { MakeFifo(g, "map/vexo1_2.lyr"); },
       {"quenda-vox: cannot load ./map/vexo1_2.lyr: cannot be opened (not a regular file)"},
       StageRuns,
       nullptr});
  // ---- 3: a stage whose ground did not load whole is not run ----
  cases.push_back({"empty ground layer",
                   3,
                   [](harness::Game& g) { Replace(g, "map/vexo1_col.lyr", ""); },
                   {"quenda-vox: cannot load ./map/vexo1_col.lyr: the file is empty",
                    NotBuilt("./map/vexo1_col.lyr")},
                   BackAtTheTitle,
                   nullptr});
  cases.push_back(
      {"short ground layer of the first chunk",
       3,
       [](harness::Game& g) {
         Replace(g, "map/vexo3_col.lyr", Generated("map/vexo3_col.lyr").substr(0, 100));
       },
       {"quenda-vox: cannot load ./map/vexo3_col.lyr: 100 bytes, not the 1296 of a 72 x 18 layer",
        NotBuilt("./map/vexo3_col.lyr")},
       BackAtTheTitle,
       nullptr});
  cases.push_back({"missing ground layer of the goal chunk",
                   3,
                   [](harness::Game& g) { fs::remove(g.DataDir() + "/map/vexo30_col.lyr"); },
                   {"quenda-vox: cannot load ./map/vexo30_col.lyr: cannot be opened",
                    NotBuilt("./map/vexo30_col.lyr")},
                   BackAtTheTitle,
                   nullptr});
  cases.push_back(
      {"short scenery layer: named, and the stage runs",
       3,
       [](harness::Game& g) {
         Replace(g, "map/vexo1_2.lyr", Generated("map/vexo1_2.lyr").substr(0, 50));
       },
       {"quenda-vox: cannot load ./map/vexo1_2.lyr: 50 bytes, not the 576 of a 32 x 18 layer"},
       StageRuns,
       nullptr});
  // ---- 4: every font is loaded on its own, and each that fails is named ----
  cases.push_back({"two fonts missing",
                   4,
                   [](harness::Game& g) {
                     fs::remove(g.DataDir() + "/graphics/font8.png");
                     fs::remove(g.DataDir() + "/graphics/font24.png");
                   },
                   {"quenda-vox: cannot load ./graphics/font8.png: No such file or directory",
                    "quenda-vox: cannot load ./graphics/font24.png: No such file or directory"},
                   [] {
                     StageRuns();
                     EXPECT_EQ(FontSheet[Font8], -1);
                     EXPECT_EQ(FontSheet[Font24], -1);
                     for (int f : {Font16, Font16Edge, Font8Edge, Font24Edge})
                       EXPECT_GT(FontSheet[f], 0) << f;
                   },
                   nullptr});
  // ---- 5: a damaged tile-animation file: named, its bad line ignored ----
  cases.push_back(
      {"garbled line in the tile animations",
       5,
       [](harness::Game& g) {
         Replace(g, "map/mapchips/vexo_deco.txt",
                 std::string("# base frames ticks\n80,4,8\n\x93\x07zz,q\x01\n96,2,24\n"));
       },
       {"quenda-vox: the tile animations ./map/mapchips/vexo_deco.txt are damaged: line 3 is no "
        "animation (tile, frames, ticks: three numbers, none 0) and ignored"},
       [] {
         StageRuns();
         const TileAnim* anims = LiveMap().layers[1].anims;
         EXPECT_EQ(anims[0].baseTile, 80);
         EXPECT_EQ(anims[0].frameCount, 4);
         EXPECT_EQ(anims[0].frameTicks, 8);
         EXPECT_EQ(anims[1].baseTile, 96);
         EXPECT_EQ(anims[1].frameCount, 2);
         EXPECT_EQ(anims[1].frameTicks, 24);
         EXPECT_EQ(anims[2].baseTile, 0);
       },
       nullptr});
  // ---- 6: a damaged music file is named once, whatever the scenes ----
  cases.push_back({"damaged title music",
                   6,
                   [](harness::Game& g) { Replace(g, "bgm/title.ogg", "OggS, but no more"); },
                   {"quenda-vox: cannot load ./bgm/title.ogg: not an intact Ogg Vorbis file"},
                   StageRuns,
                   nullptr});
  // ---- 7: a damaged map list: named with the line where reading stopped ----
  cases.push_back(
      {"map list cut after a comment",
       7,
       [](harness::Game& g) {
         Replace(g, "map/vexo1.txt", FirstLines(Generated("map/vexo1.txt"), 13));
       },
       {"quenda-vox: the map list ./map/vexo1.txt is damaged: reading stopped at line 13 (the list "
        "ends before a layer)",
        NotBuilt("./map/vexo1.txt")},
       BackAtTheTitle,
       nullptr});
  cases.push_back(
      {"map list naming no start point",
       7,
       [](harness::Game& g) {
         std::string list = Generated("map/vexo1.txt");
         list.replace(list.find("\n1\n"), 3, "\n0\n");
         Replace(g, "map/vexo1.txt", list);
       },
       {"quenda-vox: the map list ./map/vexo1.txt is damaged: reading stopped at line 6 (the list "
        "names no start point)",
        NotBuilt("./map/vexo1.txt")},
       BackAtTheTitle,
       nullptr});
  // A start point short of its last two fields takes them from the next
  // lines, and the list reads on until a name stands where a number must:
  // the line where reading stopped is not where the list went wrong, so the
  // entry that ran over its line is named too.
  cases.push_back(
      {"map list with a start point short of two fields",
       7,
       [](harness::Game& g) {
         std::string list = Generated("map/vexo1.txt");
         list.replace(list.find("start,0,0,64,192\n"), 17, "start,0,0\n");
         Replace(g, "map/vexo1.txt", list);
       },
       {"quenda-vox: the map list ./map/vexo1.txt is damaged: reading stopped at line 12 (the "
        "layer count is not a number; the start point that begins at line 7 takes fields from "
        "line 9 too: a field may be missing there)",
        NotBuilt("./map/vexo1.txt")},
       BackAtTheTitle,
       nullptr});
  // ---- 8: each damaged save is kept, at most five ----
  cases.push_back({"damaged save beside two kept ones",
                   8,
                   [](harness::Game& g) {
                     WriteBytes(g.SavePath(), kDamagedSave);
                     WriteBytes(g.SavePath() + ".bad", {1});
                     WriteBytes(g.SavePath() + ".bad.1", {2});
                   },
                   {"quenda-vox: the save file ./Data_b/savedata.sav is damaged (40 bytes, not "
                    "96); kept as ./Data_b/savedata.sav.bad.2, starting with the default "
                    "settings"},
                   [] {
                     StageRuns();
                     EXPECT_FALSE(SaveWritesHeld());
                   },
                   [](const fs::path& data) {
                     EXPECT_EQ(ReadBytes(data / "savedata.sav.bad"), Bytes{1});
                     EXPECT_EQ(ReadBytes(data / "savedata.sav.bad.1"), Bytes{2});
                     EXPECT_EQ(ReadBytes(data / "savedata.sav.bad.2"), kDamagedSave);
                     EXPECT_FALSE(fs::exists(data / "savedata.sav.bad.3"));
                     EXPECT_EQ(ReadBytes(data / "savedata.sav").size(), 96u);  // a new save
                   }});
  cases.push_back(
      {"damaged save with five kept already",
       8,
       [](harness::Game& g) {
         WriteBytes(g.SavePath(), kDamagedSave);
         for (const char* kept : {".bad", ".bad.1", ".bad.2", ".bad.3", ".bad.4"})
           WriteBytes(g.SavePath() + kept, {7});
       },
       {"quenda-vox: the save file ./Data_b/savedata.sav is damaged (40 bytes, not 96) and cannot "
        "be set aside (./Data_b/savedata.sav.bad to ./Data_b/savedata.sav.bad.4 all hold damaged "
        "saves already)" +
        kNothingSaved},
       [] {
         StageRuns();
         EXPECT_TRUE(SaveWritesHeld());
       },
       [](const fs::path& data) {
         EXPECT_EQ(ReadBytes(data / "savedata.sav"), kDamagedSave);
         EXPECT_EQ(ReadBytes(data / "savedata.sav.bad.4"), Bytes{7});
         EXPECT_FALSE(fs::exists(data / "savedata.sav.bad.5"));
         EXPECT_TRUE(TemporaryFilesIn(data).empty());
       }});
  return cases;
}

TEST(DamagedFiles, EachIsNamedOnStderrAndNothingIsLostOrHangs) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string("item ") + std::to_string(c.item) + ": " + c.name);
    // The program does not start without its pictures and maps (the data
    // folder's check, tests/game/data_check_test.cpp); what the loaders do
    // with each file is what they do when it goes bad while the game runs.
    harness::Options options;
    options.dataCheck = DataCheck::AsGiven;
    harness::Game game(options);
    c.prepare(game);
    // A FIFO that is waited on would hold the test for ever: the alarm ends it.
    alarm(60);
    std::string err;
    bool quit = false;
    if (c.asOtherUser) {
      err = PlayAsOtherUser(game, &quit);
    } else {
      testing::internal::CaptureStderr();
      quit = Play(game, c.during);
      err = testing::internal::GetCapturedStderr();
    }
    alarm(0);
    EXPECT_TRUE(quit);
    EXPECT_EQ(Lines(err), c.stderrLines);
    if (c.after) c.after(game.DataDir());
  }
}

}  // namespace
