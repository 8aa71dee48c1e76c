#include "game/game_main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "actors/actor_state.h"
#include "actors/stage_start.h"
#include "game/data_check.h"
#include "game/replay_state.h"
#include "game/scene.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "map/solid_rects.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "screens/pause_menu.h"
#include "screens/speedometer.h"
#include "screens/status_display.h"
#include "shell/collision.h"
#include "shell/game_files.h"
#include "shell/input.h"
#include "shell/replay.h"
#include "shell/report.h"
#include "shell/save.h"
#include "shell/screen_override.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"

namespace {

// The last part of a frame's wait is spun rather than slept: a thread that
// sleeps to an absolute deadline wakes up some time after it, a few tens of
// microseconds on a quiet machine, now and then a millisecond or more when
// the system is busy elsewhere (a virtual machine's host, most of all). The
// sleep ends early by a margin that follows those wake-ups: a wake-up later
// than half the margin sets it to one and a half times that lateness (plus
// the least margin) for the next frames, and the margin falls back by 1/16 of
// its excess a frame. Late wake-ups come in bursts, so the frames after the
// first late one start on time, and a quiet machine spins only the least
// margin. (Measured with bench/desktop_bench.sh against a bare SDL window:
// that is what keeps the frames' starts within 200 us of their deadline at
// the 99th percentile for a few hundredths of a core.)
constexpr int64_t kLeastSpinMicroseconds = 100;
constexpr int64_t kMostSpinMicroseconds = 3000;

// Opens the pause menu or ends the pause.
void HandlePause() {
  if (Paused) {
    if (PauseResumeRequest) {
      PauseResumeRequest = false;
      Paused = false;
      // A pause opened during a miss ends with the world still frozen; the
      // player's revive lifts the freeze.
      if (!MissPending) FreezeFlag = false;
      ResumeBgm();
    }
    return;
  }
  if (ButtonPressed(PauseButtonMask) && Pausable) {
    Paused = true;
    FreezeFlag = true;
    OpenPauseMenu();
  }
}

void TakeOverHiScore() {
  HiScoreRecord& record = HiScores[RandomMode];
  if (Score > record.score) {
    record.score = Score;
    std::memset(record.version, 0, sizeof record.version);
    std::memcpy(record.version, kVersionText, sizeof kVersionText);
    NewRecordFlag = true;
  }
}

void PresentOffscreen() {
  SetDrawTarget(BackBuffer);
  ClearDrawTarget();
  DrawStretched(0, 0, kLogicalWidth * WindowScale, kLogicalHeight * WindowScale, Offscreen, false);
  PresentFrame();
  SetDrawTarget(Offscreen);
}

// Frames are at least 16666 us apart, measured from the end of the previous
// wait; a late frame is not caught up. Spinning on the clock for the whole
// wait would keep a core busy all the time the game runs: the wait sleeps
// until shortly before the deadline and spins only the rest, so each frame
// still starts on the microsecond.
int64_t g_spinMicroseconds = kLeastSpinMicroseconds;

void PaceFrame() {
  const int64_t deadline = FrameTimeStamp + kFrameMicroseconds;
  const int64_t late = SleepUntilMicroseconds(deadline - g_spinMicroseconds);
  if (2 * late > g_spinMicroseconds)
    g_spinMicroseconds = std::min(late + late / 2 + kLeastSpinMicroseconds, kMostSpinMicroseconds);
  else
    g_spinMicroseconds -= (g_spinMicroseconds - kLeastSpinMicroseconds) / 16;
  while (NowMicroseconds() < deadline) {
  }
  FrameTimeStamp = NowMicroseconds();
}

// Whether frames are drawn and shown, and whether they wait for their time
// (a replay at 4x speed, a verification as fast as it goes).
bool g_present = true;
bool g_pace = true;

// Says once why the game leaves when nobody closed its window.
void SayWhyLeaving() {
  const std::string reason = QuitReason();
  if (reason.empty()) return;
  const bool saves = !ReplayHoldsSaves() && !SaveWritesHeld();
  std::fprintf(stderr, "quenda-vox: %s; %s\n", reason.c_str(),
               saves ? "saving and quitting" : "quitting");
}

void RunFrame() {
  if (PumpMessages() != 0) {
    SayWhyLeaving();
    RequestedScene = SceneQuit;
    return;
  }
  PollInput();
  ReplayOnInput();
  HandlePause();
  ClearDrawLayers();
  EnterMapLayers();
  if (!FreezeFlag) TileAnimClock = SceneFrameCounter;
  SweepDeadTasks();
  if (!FreezeFlag && !Paused) RunCollisionPass();
  RunUpdatePass();
  StepBgmFade();
  if (g_present) {
    ClearDrawTarget();
    RunDrawPass();
    PresentOffscreen();
  }
  TakeOverHiScore();
  if (SaveRequest) {
    WriteSettings();
    SaveRequest = false;
  }
  ++SceneFrameCounter;
  ReplayOnFrameEnd();
  if (g_pace) PaceFrame();
}

// Leaves the scene and builds the one RequestedScene names; false when that
// is the quit, after the platform has been shut down.
bool ChangeScene() {
  LeaveScene();
  if (RequestedScene == SceneTitle || RequestedScene == SceneNewGame ||
      RequestedScene == SceneNextStage) {
    if (RequestedScene == SceneNewGame) ReplayOnNewGame();
    BuildScene();
    return true;
  }
  // The maps hold sheet handles: give them back while the platform stands.
  for (MapInfo& map : MapTable) map.Release();
  PlatformEnd();
  return false;
}

}  // namespace

