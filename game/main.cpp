// The program's entry point: the command line, then the game (or the
// playback of a recorded game).
#include "game/command_line.h"
#include "game/game_main.h"
#include "game/replay_run.h"

#ifdef _WIN32
#include "platform/console.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // A windowed program: its messages go to the console it was started from.
  os::AttachParentConsole();
#endif
  LaunchOptions launch;
  const int exitCode = HandleCommandLine(argc, argv, &launch);
  if (exitCode >= 0) return exitCode;
  switch (launch.replay) {
    case LaunchOptions::Replay::Play:
      return PlayReplayOption(launch.replayFile.c_str(), launch);
    case LaunchOptions::Replay::Verify:
      return VerifyReplayOption(launch.replayFile.c_str(), launch);
    case LaunchOptions::Replay::None:
      break;
  }
  return GameMain(launch);
}
