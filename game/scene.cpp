#include "game/scene.h"

#include <cstdio>
#include <string>

#include "actors/actor_state.h"
#include "actors/camera.h"
#include "actors/stage_start.h"
#include "map/compose.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "platform/platform.h"
#include "screens/ready.h"
#include "screens/speedometer.h"
#include "screens/status_display.h"
#include "screens/title.h"
#include "shell/effects.h"
#include "shell/replay.h"
#include "shell/report.h"
#include "shell/save.h"
#include "shell/screen_override.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"

namespace {

// The values every scene starts with.
void ResetForEveryScene() {
  ResetActorStateForScene();
  PowerMode = false;
  MissPending = false;
  PauseResumeRequest = false;
  FreezeFlag = false;
  TimerRunning = true;
}

// The title and a new game start a game from nothing.
void ResetForNewGame() {
  // Nothing of the game before carries over (the train's car tables, the
  // next bonus item, the train's slow-down): every game of a run starts from
  // the same values as the first, so that its replay plays back alike.
  ResetActorProgramState();
  Lives = 2;
  Stage = 1;
  Score = 0;
  NewRecordFlag = false;
  SpeedLevel = 2;
  Misses = 0;
  PlayerHp = 1;
  TimeLeft = 10800;
}

// Five chunk numbers 2..8, each redrawn (up to ten times) while it equals the
// one before it.
void DrawChunks(int d[5]) {
  for (int k = 0; k < 5; ++k) d[k] = RandomInt(6) + 2;
  for (int k = 1; k < 5; ++k)
    for (int redraws = 0; d[k] == d[k - 1] && redraws < 10; ++redraws) d[k] = RandomInt(6) + 2;
}

// The tasks of every stage scene: the population, the fade-in and the camera.
void CreateStageTasks() {
  MapInfo& map = LiveMap();
  CameraX = map.scrollX;
  CameraY = map.scrollY;
  CreateStageStartTask();
  new BlackOutOffTask();
  CreateCameraTask();
  MapPixelWidth = map.widthTiles * kTileSize;
  MapPixelHeight = map.heightTiles * kTileSize;
}

void BuildTitle() {
  CreateTitleScreenTask();
  PlayBgm(BgmTitle);
  RequestedScene = SceneStay;
}

// A stage is built only when its ground loaded: false (and back to the title,
// as if the game had ended there) otherwise.
bool BuildStageScene(int request) {
  int chunks[5];
  ChooseChunks(request, Stage, RandomMode, chunks);
  std::string groundFailure;
  if (!BuildStage(chunks[0], chunks[1], chunks[2], chunks[3], chunks[4], &groundFailure)) {
    ReportOnce("stage " + std::to_string(Stage) + " cannot be built: " + ShownPath(groundFailure) +
               " did not load, so the stage would have no ground; back to the title");
    LiveMap().Release();
    RequestedScene = SceneTitle;
    ExtraLifeCount = 0;
    ResetForNewGame();
    BuildTitle();
    return false;
  }
  RequestedScene = SceneStay;
  if (request == SceneNewGame) {
    // The world waits frozen for the ready prompt.
    CreateReadyTask();
    EnsureSpeedometer();
    EnsureStatusDisplay();
    Pausable = false;
    TimerRunning = false;
    FreezeFlag = true;
  } else {
    Pausable = true;
  }
  CreateStageTasks();
  return true;
}

}  // namespace

void LeaveScene() {
  WriteSettings();
  Paused = false;
  Pausable = false;
  SaveRequest = false;
  if (RequestedScene == SceneTitle) ExtraLifeCount = 0;
  DeleteAllTasks();
  FreezeFlag = false;
  PauseResumeRequest = false;
  ReapplySeVolume();
}

void BuildScene() {
  for (auto& group : TaskList)
    for (Character*& slot : group) slot = nullptr;
  for (int32_t& count : TaskCount) count = 0;
  LiveMap().Release();
  ResetForEveryScene();
  if (RequestedScene == SceneTitle || RequestedScene == SceneNewGame) ResetForNewGame();
  SceneFrameCounter = 0;
  switch (RequestedScene) {
    case SceneTitle:
      BuildTitle();
      break;
    case SceneNewGame:
    case SceneNextStage:
      BuildStageScene(RequestedScene);
      break;
    default:
      RequestedScene = SceneStay;
      break;
  }
}

void ChooseChunks(int request, int stage, int randomMode, int out[5]) {
  for (int k = 0; k < 5; ++k) out[k] = 0;
  if (randomMode == 0) {
    if (request == SceneNewGame) {
      SeedRandom(3);
      out[0] = 3;
      out[1] = 30;
      return;
    }
    SeedRandom(static_cast<uint32_t>(stage <= 4 ? stage + 2 : stage + 3));
    static const int kFixed[3][5] = {{4, 7, 30, 0, 0}, {2, 8, 6, 30, 0}, {3, 5, 4, 2, 30}};
    if (stage >= 2 && stage <= 4) {
      for (int k = 0; k < 5; ++k) out[k] = kFixed[stage - 2][k];
      return;
    }
    int d[5];
    DrawChunks(d);
    for (int k = 0; k < 4; ++k) out[k] = d[k];
    out[4] = 30;
    return;
  }
  // The clock's seed; a replay records it (or plays it back).
  SeedRandom(ReplayOutsideSeed());
  int d[5];
  DrawChunks(d);
  // One drawn chunk for a new game, then one more per stage up to four,
  // followed by the goal chunk.
  const int drawn = request == SceneNewGame ? 1 : (stage >= 4 ? 4 : (stage < 2 ? 1 : stage));
  for (int k = 0; k < drawn; ++k) out[k] = d[k];
  out[drawn] = 30;
}
