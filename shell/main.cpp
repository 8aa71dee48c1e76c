// The program's entry point. The command line is not used.
#include "shell/game_main.h"

int main() { return GameMain(); }
