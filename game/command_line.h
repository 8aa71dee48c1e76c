// The command line, read the GNU way: long options only, each either
// "--name VALUE" or "--name=VALUE" when it takes a value, any unambiguous
// beginning of a name standing for it, "--" ending the options. The game
// takes no other arguments. Every option has an entry in the table of
// command_line.cpp, from which the usage line and the help text are made; what
// it asks for is a field of LaunchOptions, taken where it acts (a new option
// touches all of these, the manual page and the README: ARCHITECTURE.md).
#pragma once

#include <string>

// What the command line asks of this run of the game.
struct LaunchOptions {
  // --data DIR: the data folder ("" when not given: found as usual, see
  // shell/game_files.h).
  std::string dataFolder;
  // --window-scale N (1 to 3) or --fullscreen (0) for this run only; -1 when
  // neither is given (the save file's screen mode). The later one counts.
  int screenMode = -1;
  // --replay FILE plays a recorded game in the window; --verify FILE plays it
  // headless and checks it. The later one counts.
  enum class Replay { None, Play, Verify } replay = Replay::None;
  std::string replayFile;
};

enum class CommandAction { Run, Help, Version, Fail };

struct CommandLine {
  CommandAction action = CommandAction::Run;
  LaunchOptions launch;
  // With Fail: what is wrong, e.g. "unknown option '--sound'".
  std::string error;
};

// Reads argv[1] .. argv[argc - 1], the whole of it, each option's value
// checked as it is read (--data's folder must be there). The first thing
// wrong makes it Fail, whatever else is given, --help and --version too.
// Only a line without errors is Help (with --help, also beside --version) or
// Version (with --version alone).
CommandLine ParseCommandLine(int argc, const char* const* argv);

// "usage: quenda-vox [--data DIR] ...", without a line break.
std::string UsageLine();
// What --help and --version print, each ending in a line break.
std::string HelpText();
std::string VersionText();

// The program's whole handling of its command line: prints help, the
// version or the error (one line: what is wrong, then the usage) and returns
// the exit code (0 or 2), or -1 when the game is to run with *launch.
int HandleCommandLine(int argc, const char* const* argv, LaunchOptions* launch);
