// Start-up, the scene cycle, the frame loop and shutdown.
#pragma once

#include "game/command_line.h"

// The process exit code of a run that cannot start for what it was given (no
// data folder, a folder without the game's data, an unreadable replay), as
// for a command line that is wrong.
constexpr int kExitCannotRun = 2;
// The process exit code when another copy of the game runs with the same save
// (-1, as when the platform cannot be started: 255 to the shell).
constexpr int kExitAlreadyRunning = -1;
// The window's caption; the message box of a run that cannot start has it
// too (game/startup_failure.h).
constexpr char kWindowCaption[] = "QUENDA-VOX";

// What start-up asks of the data folder.
enum class DataCheck {
  // Every file the game cannot draw its screens or build its stages without
  // is there and can be read (game/data_check.h): the program's own start.
  Whole,
  // Whatever is there: the tests' hand-made worlds hold only the files they
  // need, and the loaders name each file that does not load, as they do for
  // a file that goes missing while the game runs.
  AsGiven,
};
// Start-up in its fixed order, then the build of the first scene (the title),
// with what the command line asks for. Returns 0; kExitCannotRun, said in one
// line on stderr, when there is no data folder, it holds none of the game's
// data, or (DataCheck::Whole) a file the game cannot do without is missing or
// unreadable; kExitAlreadyRunning when another copy runs with the same save;
// -1 when the platform cannot be started.
int GameStartup(const LaunchOptions& launch = {}, DataCheck check = DataCheck::Whole);
// One frame. When the frame ends with a scene request, the scene is left and
// the next one built, or, for a quit, the platform is shut down and the call
// returns false.
bool GameStep();
// Leaves the current scene at once, without a frame, and builds the one
// requested (as GameStep does after a frame that posted it). Returns false
// when the request was the quit.
bool SwitchScene(int request);
// Whether the coming frames are drawn and shown, and whether they wait for
// their 1/60 s. Both on at program start.
void SetFramePresentation(bool present, bool pace);
// A frame in which the game stands still: the window's messages, the last
// picture shown again, the frame's wait. False once the window was closed.
bool IdleFrame();
// GameStartup, then GameStep until the game quits. The process exit code:
// 0 after a normal quit, else what GameStartup returned.
int GameMain(const LaunchOptions& launch = {});

// Every module's globals back to the values the program starts with (tests
// run many games in one process).
void ResetProgramState();
