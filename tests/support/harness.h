// The headless harness: runs the real game (start-up, scene cycle and frame
// loop) on the headless platform backend, in a private working folder, with
// scripted input, and gives tests the 512 x 288 screen, the sound state and
// every global of the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/command_line.h"
#include "game/game_main.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/task.h"
#include "tests/support/find_task.h"

namespace harness {

// DirectInput scan codes of the keys the game reads.
enum Key : int {
  KeyEscape = 0x01,
  KeyBackspace = 0x0E,
  KeyW = 0x11,
  KeyEnter = 0x1C,
  KeyA = 0x1E,
  KeyS = 0x1F,
  KeyD = 0x20,
  KeyK = 0x25,
  KeyL = 0x26,
  KeySemicolon = 0x27,
  KeyZ = 0x2C,
  KeyX = 0x2D,
  KeyC = 0x2E,
  KeySpace = 0x39,
  KeyUp = 0xC8,
  KeyLeft = 0xCB,
  KeyRight = 0xCD,
  KeyDown = 0xD0,
  KeyDelete = 0xD3,
};

struct Options {
  // Make the data folder at all (without it the game starts in the bare
  // working folder).
  bool dataFolder = true;
  // Link the generated data folder's contents into the working folder.
  bool withData = true;
  // The data folder to link (empty: the one the build generated).
  std::string dataSource;
  // Entries of the data folder to leave out (e.g. "bgm/title.ogg", "map").
  std::vector<std::string> omit;
  // Whether start-up checks that the data folder is whole, as the program
  // does (hand-made worlds hold only what they need: DataCheck::AsGiven).
  DataCheck dataCheck = DataCheck::Whole;
  // Bytes of a save file to put in place before start-up (none when empty).
  std::vector<uint8_t> saveFile;
  bool withSaveFile = false;
};

class Game {
 public:
  explicit Game(const Options& options = {});
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Start-up and the first scene, with what a command line would ask for.
  // Returns the start-up result (0 or -1).
  int Start(const LaunchOptions& launch = {});
  // One frame (and the scene change it may end with). Returns false once the
  // game has quit.
  bool Frame();
  // Up to n frames; stops early when the game quits. Returns the frames run.
  int Frames(int n);
  // Frames until pred() holds (checked after each frame) or max frames ran.
  // Returns true when pred() held.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames);
  bool Running() const { return running_; }
  // Closes the window: the next frame leaves the scene and quits.
  void CloseWindow() { inspect::RequestClose(); }

  // Keys stay held until released.
  void Hold(int scanCode) { inspect::SetKey(scanCode, true); }
  void Release(int scanCode) { inspect::SetKey(scanCode, false); }
  void ReleaseAll() { inspect::ReleaseAllKeys(); }
  // Holds the key for one frame, then releases it and runs one more frame.
  void Tap(int scanCode);

  // The 512 x 288 logical screen as the last frame drew it.
  const plat::Surface& Screen() const;
  uint32_t ScreenPixel(int x, int y) const;
  // Pixels of the window's last frame unlike the logical screen enlarged by
  // the window scale (each pixel a square from the top-left corner); the
  // window's whole size when it is not the screen's times the scale.
  int WindowPixelsUnlikeTheScreen() const;
  // Writes the screen as PNG into the test output folder
  // (QUENDA_TEST_OUTPUT or /tmp/quenda-test-output); returns the path.
  std::string SaveScreen(const std::string& name) const;

  // The working folder (it holds Data_b/) and the data folder inside it: a
  // folder of SharedTempRoot(), so that a test may play in it as another
  // user.
  const std::string& Dir() const { return dir_; }
  std::string DataDir() const { return dir_ + "/Data_b"; }
  std::string SavePath() const { return DataDir() + "/savedata.sav"; }
  // The user's data folder while the game runs ($XDG_DATA_HOME, on Windows
  // %LOCALAPPDATA%): where it writes outside the portable layout is
  // UserDataDir() + "/quenda-vox".
  std::string UserDataDir() const { return dir_ + "/user-data"; }
  std::vector<uint8_t> ReadSaveFile() const;

 private:
  std::string dir_;
  std::string oldCwd_;
  std::optional<std::string> oldUserData_;  // the user's data folder's variable
  DataCheck dataCheck_;
  bool started_ = false;
  bool running_ = false;
};

// Where tests put pictures for people to look at.
std::string OutputDir();

// A new empty folder, prefix-<unique>, under the system's temporary folder.
std::filesystem::path MakeTempFolder(const std::string& prefix);
// The folder of this test program's own (mode 0755) that holds what its tests
// share with another user, such as the game's folder that a test run as root
// plays the game in as the nobody user: in the system's temporary folder when
// every user may pass through it, else in /tmp (a private TMPDIR, mode 0700,
// stays this user's alone). Made at its first use, removed when the test
// program ends. (On Windows: the temporary folder.)
std::filesystem::path SharedTempRoot();
// A new empty folder, prefix-<unique>, in SharedTempRoot(), mode 0755.
std::filesystem::path MakeSharedTempFolder(const std::string& prefix);
// Puts the file `target` at `link`: a symbolic link where the system makes
// them for everyone, a copy on Windows.
void LinkFile(const std::filesystem::path& target, const std::filesystem::path& link);
// Sets (overwrites) an environment variable of this process.
void SetEnvironment(const char* name, const char* value);

}  // namespace harness
