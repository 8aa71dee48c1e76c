// The shell's state and the game state shared by every part of the game.
// Plain globals of the game's one thread; tasks read and write them directly.
#pragma once

#include <cstdint>

// Scene requests (RequestedScene).
enum SceneRequest : int {
  SceneStay = 0,
  SceneTitle = 1,
  SceneNewGame = 2,
  SceneNextStage = 3,
  SceneQuit = 5,
};

struct HiScoreRecord {
  int32_t score;
  char version[16];  // zero-terminated
};

enum AchievementState : int32_t { AchievementLocked = 0, AchievementNew = 1, AchievementSeen = 2 };

constexpr int kLogicalWidth = 512;
constexpr int kLogicalHeight = 288;
constexpr int kFrameMicroseconds = 16666;
inline constexpr char kVersionText[] = "  1.00";

// ---- frame loop and scenes ----
extern int RequestedScene;
extern bool FreezeFlag;
extern bool Paused;
extern bool Pausable;
extern bool PauseResumeRequest;
extern bool MissPending;
extern bool SaveRequest;
extern int32_t Offscreen;
extern int WindowScale;
extern bool FullScreen;
extern int SceneFrameCounter;
extern int64_t FrameTimeStamp;
extern int TileAnimClock;

// ---- records and settings ----
extern HiScoreRecord HiScores[2];
extern bool NewRecordFlag;
extern int32_t ExtraLifeScores[20];
extern int ExtraLifeCount;
extern bool UpJumps;
extern bool RandomModeUnlocked;
extern int32_t Achievements[8];  // AchievementState

// ---- the game in progress ----
extern int32_t Score;
extern int32_t Lives;
extern int32_t Stage;
extern int32_t TimeLeft;  // frames
extern int32_t SpeedLevel;
extern int32_t Misses;
extern bool PowerMode;
extern int RandomMode;  // 0 normal, 1 random; also the index into HiScores
extern bool TimerRunning;
extern int CameraX;
extern int CameraY;

// Sets every value above to what the program starts with.
void ResetShellState();
// Fills ExtraLifeScores: 160000 x n(n + 1)/2 for n = 1..19, the 20th repeating the 19th.
void FillExtraLifeScores();
