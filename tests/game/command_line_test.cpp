// The command line: what each accepted line asks for, the error of each
// refused one, and what the program prints and returns for them.
#include "game/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] =
    "usage: quenda-vox [--data DIR] [--window-scale N] [--fullscreen] [--replay FILE] "
    "[--verify FILE] [--help] [--version]";

// A folder that exists, for --data.
const std::string& SomeFolder() {
  // Being static, the path is looked up once and the same string is returned each time. It names a
  // folder that exists, so --data accepts it, and it is compared against launch.dataFolder.
  static const std::string folder = fs::temp_directory_path().string();
  return folder;
}

// The exact usage line: it must match UsageLine(), it must open the help text, and it follows "; "
// at the end of every refusal message the program prints.
CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "quenda-vox");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// When --window-scale and --fullscreen are both given, the later one decides. "--window-scale 3
// --fullscreen" gives 0, and "--fullscreen --window-scale=2" gives 2. --help wins over --version
// wherever each stands.
TEST(CommandLine, AcceptedLines) {
  struct Case {
    std::vector<std::string> args;
    CommandAction action;
    std::string data;
    // Going by the cases, -1 means neither screen option was given, 0 means full screen, and 1 to
    // 3 is the window scale.
    int screenMode;
  };
  const std::string dir = SomeFolder();
  const Case cases[] = {
      {{}, CommandAction::Run, "", -1},
      {{"--window-scale", "3"}, CommandAction::Run, "", 3},
      {{"--window-scale=1"}, CommandAction::Run, "", 1},
      {{"--fullscreen"}, CommandAction::Run, "", 0},
      {{"--window-scale", "3", "--fullscreen"}, CommandAction::Run, "", 0},  // the later counts
      {{"--fullscreen", "--window-scale=2"}, CommandAction::Run, "", 2},
      {{"--data", dir}, CommandAction::Run, dir, -1},
      {{"--data=" + dir, "--window-scale", "1"}, CommandAction::Run, dir, 1},
      {{"--win=2"}, CommandAction::Run, "", 2},  // a name's unambiguous beginning
      {{"--full", "--d", dir}, CommandAction::Run, dir, 0},
      {{"--"}, CommandAction::Run, "", -1},
      {{"--help"}, CommandAction::Help, "", -1},
      {{"--fullscreen", "--version"}, CommandAction::Version, "", 0},
      {{"--vers"}, CommandAction::Version, "", -1},
      // Both: the help, wherever each stands.
      {{"--help", "--version"}, CommandAction::Help, "", -1},
      {{"--version", "--help"}, CommandAction::Help, "", -1},
      {{"--version", "--data", dir, "--help"}, CommandAction::Help, dir, -1},
  };
  // The arguments are joined with spaces for SCOPED_TRACE, so a failure names its line.
  // parsed.error is streamed so that a wrong action also shows why.
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const CommandLine parsed = Parse(c.args);
    EXPECT_EQ(parsed.action, c.action) << parsed.error;
    EXPECT_EQ(parsed.launch.dataFolder, c.data);
    EXPECT_EQ(parsed.launch.screenMode, c.screenMode);
  }
}

