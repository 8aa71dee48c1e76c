// The whole game, headless, on a fuzzed stage. Each input is up to four parts
// (see fuzz::kPartSeparator):
//   1. the map list, Data_b/map/vexo1.txt
//   2. the collision layer of chunk 3, Data_b/map/vexo3_col.lyr (a new game's
//      first chunk)
//   3. the base area's collision layer, Data_b/map/vexo1_col.lyr
//   4. the keys held frame by frame, one byte a frame (bits: right, left,
//      jump, pounce, up, down, pause), played for as many frames as there are
//      bytes (at least 48, repeating, and at most 300)
// A part that is missing keeps the generated file (or, for the keys, a run to
// the right with jumps). Every run starts the game in a private data folder,
// goes from the title into a new game, plays a few seconds after GO and
// quits through the window's close, as the player would (a stage whose ground
// did not load is not built: the game goes back to the title, and the run
// closes the window there); the game's globals are reset before and after, so
// that every run stands alone.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actor_state.h"
#include "fuzz/fuzz_support.h"
#include "game/game_main.h"
#include "map/map_info.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "screens/ready.h"
#include "screens/title.h"
#include "shell/save.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/find_task.h"

namespace {

// DirectInput scan codes.
constexpr int kKeyRight = 0xCD, kKeyLeft = 0xCB, kKeyUp = 0xC8, kKeyDown = 0xD0;
constexpr int kKeyZ = 0x2C, kKeyX = 0x2D, kKeyEscape = 0x01;

// Frames played after GO: one a byte of keys, within these bounds.
constexpr int kMinPlayFrames = 48;
constexpr int kMaxPlayFrames = 300;
// Upper bounds for the way there: the title's fade-in and fade-out, READY.
constexpr int kMaxTitleFrames = 300;
constexpr int kMaxReadyFrames = 400;

struct ReplacedFile {
  const char* path;  // under Data_b
  std::string original;
};
ReplacedFile g_files[3] = {
    {"map/vexo1.txt", {}}, {"map/vexo3_col.lyr", {}}, {"map/vexo1_col.lyr", {}}};

std::string g_save;  // a save file that asks for the smallest window

using harness::FindTask;

void PutInt(std::string& s, int offset, int32_t v) {
  for (int i = 0; i < 4; ++i)
    s[offset + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

void HoldKeys(uint8_t bits) {
  inspect::ReleaseAllKeys();
  static constexpr int kBitKeys[7] = {kKeyRight, kKeyLeft, kKeyZ,     kKeyX,
                                      kKeyUp,    kKeyDown, kKeyEscape};
  for (int b = 0; b < 7; ++b)
    if (bits & (1 << b)) inspect::SetKey(kBitKeys[b], true);
}

// Runs frames until pred holds; false when the game quit or max frames ran.
template <class Pred>
bool RunUntil(Pred pred, int max) {
  for (int i = 0; i < max; ++i) {
    if (!GameStep()) return false;
    if (pred()) return true;
  }
  return false;
}

// Whether the stage was built: a stage without ground (a damaged list, a
// collision layer that did not load) sends the game back to the title.
bool StageBuilt() { return FindTask<VexoReadyTask>() != nullptr; }

// Back at the title after a stage that could not be built: the title runs on
// and the window's close ends the game.
void QuitFromTheTitle() {
  FUZZ_CHECK(FindTask<VexoTitleScreenTask>() != nullptr);
  for (int f = 0; f < 10; ++f) FUZZ_CHECK(GameStep());
  inspect::RequestClose();
  FUZZ_CHECK(!GameStep());
}

// The title's own way into a new game: wait for the menu, confirm START
// GAME, wait for the fade-out and the stage (or the title built anew).
void ThroughTheTitle() {
  bool running = RunUntil(
      [] {
        const auto* title = FindTask<VexoTitleScreenTask>();
        return title != nullptr && title->state == TitlePhaseMenu && title->cursorAlpha > 0;
      },
      kMaxTitleFrames);
  FUZZ_CHECK(running);
  inspect::SetKey(kKeyZ, true);
  FUZZ_CHECK(GameStep());
  inspect::ReleaseAllKeys();
  running = RunUntil([] { return StageBuilt() || SceneFrameCounter == 0; }, kMaxTitleFrames);
  FUZZ_CHECK(running);
}

void Play(const std::optional<std::string_view>& keys, bool wholeWay) {
  if (wholeWay) {
    ThroughTheTitle();
  } else {
    // The request the title makes at the end of its fade-out, one frame in,
    // and READY moved on to its last frozen frames: the stage is built and
    // drawn frozen all the same, in a fraction of the frames.
    FUZZ_CHECK(GameStep());
    RequestedScene = SceneNewGame;
    FUZZ_CHECK(GameStep());
    FUZZ_CHECK(GameStep());
    VexoReadyTask* ready = FindTask<VexoReadyTask>();
    if (ready != nullptr)
      ready->frameCounter = std::max(ready->frameCounter, VexoReadyTask::kGoFrame - 3);
  }
  if (!StageBuilt()) {
    QuitFromTheTitle();
    return;
  }
  // READY: the world stands frozen until GO.
  FUZZ_CHECK(RunUntil([] { return !FreezeFlag; }, kMaxReadyFrames));
  const int frames =
      std::clamp(keys ? static_cast<int>(keys->size()) : 0, kMinPlayFrames, kMaxPlayFrames);
  for (int f = 0; f < frames; ++f) {
    uint8_t bits;
    if (keys && !keys->empty()) {
      bits = static_cast<uint8_t>((*keys)[static_cast<size_t>(f) % keys->size()]);
    } else {
      bits = 1 | (f % 12 < 5 ? 4 : 0);  // right, with a jump now and then
    }
    HoldKeys(bits);
    if (!GameStep()) return;  // the keys may well have chosen EXIT GAME
  }
  inspect::ReleaseAllKeys();
  inspect::RequestClose();
  FUZZ_CHECK(!GameStep());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string data = fuzz::PrivateFolder() + "/Data_b";
  std::vector<std::string> except;
  for (ReplacedFile& f : g_files) {
    except.push_back(f.path);
    f.original = fuzz::ReadFile(fuzz::DataDir() + "/" + f.path);
  }
  fuzz::LinkDataFolder(data, except);
  g_save.assign(SaveData::kSize, '\0');
  PutInt(g_save, SaveData::bgmVolumePercent, 80);
  PutInt(g_save, SaveData::seVolumeTenths, 10);
  PutInt(g_save, SaveData::windowScale, 1);
  PutInt(g_save, SaveData::formatNumber, SaveData::kFormatNumber);
  std::memcpy(&g_save[SaveData::normalVersion], kVersionText, 6);
  std::memcpy(&g_save[SaveData::randomVersion], kVersionText, 6);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  const auto parts = fuzz::SplitInput(input, size, 4);
  fuzz::EnterPrivateFolder();
  for (int i = 0; i < 3; ++i)
    fuzz::WriteFile("Data_b/" + std::string(g_files[i].path),
                    parts[i] ? *parts[i] : std::string_view(g_files[i].original));
  fuzz::WriteFile(std::string("Data_b/") + kSaveFileName, g_save);

  ResetProgramState();
  inspect::UseHeadless(true);
  inspect::SetClockStep(20000);  // the frame pacing never has to wait
  inspect::ReleaseAllKeys();
  inspect::SetXInputPad(nullptr);
  inspect::SetDirectInputPad(nullptr);
  // Its map files are fuzzed, damaged as often as not: the game plays
  // whatever loads, as it does when a file goes bad while it runs (the
  // program's own start refuses a folder that is not whole).
  FUZZ_CHECK(GameStartup({}, DataCheck::AsGiven) == 0);
  FUZZ_CHECK(WindowScale == 1);
  // One input in sixteen goes the whole way through the title and READY.
  Play(parts[3], fuzz::HashBytes(input, size) % 16 == 0);
  // Whatever the keys did, the platform is down now or is taken down here.
  ResetProgramState();
  PlatformEnd();
  fuzz::EnterPrivateFolder();
  return 0;
}
