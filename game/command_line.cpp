/*
 * Turns argv into a CommandLine through one table of option entries. ParseCommandLine reads each
 * argument, matches its name by FindOption, takes the value from after "=" or from the next
 * argument, and hands it to the entry's apply function, which writes a LaunchOptions field or the
 * action. The first error stops parsing and returns Fail, keeping whatever was taken before it.
 * UsageLine and HelpText are both built from the same table. HandleCommandLine prints and returns
 * the exit code, and writes *launch only when the game is to run.
 */
#include "game/command_line.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>

#include "platform/platform.h"

#ifndef QUENDA_VERSION
// Used when the build does not define QUENDA_VERSION; VersionText prints it as it stands.
#define QUENDA_VERSION "0"
#endif

namespace {

constexpr char kProgram[] = "quenda-vox";

struct OptionSpec {
  const char* name;       // without the leading dashes
  // Decides both parsing and help: with a value name, "--name=V" is accepted and a bare "--name"
  // consumes the next argument.
  const char* valueName;  // null when the option takes no value
  const char* help;
  // Takes the option in; returns "" or what is wrong with the value.
  std::string (*apply)(CommandLine& line, const std::string& value);
};

std::string TakeData(CommandLine& line, const std::string& value) {
  if (!IsFolder(value.c_str())) return "no data folder at '" + value + "'";
  line.launch.dataFolder = value;
  return "";
}

std::string TakeWindowScale(CommandLine& line, const std::string& value) {
  if (value != "1" && value != "2" && value != "3")
    return "window scale '" + value + "' is not 1, 2 or 3";
  // Only "1", "2" or "3" get here, so the first character minus '0' is the scale 1 to 3; a later
  // --fullscreen sets 0 over it.
  line.launch.screenMode = value[0] - '0';
  return "";
}

std::string TakeFullScreen(CommandLine& line, const std::string&) {
  line.launch.screenMode = 0;
  return "";
}

std::string TakeReplay(CommandLine& line, const std::string& value) {
  line.launch.replay = LaunchOptions::Replay::Play;
  line.launch.replayFile = value;
  return "";
}

std::string TakeVerify(CommandLine& line, const std::string& value) {
  line.launch.replay = LaunchOptions::Replay::Verify;
  line.launch.replayFile = value;
  return "";
}

// The help wins over the version, wherever each stands.
std::string TakeHelp(CommandLine& line, const std::string&) {
  line.action = CommandAction::Help;
  return "";
}

std::string TakeVersion(CommandLine& line, const std::string&) {
  // Only Help is kept, so "--help --version" and "--version --help" both end as Help.
  if (line.action != CommandAction::Help) line.action = CommandAction::Version;
  return "";
}

constexpr OptionSpec kOptions[] = {
    {"data", "DIR", "read the game's data from DIR", TakeData},
    {"window-scale", "N", "play in a window N (1, 2 or 3) times 512 x 288, this time only",
     TakeWindowScale},
    {"fullscreen", nullptr, "play full screen, this time only", TakeFullScreen},
    {"replay", "FILE", "play the recorded game FILE in the window", TakeReplay},
    {"verify", "FILE", "check that the recorded game FILE plays as recorded", TakeVerify},
    {"help", nullptr, "show this help and exit", TakeHelp},
    {"version", nullptr, "show the version and exit", TakeVersion},
};

// Where the game looks for its data and keeps what it writes, in the paths
// of the system it runs on, in the order shell/game_files.cpp tries them.
#ifdef _WIN32
// (A Windows program carries its data beside it: there is no installed
// layout to look for.)
constexpr char kWhereTheFilesAre[] =
    "\nThe data folder is the one given with --data, else .\\Data_b\\ in the current\n"
    "folder, else Data_b\\ beside the program. Settings and records are kept in\n"
    "savedata.sav, the recorded games in replays\\ beside it: in the Data_b\\ folder\n"
    "the game runs from, else (and when that folder cannot be written) in\n"
    "%LOCALAPPDATA%\\quenda-vox\\ (or %APPDATA%\\quenda-vox\\ without LOCALAPPDATA).\n"
    "Started without a console, the game writes what it says into quenda-vox.log\n"
    "beside the save, anew each run.\n";
#else
constexpr char kWhereTheFilesAre[] =
    "\nThe data folder is the one given with --data, else ./Data_b/ in the current\n"
    "folder, else Data_b/ beside the program, else the installed one\n"
    "(../share/quenda-vox/Data_b/ from the program's folder). Settings and records\n"
    "are kept in savedata.sav, the recorded games in replays/ beside it: in the\n"
    "Data_b/ folder the game runs from, else (and when that folder cannot be\n"
    "written) in $XDG_DATA_HOME/quenda-vox/ (~/.local/share/quenda-vox/ by default).\n";
#endif

// The option a name given on the command line stands for: the one of that
// name, or the only one that begins with it. Null, with the error, otherwise.
const OptionSpec* FindOption(std::string_view given, std::string* error) {
  const OptionSpec* found = nullptr;
  int matches = 0;
  // An empty name ("--" followed by "=x") searches nothing, so matches stays 0 and it is reported
  // as unknown.
  for (const OptionSpec& option : given.empty() ? std::span<const OptionSpec>{} : kOptions) {
    const std::string_view name = option.name;
    // An exact name wins at once, even if it is also the start of a longer name.
    if (name == given) return &option;
    if (name.substr(0, given.size()) == given) {
      found = &option;
      ++matches;
    }
  }
  // Prefixes resolve only when unique: "--w" finds window-scale, but "--ver" matches verify and
  // version and is ambiguous.
  if (matches == 1) return found;
  *error =
      std::string(matches > 1 ? "ambiguous" : "unknown") + " option '--" + std::string(given) + "'";
  return nullptr;
}

// The line is taken by value so the options read before the error stay in it; only the action and
// error change.
CommandLine Failed(CommandLine line, std::string error) {
  line.action = CommandAction::Fail;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool optionsEnd = false;
  // Read to the end whatever it asks for: --help and --version answer only
  // a line without anything wrong in it.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After "--", and for a lone "-" or any word not starting with a dash, parsing fails, because
    // the game takes no plain arguments.
    if (optionsEnd || arg.size() < 2 || arg.substr(0, 1) != "-")
      return Failed(line, "unexpected argument '" + std::string(arg) + "'");
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // Single-dash options such as "-h" are never matched.
    if (arg.substr(0, 2) != "--") return Failed(line, "unknown option '" + std::string(arg) + "'");
    const size_t equals = arg.find('=');
    std::string error;
    // With no '=', equals is npos and npos - 2 is very large, so substr takes the rest of the
    // argument as the name.
    const OptionSpec* option = FindOption(arg.substr(2, equals - 2), &error);
    if (!option) return Failed(line, error);
    const std::string name = std::string("--") + option->name;
    std::string value;
    if (equals != std::string_view::npos) {
      if (!option->valueName) return Failed(line, "option '" + name + "' takes no value");
      value = arg.substr(equals + 1);
    } else if (option->valueName) {
      if (i + 1 >= argc) return Failed(line, "option '" + name + "' needs a value");
      // The next argument is taken whatever it looks like: in "--data --help", "--help" becomes
      // the folder.
      value = argv[++i];
    }
    error = option->apply(line, value);
    if (!error.empty()) return Failed(line, error);
  }
  return line;
}