// Every line must give Fail with exactly this error. The first fault in the line is the one
// reported, even when --help or --version comes earlier: "--sound --help" still names '--sound'.
TEST(CommandLine, RefusedLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--sound"}, "unknown option '--sound'"},
      {{"--sound", "--help"}, "unknown option '--sound'"},
      {{"-f"}, "unknown option '-f'"},
      {{"--=2"}, "unknown option '--'"},
      {{"stage1"}, "unexpected argument 'stage1'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "--help"}, "unexpected argument '--help'"},
      {{"--window-scale", "4"}, "window scale '4' is not 1, 2 or 3"},
      {{"--window-scale=0"}, "window scale '0' is not 1, 2 or 3"},
      {{"--window-scale=2x"}, "window scale '2x' is not 1, 2 or 3"},
      {{"--window-scale="}, "window scale '' is not 1, 2 or 3"},
      {{"--window-scale"}, "option '--window-scale' needs a value"},
      {{"--data"}, "option '--data' needs a value"},
      {{"--fullscreen=yes"}, "option '--fullscreen' takes no value"},
      {{"--help=all"}, "option '--help' takes no value"},
      {{"--data", "/no/such/folder"}, "no data folder at '/no/such/folder'"},
      {{"--data="}, "no data folder at ''"},
      {{"--replay"}, "option '--replay' needs a value"},
      {{"--ver", "game.qvr"}, "ambiguous option '--ver'"},  // --verify or --version
      // The whole line is read before the help or the version is shown: what
      // is wrong anywhere in it is said instead, values checked as ever.
      {{"--help", "--no-such-option"}, "unknown option '--no-such-option'"},
      {{"--version", "extra"}, "unexpected argument 'extra'"},
      {{"--fullscreen", "--version", "extra"}, "unexpected argument 'extra'"},
      {{"--help", "--data", "/no/such/folder"}, "no data folder at '/no/such/folder'"},
      {{"--version", "--window-scale=9"}, "window scale '9' is not 1, 2 or 3"},
      {{"--help", "--", "stage1"}, "unexpected argument 'stage1'"},
      {{"--version", "--help", "--replay"}, "option '--replay' needs a value"},
      {{"--help", "--version=1"}, "option '--version' takes no value"},
  };
  // Unlike AcceptedLines, the action is always expected to be Fail here, and only the error text
  // is compared.
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const CommandLine parsed = Parse(c.args);
    EXPECT_EQ(parsed.action, CommandAction::Fail);
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(CommandLine, ReplayOptionsNameTheFileAndTheLaterCounts) {
  using Replay = LaunchOptions::Replay;
  struct Case {
    std::vector<std::string> args;
    Replay replay;
    std::string file;
  };
  const Case cases[] = {
      {{}, Replay::None, ""},
      {{"--replay", "best-normal.qvr"}, Replay::Play, "best-normal.qvr"},
      {{"--verify=replays/a.qvr"}, Replay::Verify, "replays/a.qvr"},
      {{"--replay", "a.qvr", "--verify", "b.qvr"}, Replay::Verify, "b.qvr"},
      {{"--verif", "c.qvr", "--window-scale", "1"}, Replay::Verify, "c.qvr"},
      {{"--rep=--help"}, Replay::Play, "--help"},  // a value, not an option
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const CommandLine parsed = Parse(c.args);
    EXPECT_EQ(parsed.action, CommandAction::Run) << parsed.error;
    EXPECT_EQ(parsed.launch.replay, c.replay);
    EXPECT_EQ(parsed.launch.replayFile, c.file);
  }
}

// Each option line is searched for with a newline on both sides, so it must stand as a whole line
// of the help, column spacing included.
TEST(CommandLine, UsageAndHelpNameEveryOption) {
  EXPECT_EQ(UsageLine(), kUsage);
  const std::string help = HelpText();
  // rfind starting at position 0 can only match at 0, so this checks that the help begins with the
  // usage line and its newline.
  EXPECT_EQ(help.rfind(std::string(kUsage) + "\n", 0), 0u) << help;
  for (const char* line :
       {"\n  --data DIR          read the game's data from DIR\n",
        "\n  --window-scale N    play in a window N (1, 2 or 3) times 512 x 288, this time only\n",
        "\n  --fullscreen        play full screen, this time only\n",
        "\n  --replay FILE       play the recorded game FILE in the window\n",
        "\n  --help              show this help and exit\n",
        "\n  --version           show the version and exit\n"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
  // The blank line before it puts the note about --replay and --verify in a paragraph of its own.
  EXPECT_NE(help.find("\n\n--replay and --verify write nothing"), std::string::npos) << help;
  EXPECT_EQ(VersionText(), "quenda-vox 1.0.0\n");
}

// Where the data folder is looked for, in which order, and where the files
// the game writes go: in the paths of the system the game runs on.
TEST(CommandLine, HelpSaysWhereTheFilesAreOnThisSystem) {
#ifdef _WIN32
  // The Windows paragraph names backslash paths and environment variables, and it adds the log
  // file written when the game has no console.
  const std::string where =
      "\nThe data folder is the one given with --data, else .\\Data_b\\ in the current\n"
      "folder, else Data_b\\ beside the program. Settings and records are kept in\n"
      "savedata.sav, the recorded games in replays\\ beside it: in the Data_b\\ folder\n"
      "the game runs from, else (and when that folder cannot be written) in\n"
      "%LOCALAPPDATA%\\quenda-vox\\ (or %APPDATA%\\quenda-vox\\ without LOCALAPPDATA).\n"
      "Started without a console, the game writes what it says into quenda-vox.log\n"
      "beside the save, anew each run.\n";
#else
  // The other systems add an installed data folder to the search and keep user files under
  // XDG_DATA_HOME.
  const std::string where =
      "\nThe data folder is the one given with --data, else ./Data_b/ in the current\n"
      "folder, else Data_b/ beside the program, else the installed one\n"
      "(../share/quenda-vox/Data_b/ from the program's folder). Settings and records\n"
      "are kept in savedata.sav, the recorded games in replays/ beside it: in the\n"
      "Data_b/ folder the game runs from, else (and when that folder cannot be\n"
      "written) in $XDG_DATA_HOME/quenda-vox/ (~/.local/share/quenda-vox/ by default).\n";
#endif
  const std::string help = HelpText();
  // The paragraph has to follow a blank line. Adding 1 to the position skips the first newline, so
  // the compared text starts with the "\n" that where itself begins with.
  const size_t at = help.find("\n\nThe data folder");
  ASSERT_NE(at, std::string::npos) << help;
  EXPECT_EQ(help.substr(at + 1, where.size()), where);
  // After the paragraph comes a blank line and then a line starting with '-', the replay options'
  // paragraph, so nothing may sit between the two.
  EXPECT_EQ(help.substr(at + 1 + where.size(), 2), "\n-");  // the replay options' paragraph
}

// The real program, started without a display.
#ifndef _WIN32
TEST(CommandLine, TheProgramAnswersAndExits) {
  // Out and err are compared whole, so any extra output from the program fails the case.
  struct Case {
    std::string args;
    int exitCode;
    std::string out, err;  // err: the whole of it
  };
  // A refused line exits with 2, prints nothing on stdout and writes "quenda-vox: <error>;
  // <usage>" to stderr. --help and --version exit with 0 and print only on stdout.
  const Case cases[] = {
      {"--no-such-option", 2, "",
       "quenda-vox: unknown option '--no-such-option'; " + std::string(kUsage) + "\n"},
      {"--window-scale 5", 2, "",
       "quenda-vox: window scale '5' is not 1, 2 or 3; " + std::string(kUsage) + "\n"},
      {"--data /no/such/folder", 2, "",
       "quenda-vox: no data folder at '/no/such/folder'; " + std::string(kUsage) + "\n"},
      {"--help --bogus", 2, "",
       "quenda-vox: unknown option '--bogus'; " + std::string(kUsage) + "\n"},
      {"--version extra", 2, "",
       "quenda-vox: unexpected argument 'extra'; " + std::string(kUsage) + "\n"},
      {"--version", 0, "quenda-vox 1.0.0\n", ""},
      {"--help", 0, HelpText(), ""},
      {"--version --help", 0, HelpText(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The whole option string is handed over as one string, unlike the vector form used by Parse.
    const test_process::Result run = test_process::RunGameWithoutDisplay(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}
#endif

// What the program prints and the exit status it ends with, for the lines
// it answers without starting (the same as TheProgramAnswersAndExits, here
// in this process, on every system).
TEST(CommandLine, AnsweredLinesPrintAndGiveTheirExitStatus) {
  // Same shape as the process cases, but the arguments are a vector, and HandleCommandLine runs in
  // this test process.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out, err;
  };
  const Case cases[] = {
      {{"--help"}, 0, HelpText(), ""},
      {{"--version"}, 0, "quenda-vox 1.0.0\n", ""},
      {{"--window-scale", "0"},
       2,
       "",
       "quenda-vox: window scale '0' is not 1, 2 or 3; " + std::string(kUsage) + "\n"},
      {{"--version", "extra"},
       2,
       "",
       "quenda-vox: unexpected argument 'extra'; " + std::string(kUsage) + "\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "quenda-vox");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    // HandleCommandLine fills this in. These cases check only the exit code and the output, so its
    // contents are not examined.
    LaunchOptions launch;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both streams are captured around this single call, so out and err hold only what it printed.
    const int code = HandleCommandLine(static_cast<int>(argv.size()), argv.data(), &launch);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
}

// HandleCommandLine returns an exit code only for lines it answers itself. For a line that starts
// the game it returns -1 and hands the parsed options on through launch.
TEST(CommandLine, ALineToPlayGivesNoExitCodeAndHandsOnItsOptions) {
  const char* const argv[] = {"quenda-vox", "--window-scale", "3"};
  LaunchOptions launch;
  EXPECT_EQ(HandleCommandLine(3, argv, &launch), -1);  // below 0: the game runs
  EXPECT_EQ(launch.screenMode, 3);
}

}  // namespace
