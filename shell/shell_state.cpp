/*
 * Defines the shared shell and game globals with their program-start values; ResetShellState
 * writes the same values back, and FillExtraLifeScores derives the extra-life thresholds.
 */
#include "shell/shell_state.h"

#include <cstring>

int RequestedScene = SceneTitle;
bool FreezeFlag = false;
bool Paused = false;
bool Pausable = false;
bool PauseResumeRequest = false;
bool MissPending = false;
bool SaveRequest = false;
int32_t Offscreen = 0;
int WindowScale = 2;
bool FullScreen = false;
int SceneFrameCounter = 0;
int64_t FrameTimeStamp = 0;
int TileAnimClock = 0;

HiScoreRecord HiScores[2] = {{0, "  1.00"}, {0, "  1.00"}};
bool NewRecordFlag = false;
int32_t ExtraLifeScores[20] = {};
int ExtraLifeCount = 0;
bool UpJumps = false;
bool RandomModeUnlocked = false;
int32_t Achievements[8] = {};

int32_t Score = 0;
int32_t Lives = 2;
int32_t Stage = 1;
int32_t TimeLeft = 10800;
int32_t SpeedLevel = 2;
int32_t Misses = 0;
bool PowerMode = false;
int RandomMode = 0;
bool TimerRunning = true;
int CameraX = 0;
int CameraY = 0;

void ResetShellState() {
  RequestedScene = SceneTitle;
  FreezeFlag = Paused = Pausable = PauseResumeRequest = MissPending = SaveRequest = false;
  Offscreen = 0;
  WindowScale = 2;
  FullScreen = false;
  SceneFrameCounter = 0;
  FrameTimeStamp = 0;
  TileAnimClock = 0;
  for (HiScoreRecord& r : HiScores) {
    r.score = 0;
    // The whole buffer is zeroed before the text is copied, so the bytes after it are zero and the
    // field stays zero-terminated whatever it held before.
    std::memset(r.version, 0, sizeof r.version);
    std::memcpy(r.version, kVersionText, sizeof kVersionText);
  }
  NewRecordFlag = false;
  std::memset(ExtraLifeScores, 0, sizeof ExtraLifeScores);
  ExtraLifeCount = 0;
  UpJumps = RandomModeUnlocked = false;
  std::memset(Achievements, 0, sizeof Achievements);
  Score = 0;
  Lives = 2;
  Stage = 1;
  TimeLeft = 10800;
  SpeedLevel = 2;
  Misses = 0;
  PowerMode = false;
  RandomMode = 0;
  TimerRunning = true;
  CameraX = CameraY = 0;
}

void FillExtraLifeScores() {
  // Each threshold is 160000 times the n-th triangular number: n = 1 gives 160000, n = 2 gives
  // 480000, n = 3 gives 960000, and n = 19 gives 160000 x 190 = 30400000, which fits in int32_t.
  for (int n = 1; n <= 19; ++n) ExtraLifeScores[n - 1] = 160000 * (n * (n + 1) / 2);
  ExtraLifeScores[19] = ExtraLifeScores[18];
}
