// The replay options of the command line: --verify's printed verdict and exit
// code and what it leaves on disk; --replay's speeds, its end and its errors.
#include "game/replay_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/internal.h"
#include "screens/title.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"
#include "tests/support/shown_path.h"

namespace {

using harness::Game;

std::string GoldenFile(const char* name = "stage1_goal") {
  return std::string(QUENDA_SOURCE_DIR) + "/tests/golden/" + name + ".qvr";
}

std::string ResultLine(const Replay& r) {
  return "score " + std::to_string(r.finalScore) + ", stage " + std::to_string(r.finalStage) +
         ", lives " + std::to_string(r.finalLives) + ", " + std::to_string(r.frameCount) +
         " frames\n";
}

// Every file and folder under the working folder (links not followed).
std::set<std::string> Tree(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    out.insert(std::filesystem::relative(e.path(), dir).string());
  return out;
}

enum class Fixture { Golden, WrongScore, NoFile, DamagedSave, NoData };

// --verify prints the replayed game's result and its verdict and exits 0 when
// it verifies, 1 when it does not (with the recording's own result), 2 when
// the file cannot be read (a FIFO is refused at once) or there is no data to
// play it with; it writes no save file, sets no damaged save aside, records
// no replay of its own, and shows and waits for no frame.
TEST(VerifyOption, PrintsTheVerdictAndExitsWithItsCode) {
  Replay golden;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(GoldenFile(), &golden, &error)) << error;
  Replay claim = golden;
  claim.finalScore += 10;
  const struct {
    Fixture fixture;
    int code;
    std::string out;  // the whole of stdout
    std::string err;  // a part of stderr
  } kCases[] = {
      {Fixture::Golden, 0,
       ResultLine(golden) + "verified: every digest and the final score match the recording\n", ""},
      {Fixture::WrongScore, 1,
       ResultLine(golden) + "does not verify: final score " + std::to_string(golden.finalScore) +
           "; the recording says " + std::to_string(claim.finalScore) +
           "\nthe recording: " + ResultLine(claim),
       ""},
      {Fixture::NoFile, 2, "", "quenda-vox: cannot play the replay "},
      // A save that start-up would set aside as damaged stays where it is.
      {Fixture::DamagedSave, 0,
       ResultLine(golden) + "verified: every digest and the final score match the recording\n",
       "quenda-vox: the save file " + test_paths::Shown("./Data_b/savedata.sav") +
           " is damaged (50 bytes, not 96); left as it is"},
      {Fixture::NoData, 2, "", "quenda-vox: no data folder: "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.fixture));
    harness::Options options;
    options.dataFolder = c.fixture != Fixture::NoData;
    options.withSaveFile = c.fixture == Fixture::DamagedSave;
    options.saveFile.assign(50, 7);
    Game game(options);
    std::string file = GoldenFile();
    if (c.fixture == Fixture::WrongScore) {
      file = game.Dir() + "/claim.qvr";
      ASSERT_TRUE(WriteReplayFile(file, claim, &error)) << error;
    }
    if (c.fixture == Fixture::NoFile) file = game.Dir() + "/none.qvr";

    const std::set<std::string> before = Tree(game.Dir());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = VerifyReplayOption(file.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(out, c.out);
    // The file named as the system writes paths.
    const std::string said =
        c.err + (c.fixture == Fixture::NoFile ? test_paths::Shown(file) + ": " : "");
    EXPECT_NE(err.find(said), std::string::npos) << err;
    EXPECT_EQ(Tree(game.Dir()), before);
    // As fast as it goes: nothing shown, nothing waited for.
    EXPECT_EQ(inspect::PresentCount(), 0);
    EXPECT_EQ(inspect::SleptMicroseconds(), 0);
  }
}

#ifndef _WIN32
// A FIFO given as the replay is refused at once, never waited on for a
// writer, by either option (the alarm ends a wait that hangs, failing it).
TEST(VerifyOption, AFifoIsRefusedAtOnce) {
  Game game;
  const std::string file = game.Dir() + "/fifo.qvr";
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  const std::string said =
      "quenda-vox: cannot play the replay " + file + ": cannot read it: not a file";
  EXPECT_EXIT(
      {
        alarm(20);
        test_process::ExitChild(VerifyReplayOption(file.c_str()));
      },
      ::testing::ExitedWithCode(2), said);
  EXPECT_EXIT(
      {
        alarm(20);
        test_process::ExitChild(PlayReplayOption(file.c_str()));
      },
      ::testing::ExitedWithCode(2), said);
}
#endif

// ---- the viewer (run in a child process: a viewer that never ends is
// ended by the alarm and fails the test) ----
#ifndef _WIN32