int GameStartup(const LaunchOptions& launch, DataCheck check) {
  // First: a hang-up during the start-up (a damaged save may be set aside
  // below) ends the game at its first frame, through its quit.
  CatchHangUpSignal();
  SetReplayStateSource(ReplayStateLine);
  SetLogFileEnabled(false);
  // The data folder becomes the working folder: every later path is relative
  // to it. Without one, or with a folder that holds nothing of the game, the
  // game would open a black window that nothing can be done in: it does not
  // start.
  // A playback (--replay, --verify) writes nothing.
  const bool writes = !ReplayHoldsSaves();
  LocateGameFiles(launch.dataFolder, ProgramFolder(), writes);
  if (DataFolder().empty()) return kExitCannotRun;
  if (const std::string missing = MissingGameData(DataFolder()); !missing.empty()) {
    std::fprintf(stderr, "quenda-vox: %s is not the game's data folder: %s\n", DataFolder().c_str(),
                 missing.c_str());
    return kExitCannotRun;
  }
  if (const std::string missing =
          check == DataCheck::Whole ? FirstMissingGameFile(DataFolder()) : std::string();
      !missing.empty()) {
    std::fprintf(stderr, "quenda-vox: the data folder %s is not whole: %s; the game cannot start\n",
                 DataFolder().c_str(), missing.c_str());
    return kExitCannotRun;
  }
  // One copy per save: a second copy would write its settings and records
  // over the first one's. Taken before the save is read.
  const WriteLock lock = writes ? LockWrittenFiles() : WriteLock::Held;
  if (lock == WriteLock::AnotherCopy) {
    std::fprintf(stderr, "quenda-vox: another copy of %s is already running\n", kWindowCaption);
    return kExitAlreadyRunning;
  }
  // Started from Explorer, nobody reads what the game says: it goes into a
  // log beside the save (platform/console.h; a no-op elsewhere, whose test
  // is scripts/wine-window.sh). Only the copy that holds the lock writes it.
  if (writes && lock == WriteLock::Held)  // mutants: skip: the Windows log's, a no-op on POSIX
    os::LogKeptStandardError(WrittenFilesFolder());  // mutants: skip: a no-op on POSIX
  if (SetWorkingFolder(DataFolder().c_str()) != 0) {
    std::fprintf(stderr, "quenda-vox: cannot enter the data folder %s\n", DataFolder().c_str());
    return kExitCannotRun;
  }
  // Narrow text handed to the platform is UTF-8. (No locale is set: the game
  // formats no text through the C library's locale.)
  SetNarrowCodePage(65001);
  for (HiScoreRecord& record : HiScores) {
    record.score = 0;
    std::memset(record.version, 0, sizeof record.version);
    std::memcpy(record.version, kVersionText, sizeof kVersionText);
  }
  ReadSaveData();
  if (lock == WriteLock::Unsure) HoldSaveWrites();
  OverrideScreenMode(launch.screenMode);
  FitWindowScale();
  SetLogFileEnabled(false);
  SetWindowCaption(kWindowCaption);
  SetScreenMode(kLogicalWidth * WindowScale, kLogicalHeight * WindowScale, 32, 60);
  if (FullScreen) {
    SetFullScreenScaling(1, 0);
    WindowScale = 2;
    ChangeWindowMode(false);
  } else {
    SetFullScreenScaling(0, 0);
    ChangeWindowMode(true);
  }
  FillExtraLifeScores();
  ExtraLifeCount = 0;
  if (PlatformInit() == -1) return -1;

  Offscreen = MakeOffscreen(kLogicalWidth, kLogicalHeight, false);
  SetDrawTarget(Offscreen);
  SetClipRect(0, 0, kLogicalWidth, kLogicalHeight);
  InitSound();
  ReloadSheets();
  LoadFontSheets();
  InitInput();
  LoadBgm(BgmStart);
  LoadBgm(BgmStage);
  FrameTimeStamp = 0;
  RequestedScene = SceneTitle;
  BuildScene();
  return 0;
}

bool GameStep() {
  RunFrame();
  if (RequestedScene == SceneStay) return true;
  ReplayOnSceneRequest(RequestedScene);
  return ChangeScene();
}

bool SwitchScene(int request) {
  RequestedScene = request;
  ReplayOnSceneRequest(request);
  return ChangeScene();
}

void SetFramePresentation(bool present, bool pace) {
  g_present = present;
  g_pace = pace;
}

bool IdleFrame() {
  if (PumpMessages() != 0) {
    SayWhyLeaving();
    return false;
  }
  PresentOffscreen();
  PaceFrame();
  return true;
}

int GameMain(const LaunchOptions& launch) {
  if (const int started = GameStartup(launch); started != 0) return started;
  while (GameStep()) {
  }
  return 0;
}

void ResetProgramState() {
  for (MapInfo& map : MapTable) map.Release();
  ResetSolidRects();
  MapPixelWidth = MapPixelHeight = 0;
  DeleteAllTasks();
  ClearDrawLayers();
  ResetShellState();
  ResetInputState();
  ResetSoundState();
  ResetSheetState();
  ForgetReportedFiles();
  ResetSaveState();
  ResetGameFiles();
  ResetScreenModeOverride();
  ResetActorProgramState();
  ResetHudState();
  ResetSpeedometerState();
  ResetReplayState();
  SetFramePresentation(true, true);
  g_spinMicroseconds = kLeastSpinMicroseconds;
}
