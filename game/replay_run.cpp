// The replay options of the command line: playback in the window with the
// viewer's pause and fast-forward, and the headless verification.
#include "game/replay_run.h"

#include <cstdio>

#include "game/game_main.h"
#include "map/map_info.h"
#include "platform/platform.h"
#include "shell/input.h"
#include "shell/report.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/text.h"

namespace {

constexpr int kFastForward = 4;

bool ReadOrComplain(const char* file, Replay* replay) {
  std::string error;
  if (ReadReplayFile(file, replay, &error)) return true;
  std::fprintf(stderr, "quenda-vox: cannot play the replay %s: %s\n", ShownPath(file).c_str(),
               error.c_str());
  return false;
}

// The game as "START GAME" leaves the title: the start piece plays.
void StartReplayedGame(const Replay& replay, const PlaybackOptions& options) {
  BeginPlayback(replay, options);
  StopBgm();
  PlayBgm(BgmStart);
  SwitchScene(SceneNewGame);
}

void PrintResult(const PlaybackReport& r) {
  std::printf("score %d, stage %d, lives %d, %u frames\n", r.score, r.stage, r.lives, r.frames);
}

void DrawPausedBanner() {
  SetBlend(BlendAlpha, 160);
  DrawRectangle(0, 0, kLogicalWidth, 24, MakeColour(0, 0, 0), true);
  SetBlend(BlendNone, 0);
  DrawBitmapText("REPLAY PAUSED", 8, 4, Font16, 0);
}

}  // namespace

PlaybackReport PlayBackFast(const Replay& replay, const PlaybackOptions& options) {
  SetFramePresentation(false, false);
  StartReplayedGame(replay, options);
  while (PlaybackActive() && !PlaybackAtEnd())
    if (!GameStep()) break;
  if (PlaybackActive()) {
    EndPlayback();
    SwitchScene(SceneTitle);
  }
  SetFramePresentation(true, true);
  return LastPlaybackReport();
}

// A recorded game is watched or checked, not played: such a run writes
// nothing (no save file, no replay of its own, nothing set aside) and leaves
// the player's settings and records on disk as they are.
void WriteNothing() {
  SetReplayRecording(false);
  HoldSaves(true);
}

int VerifyReplayOption(const char* file, const LaunchOptions& launch) {
  Replay replay;
  if (!ReadOrComplain(file, &replay)) return kExitCannotRun;
  UseWindowlessPlatform();
  WriteNothing();
  if (const int started = GameStartup(launch); started != 0) return started;
  const PlaybackReport report = PlayBackFast(replay);
  PrintResult(report);
  if (report.Verified()) {
    std::printf("verified: every digest and the final score match the recording\n");
  } else {
    std::printf("does not verify: %s\n", report.why.c_str());
    std::printf("the recording: score %d, stage %d, lives %d, %u frames\n", replay.finalScore,
                replay.finalStage, replay.finalLives, replay.frameCount);
  }
  for (MapInfo& map : MapTable) map.Release();
  PlatformEnd();
  return report.Verified() ? 0 : 1;
}

int PlayReplayOption(const char* file, const LaunchOptions& launch) {
  Replay replay;
  if (!ReadOrComplain(file, &replay)) return kExitCannotRun;
  WriteNothing();
  if (const int started = GameStartup(launch); started != 0) return started;
  StartReplayedGame(replay, {});
  bool paused = false;
  int32_t held = ReadButtonsNow();
  while (PlaybackActive()) {
    const int32_t now = ReadButtonsNow();
    const bool pausePressed = (now & ButtonPause) != 0 && (held & ButtonPause) == 0;
    held = now;
    if (pausePressed) {
      paused = !paused;
      SetSoundOutputPaused(paused);
      if (paused) DrawPausedBanner();
    }
    if (paused) {
      if (IdleFrame()) continue;
      SetSoundOutputPaused(false);
      EndPlayback();
      SwitchScene(SceneQuit);
      return 0;
    }
    // Every frame runs; only the last of a fast-forward step is shown.
    const int steps = (now & ButtonRight) != 0 ? kFastForward : 1;
    for (int i = 0; i < steps && PlaybackActive() && !PlaybackAtEnd(); ++i) {
      SetFramePresentation(i == steps - 1, i == steps - 1);
      if (!GameStep()) return 0;  // the window was closed
    }
    SetFramePresentation(true, true);
    // A game recorded up to a closed window ends in its stage.
    if (PlaybackAtEnd()) EndPlayback();
  }
  // The replay has ended, with the last frame of the recorded game on screen:
  // so does the program (a game that left for the title has built it, unseen
  // and unheard).
  SetSoundOutputPaused(true);
  PrintResult(LastPlaybackReport());
  std::fflush(stdout);
  SwitchScene(SceneQuit);
  return 0;
}