// Whether the mixer gives anything but silence for one frame of sound.
bool SoundAudible() {
  std::vector<float> frame(735 * 2);
  plat::MixAudio(frame.data(), 735);
  for (float v : frame)
    if (v != 0.0f) return true;
  return false;
}

struct ViewerWatch {
  int closeAtFrame = -1;    // closes the window at this frame of the replay
  bool drawnAfter = false;  // a frame was drawn after the replay ended
};
ViewerWatch g_viewer;

void WatchTheViewer(const inspect::DrawnPart&) {
  ViewerWatch& w = g_viewer;
  if (w.closeAtFrame >= 0 && SceneFrameCounter >= w.closeAtFrame) inspect::RequestClose();
  if (!PlaybackActive()) w.drawnAfter = true;
}

// Plays the replay file, with the right arrow held at speed 4, and exits 0
// when the viewer behaved as it must.
[[noreturn]] void PlayFile(const std::string& file, const Replay& replay, int speed,
                           int closeAtFrame) {
  alarm(20);
  if (speed == 4) inspect::SetKey(harness::KeyRight, true);
  g_viewer.closeAtFrame = closeAtFrame;
  inspect::WatchDrawPart(WatchTheViewer);
  // The working folder (the game enters its data folder inside it).
  const std::string dir = std::filesystem::current_path().string();
  const std::set<std::string> before = Tree(dir);
  testing::internal::CaptureStdout();
  const int code = PlayReplayOption(file.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  const bool silentAtEnd = !SoundAudible();
  const ViewerWatch& w = g_viewer;
  // The replayed game begins as one started from the title: with the start piece.
  std::string startPiece = "?";
  bool startPlayed = false;
  for (const std::string& line : inspect::SoundLog()) {
    if (line.starts_with("load ") && line.find("bgm/start.ogg") != std::string::npos)
      startPiece = line.substr(5, line.find(' ', 5) - 5);
    startPlayed = startPlayed || line == "play " + startPiece + " once start";
  }
  // Watching a replay writes nothing, however it ends.
  const bool nothingWritten = Tree(dir) == before;
  bool ok = code == 0 && startPlayed && nothingWritten && !w.drawnAfter;
  if (closeAtFrame >= 0) {
    // Closed in the middle: no result.
    ok = ok && out.empty();
  } else {
    // Shown and waited for: every frame, or the last of every four (the last
    // step may be cut short by the replay's end); then the program ends,
    // without a frame more.
    const int64_t shown = inspect::PresentCount();
    const int64_t frames = replay.frameCount / speed;
    const int64_t waited = inspect::PeekClock() - 1000000;  // the clock starts at 1 s
    ok = ok && out == ResultLine(replay) && silentAtEnd && shown >= frames - 1 &&
         shown <= frames + 1 && waited >= 16666 * (frames - 2) && waited <= 16667 * (frames + 2);
    std::fprintf(stderr, "shown %lld, waited %lld us, ", static_cast<long long>(shown),
                 static_cast<long long>(waited));
  }
  std::fprintf(stderr,
               "start piece played %d, nothing written %d, drawn after the end %d, silent at the "
               "end %d, exit code %d, printed \"%s\"\n",
               startPlayed, nothingWritten, w.drawnAfter, silentAtEnd, code, out.c_str());
  std::fflush(stderr);
  test_process::ExitChild(ok ? 0 : 1);
}

// The golden game cut at frame 600, as if its window had been closed there
// while it was recorded: its trailer says what the game had then.
Replay ClosedAt600(const Replay& golden) {
  constexpr uint32_t kFrames = 600;
  Replay cut = golden;
  cut.runs.clear();
  uint32_t left = kFrames;
  for (ReplayRun run : golden.runs) {
    if (left == 0) break;
    run.frames = std::min(run.frames, left);
    left -= run.frames;
    cut.runs.push_back(run);
  }
  cut.frameCount = kFrames;
  cut.digests.resize(ReplayDigestCount(kFrames));
  cut.end = ReplayEndWindowClosed;
  Game game;
  EXPECT_EQ(game.Start(), 0);
  const PlaybackReport report = PlayBackFast(cut);
  // Cut in the middle of stage 1: the playback ends there, the game does not.
  EXPECT_EQ(report.frames, kFrames);
  EXPECT_FALSE(report.gameEnded);
  cut.finalScore = report.score;
  cut.finalStage = report.stage;
  cut.finalLives = report.lives;
  return cut;
}

// --replay shows every frame of the replayed game and waits for each, or
// with the right arrow held only every fourth; at the replay's end it prints
// the result --verify prints and ends with 0, also when the game was recorded
// up to a closed window and so never left its stage; a window closed before
// that ends it with 0 too. Nothing is written either way.
TEST(ReplayOption, ShowsTheGameAtItsSpeedAndPrintsTheResult) {
  // The shortest golden replay: a game lost in stage 1.
  Replay golden;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(GoldenFile("game_over"), &golden, &error)) << error;
  ASSERT_GT(golden.frameCount, 600u);
  const Replay closed = ClosedAt600(golden);
  const struct {
    bool closedWindow;  // the cut replay
    int speed;
    int closeAtFrame;
  } kCases[] = {{false, 4, -1}, {false, 1, -1}, {false, 1, 30}, {true, 1, -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.closedWindow * 10000 + c.speed * 1000 + c.closeAtFrame);
    Game game;  // the working folder with the data; the child starts the game
    std::string file = GoldenFile("game_over");
    if (c.closedWindow) {
      file = game.Dir() + "/closed.qvr";
      ASSERT_TRUE(WriteReplayFile(file, closed, &error)) << error;
    }
    EXPECT_EXIT(PlayFile(file, c.closedWindow ? closed : golden, c.speed, c.closeAtFrame),
                ::testing::ExitedWithCode(0), "exit code 0");
  }
}

