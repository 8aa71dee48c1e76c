// The replay options of the command line, and a headless playback for tests
// and tools.
#pragma once

#include "game/command_line.h"
#include "shell/replay.h"

// quenda-vox --replay FILE: the game plays the replay in its window with its
// sounds; the player's pause button pauses it, holding right plays it at 4x
// speed, and at its end the program prints the result (as --verify does) and
// ends. Returns the process exit code (2 when the file cannot be played).
// --replay and --verify write nothing: no save file, no replay, nothing set
// aside.
int PlayReplayOption(const char* file, const LaunchOptions& launch = {});
// quenda-vox --verify FILE: plays the replay headless as fast as it goes and
// prints its final score, stage and frame count. Exit code 0 when every
// digest and the final score match the file, 1 when they do not (the output
// names the first frame where they part), 2 when the file cannot be read or
// the game has no data to play it with.
int VerifyReplayOption(const char* file, const LaunchOptions& launch = {});

// Plays a replay from a started game (any scene), headless-fast: no frame is
// drawn, shown or waited for. Afterwards the title is built.
PlaybackReport PlayBackFast(const Replay& replay, const PlaybackOptions& options = {});
