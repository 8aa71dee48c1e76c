// The program's entry point: the command line, then the game.
#include "shell/command_line.h"
#include "shell/game_main.h"

int main(int argc, char** argv) {
  LaunchOptions launch;
  const int exitCode = HandleCommandLine(argc, argv, &launch);
  if (exitCode >= 0) return exitCode;
  return GameMain(launch);
}
