/*
 * Makes the folders the tests work in and drives the real game headless through Game. The
 * constructor makes a working folder under SharedTempRoot(), fills Data_b with links to the data
 * and an optional save file, points the user-data variable into that folder, resets the program
 * state, sets up the headless backend and changes into the folder. The destructor undoes these
 * steps in reverse. Start must succeed before Frame, Frames, RunUntil or Tap run the game, because
 * Frame returns false while running_ is unset.
 */
#include "tests/support/harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "game/game_main.h"
#include "shell/shell_state.h"
#include "tests/support/environment.h"

namespace fs = std::filesystem;

namespace harness {

namespace {

#ifndef _WIN32
// Whether every user may pass through the folder: each folder on its way,
// from the root down, lets others search it.
bool EveryUserPassesThrough(const fs::path& dir) {
  std::error_code error;
  // Resolving symbolic links makes the walk check the real folders; a path that cannot be resolved
  // counts as not passable.
  fs::path at = fs::canonical(dir, error);
  if (error) return false;
  for (;;) {
    struct stat st {};
    if (stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0)
      return false;
    // The loop stops at the root because the root's parent_path is the root itself. For example,
    // /tmp/a is checked as /tmp/a, then /tmp, then /.
    if (at == at.root_path()) return true;
    at = at.parent_path();
  }
}

// The folder behind SharedTempRoot(). Only the process that made it removes
// it: a forked child that ends through exit() leaves it to the test program.
class SharedRoot {
 public:
  // The owner's pid is recorded here so that a forked child, whose getpid differs, skips the
  // removal when its static objects are destroyed.
  SharedRoot() : owner_(getpid()) {
    const fs::path temp = fs::temp_directory_path();
    const fs::path base = EveryUserPassesThrough(temp) ? temp : fs::path("/tmp");
    std::string name = (base / "quenda-tests-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the string's writable buffer. Without
    // this folder no shared folder can be made, so a failure aborts the program.
    if (mkdtemp(name.data()) == nullptr) {
      std::perror(("tests: cannot make the shared temporary folder " + name).c_str());
      std::abort();
    }
    path_ = name;
    // mkdtemp makes the folder 0700; widening it to 0755 lets another user reach the folders
    // inside.
    fs::permissions(path_, fs::perms(0755));
  }
  ~SharedRoot() {
    std::error_code error;
    if (getpid() == owner_) fs::remove_all(path_, error);
  }
  SharedRoot(const SharedRoot&) = delete;
  SharedRoot& operator=(const SharedRoot&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
  pid_t owner_;
};
#endif

}  // namespace

std::string OutputDir() {
  const char* env = std::getenv("QUENDA_TEST_OUTPUT");
  // An empty QUENDA_TEST_OUTPUT counts as unset.
  std::string dir = env && *env ? env : "/tmp/quenda-test-output";
  fs::create_directories(dir);
  return dir;
}

std::filesystem::path MakeTempFolder(const std::string& prefix) {
  static int serial = 0;
  for (;;) {
    const fs::path dir = fs::temp_directory_path() /
                         (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    // create_directory returns false when the name already exists, so the loop tries the next
    // serial. The pid keeps concurrent test programs apart.
    if (fs::create_directory(dir)) return dir;
  }
}

std::filesystem::path SharedTempRoot() {
#ifdef _WIN32
  return fs::temp_directory_path();
#else
  // A function-local static is made at its first call and destroyed at program exit, which is when
  // the owner removes the folder.
  static const SharedRoot root;
  return root.Path();
#endif
}

std::filesystem::path MakeSharedTempFolder(const std::string& prefix) {
  static int serial = 0;
  for (;;) {
    const fs::path dir = SharedTempRoot() /
                         (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    if (fs::create_directory(dir)) {
      // The mode is set after creation because the umask may have narrowed it.
      fs::permissions(dir, fs::perms(0755));
      return dir;
    }
  }
}

void LinkFile(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
  fs::copy_file(target, link);
#else
  fs::create_symlink(target, link);
#endif
}

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

Game::Game(const Options& options) : dataCheck_(options.dataCheck) {
  char cwd[4096];
  // If getcwd fails, "." is kept so that the destructor's chdir still has a target.
  oldCwd_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
  dir_ = MakeSharedTempFolder("quenda-game").string();
  if (options.dataFolder)
    fs::create_directories(DataDir());
  else
    fs::create_directories(dir_);
  if (options.dataFolder && options.withData) {
    const fs::path data = options.dataSource.empty() ? QUENDA_DATA_DIR : options.dataSource;
    // Folders are copied as folders of links, so that a test can leave out
    // single files; the save file is never shared.
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
      const fs::path rel = fs::relative(entry.path(), data);
      const std::string relText = rel.generic_string();
      // rfind(x, 0) == 0 is a prefix test, so this skips relative paths that begin with a dot. An
      // omit entry skips that exact entry and everything under it: "map" skips "map" and
      // "map/a.bin" but not "mapx".
      bool skip = relText == "savedata.sav" || relText.rfind(".", 0) == 0;
      for (const std::string& o : options.omit)
        if (relText == o || relText.rfind(o + "/", 0) == 0) skip = true;
      if (skip) continue;
      const fs::path target = fs::path(DataDir()) / rel;
      if (entry.is_directory()) {
        fs::create_directories(target);
      } else {
        // The parent folder is made first, because a skipped or not yet visited folder leaves no
        // place for the link.
        fs::create_directories(target.parent_path());
        LinkFile(entry.path(), target);
      }
    }
  }
  // This is written after the link loop, which never places savedata.sav. With withSaveFile set,
  // an empty saveFile still makes an empty file.
  if (options.withSaveFile) {
    std::ofstream out(SavePath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(options.saveFile.data()),
              static_cast<std::streamsize>(options.saveFile.size()));
  }
  // Files the game writes outside the portable layout stay in the test's
  // folder too.
  oldUserData_ = test_env::Get(test_env::kUserDataVariable);
  test_env::Set(test_env::kUserDataVariable, UserDataDir());
  ResetProgramState();
  inspect::UseHeadless(true);
  inspect::SetClockStep(1);
  inspect::ReleaseAllKeys();
  inspect::SetXInputPad(nullptr);
  inspect::SetDirectInputPad(nullptr);
  inspect::SetDisplayRoom(0, 0);   // no display to fit a window on
  inspect::RecordSoundLog(false);  // starts the record empty
  inspect::RecordSoundLog(true);
  // The game finds Data_b relative to the working folder, so a failed chdir would run it somewhere
  // else; the program aborts instead.
  if (chdir(dir_.c_str()) != 0) std::abort();
}

Game::~Game() {
  // Leave without a save: the test is over. The map gives its sheets back
  // while the platform still stands.
  ResetProgramState();
  // PlatformEnd runs only when start-up succeeded and the game has not quit.
  if (running_) PlatformEnd();
  inspect::RecordSoundLog(false);
  inspect::ReleaseAllKeys();
  // The old folder is restored before dir_ is removed, so the process does not stay in a removed
  // folder.
  if (chdir(oldCwd_.c_str()) != 0) std::abort();
  test_env::Set(test_env::kUserDataVariable, oldUserData_);
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(dir_, ec);
}

int Game::Start(const LaunchOptions& launch) {
  started_ = true;
  const int result = GameStartup(launch, dataCheck_);
  // started_ is set even when start-up fails; only a result of 0 lets frames run.
  running_ = result == 0;
  return result;
}

bool Game::Frame() {
  if (!running_) return false;
  // Once GameStep returns false, running_ stays false, and every later call returns false without
  // stepping.
  running_ = GameStep();
  return running_;
}

int Game::Frames(int n) {
  int ran = 0;
  while (ran < n && Frame()) ++ran;
  return ran;
}

bool Game::RunUntil(const std::function<bool()>& pred, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    // When the game quits, pred() is checked once more, so a state reached on the last frame still
    // counts. A maxFrames of 0 returns false without checking pred().
    if (!Frame()) return pred();
    if (pred()) return true;
  }
  return false;
}

// Tap takes two frames: one with the key down and one with it up, so the game sees both edges.
void Game::Tap(int scanCode) {
  Hold(scanCode);
  Frame();
  Release(scanCode);
  Frame();
}

const plat::Surface& Game::Screen() const {
  static const plat::Surface empty;
  const plat::Surface* s = inspect::GraphPixels(Offscreen);
  // Before any offscreen graph exists, a default empty surface is returned instead.
  return s ? *s : empty;
}

uint32_t Game::ScreenPixel(int x, int y) const {
  const plat::Surface& s = Screen();
  if (x < 0 || y < 0 || x >= s.w || y >= s.h) return 0;
  return s.Row(y)[x];
}

int Game::WindowPixelsUnlikeTheScreen() const {
  const plat::Surface& shown = inspect::LastPresented();
  const plat::Surface& picture = Screen();
  const int scale = WindowScale;
  // When the sizes disagree, every window pixel counts as wrong.
  if (shown.w != picture.w * scale || shown.h != picture.h * scale) return shown.w * shown.h;
  int wrong = 0;
  for (int y = 0; y < shown.h; ++y)
    for (int x = 0; x < shown.w; ++x)
      wrong += (shown.Row(y)[x] & 0xFFFFFF) != (picture.Row(y / scale)[x / scale] & 0xFFFFFF);
  return wrong;
}

std::string Game::SaveScreen(const std::string& name) const {
  const std::string path = OutputDir() + "/" + name + ".png";
  inspect::SavePng(path, Screen());
  return path;
}

std::vector<uint8_t> Game::ReadSaveFile() const {
  std::ifstream in(SavePath(), std::ios::binary);
  // A missing save file reads as an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

}  // namespace harness
