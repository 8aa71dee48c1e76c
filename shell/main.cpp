// The program's entry point. The game itself takes nothing from the command
// line; the two replay options play a recorded game instead.
#include <cstring>

#include "shell/game_main.h"
#include "shell/replay_run.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--replay") == 0) return PlayReplayOption(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--verify") == 0) return VerifyReplayOption(argv[2]);
  return GameMain();
}
