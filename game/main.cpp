// The program's entry point: the command line, then the game (or the
// playback of a recorded game).
#include "game/command_line.h"
#include "game/game_main.h"
#include "game/replay_run.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <string>

#include "game/startup_failure.h"
#include "platform/console.h"
#endif

namespace {

int Run(int argc, char** argv) {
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

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // A windowed program: its messages go to the console it was started from.
  os::AttachParentConsole();
  // Started without one (from Explorer, a shortcut), nobody would read why a
  // run cannot start: what it says is kept, and shown in a message box when
  // the run ends before its game began.
  const bool kept = os::KeepStandardError();
  const int exitCode = Run(argc, argv);
  if (kept) {
    const std::string text = StartupFailureText(exitCode, os::TakeKeptStandardError());
    if (!text.empty()) os::ShowMessageBox(kWindowCaption, text);
  }
  return exitCode;
#else
  // Before anything opens a file (see OpenMissingStandardStreams).
  OpenMissingStandardStreams();
  return Run(argc, argv);
#endif
}