// ---- the viewer's pause (in a child process, as above) ----

struct PauseWatch {
  int pressFrame = -1;
  bool soundBefore = false, soundPaused = false;
  std::vector<inspect::DrawnPart> letters;
};
PauseWatch g_pause;

// Escape at frame 30 of the replay; the parts drawn after that frame are the
// banner's letters. At the first of them the window closes, which ends the
// pause.
void WatchThePause(const inspect::DrawnPart& part) {
  PauseWatch& w = g_pause;
  if (w.pressFrame < 0) {
    if (SceneFrameCounter < 30) return;
    w.soundBefore = SoundAudible();
    inspect::SetKey(harness::KeyEscape, true);
    w.pressFrame = SceneFrameCounter;
    return;
  }
  if (SceneFrameCounter == w.pressFrame) return;
  if (w.letters.empty()) {
    w.soundPaused = !SoundAudible();
    inspect::RequestClose();
  }
  w.letters.push_back(part);
}

// Exits 0 when the paused viewer wrote "REPLAY PAUSED" in the 16-pixel font
// from (8, 4) and its sound stood while the replay was paused.
[[noreturn]] void PauseTheReplay() {
  alarm(20);
  inspect::WatchDrawPart(WatchThePause);
  const int code = PlayReplayOption(GoldenFile("game_over").c_str());
  inspect::WatchDrawPart(nullptr);
  const PauseWatch& w = g_pause;
  int lettersInPlace = 0;
  for (size_t i = 0; i < w.letters.size(); ++i) {
    // "REPLAY PAUSED": the space between the words draws nothing.
    const int column = static_cast<int>(i < 6 ? i : i + 1);
    lettersInPlace += w.letters[i].x == 8 + 16 * column && w.letters[i].y == 4;
  }
  std::fprintf(stderr,
               "exit code %d, %zu letters, %d in place, sound before %d, stopped while "
               "paused %d\n",
               code, w.letters.size(), lettersInPlace, w.soundBefore, w.soundPaused);
  std::fflush(stderr);
  const bool ok =
      code == 0 && w.letters.size() == 12 && lettersInPlace == 12 && w.soundBefore && w.soundPaused;
  test_process::ExitChild(ok ? 0 : 1);
}

// The pause button pauses the replay: its caption is written at the top left
// and the sound stands.
TEST(ReplayOption, PauseWritesItsCaptionAndStopsTheSound) {
  Game game;
  EXPECT_EXIT(PauseTheReplay(), ::testing::ExitedWithCode(0), "exit code 0");
}

// A replay that cannot be read ends --replay at once with 2, and so does a
// window that cannot open, with -1; --verify opens none and needs no display.
TEST(ReplayOption, EndsAtOnceWithoutItsFileOrAWindow) {
  Game game;
  const std::string file = game.Dir() + "/none.qvr";
  EXPECT_EXIT(
      {
        alarm(20);
        test_process::ExitChild(PlayReplayOption(file.c_str()));
      },
      ::testing::ExitedWithCode(2), "quenda-vox: cannot play the replay " + file + ": ");
  const struct {
    const char* option;
    int status;
  } kCases[] = {{"--replay", 255}, {"--verify", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(test_process::RunGameWithoutDisplay(std::string(c.option) + " '" + GoldenFile() + "'")
                  .exitCode,
              c.status);
  }
}
#endif

}  // namespace