std::string UsageLine() {
  std::string usage = std::string("usage: ") + kProgram;
  for (const OptionSpec& option : kOptions) {
    usage += std::string(" [--") + option.name;
    if (option.valueName) usage += std::string(" ") + option.valueName;
    usage += "]";
  }
  return usage;
}

std::string HelpText() {
  std::string text = UsageLine() + "\n\nA side-scrolling arcade score attack.\n\nOptions:\n";
  for (const OptionSpec& option : kOptions) {
    std::string left = std::string("  --") + option.name;
    if (option.valueName) left += std::string(" ") + option.valueName;
    // Pads the option column to 22 characters with at least two spaces before the help. For
    // example, "  --data DIR" (12 characters) gets 10 spaces. No entry is longer than 20
    // characters, so every help text starts in the same column.
    left.resize(std::max<size_t>(left.size() + 2, 22), ' ');
    text += left + option.help + "\n";
  }
  text += kWhereTheFilesAre;
  text +=
      "\n--replay and --verify write nothing: no settings, no records, no recorded\n"
      "game. The replay in the window ends the program when it ends; Escape pauses\n"
      "it, holding right plays it four times as fast.\n";
  return text;
}

std::string VersionText() { return std::string(kProgram) + " " + QUENDA_VERSION + "\n"; }

// Returns -1 when the game should run; otherwise it returns the exit code to leave with: 0 after
// help or version, 2 after an error.
int HandleCommandLine(int argc, const char* const* argv, LaunchOptions* launch) {
  const CommandLine line = ParseCommandLine(argc, argv);
  switch (line.action) {
    case CommandAction::Help:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case CommandAction::Version:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CommandAction::Fail:
      std::fprintf(stderr, "%s: %s; %s\n", kProgram, line.error.c_str(), UsageLine().c_str());
      return 2;
    case CommandAction::Run:
      break;
  }
  *launch = line.launch;
  return -1;
}
