// The program's outer loops: the first frames after start-up, GameMain's exit
// code, and the replay viewer's pause (a loop of idle frames).
#include "game/game_main.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>

#include <ctime>
#endif

#include "game/replay_run.h"
#include "game/scene.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/process.h"

namespace {

using harness::Game;

int BlackPixels(const Game& game, bool columnZero) {
  int black = 0;
  for (int i = 0; i < (columnZero ? 288 : 512); ++i) {
    const uint32_t p = columnZero ? game.ScreenPixel(0, i) : game.ScreenPixel(i, 0);
    black += (p & 0xFFFFFF) == 0;
  }
  return black;
}

// The first frame after start-up is drawn into the screen and shown: the
// title's first step out of black, or (as the replay viewer starts its game
// straight after start-up) the stage, whose ground and sky reach every edge.
TEST(GameStart, TheFirstFrameIsDrawnWholeAndShown) {
  for (const bool stage : {false, true}) {
    SCOPED_TRACE(stage ? "a new game" : "the title");
    Game game;
    ASSERT_EQ(game.Start(), 0);
    if (stage) {
      ASSERT_TRUE(SwitchScene(SceneNewGame));
    }
    ASSERT_TRUE(game.Frame());
    EXPECT_EQ(inspect::PresentCount(), 1);
    EXPECT_EQ(game.WindowPixelsUnlikeTheScreen(), 0);
    int lit = 0;
    for (int y = 0; y < 288; ++y)
      for (int x = 0; x < 512; ++x) lit += (game.ScreenPixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(lit, stage ? 512 * 288 * 9 / 10 : 512 * 288 / 20);
    if (stage) {
      EXPECT_EQ(BlackPixels(game, true), 0);
      EXPECT_EQ(BlackPixels(game, false), 0);
    }
  }
}

// A game that ends by its window closing leaves GameMain with 0, its save
// written. (The window is closed as the first frame draws.)
TEST(GameMainExit, TheClosedWindowEndsTheGameWithZeroAndTheSave) {
  Game game;
  inspect::WatchDrawPart([](const inspect::DrawnPart&) { inspect::RequestClose(); });
  EXPECT_EQ(GameMain(), 0);
  inspect::WatchDrawPart(nullptr);
  EXPECT_GE(inspect::PresentCount(), 1);
  EXPECT_EQ(game.ReadSaveFile().size(), 96u);
}

// Without the game's data, the game and the replay viewer end before they
// start, with the status that says the program cannot run.
TEST(GameMainExit, NoDataFolderEndsTheGameAndTheViewerWithCannotRun) {
  harness::Options options;
  options.dataFolder = false;
  Game game(options);
  const int64_t shown = inspect::PresentCount();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(GameMain(), kExitCannotRun);
  const std::string golden = std::string(QUENDA_SOURCE_DIR) + "/tests/golden/stage1_goal.qvr";
  EXPECT_EQ(PlayReplayOption(golden.c_str(), LaunchOptions{}), kExitCannotRun);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("quenda-vox: no data folder: "), std::string::npos) << err;
  EXPECT_EQ(inspect::PresentCount(), shown);  // nothing was shown
}

// ---- the replay viewer's pause ----
// (The window's going is a hang-up here, which Windows does not have.)
#ifndef _WIN32

// What the child process watches of the paused viewer.
struct PauseWatch {
  int64_t pressFrame = 30;  // the replayed frame at which Escape is pressed
  bool pressed = false;
  bool bannerSeen = false;
  int64_t presentsAtPause = 0;
  int64_t clockAtPause = 0;
  std::vector<uint32_t> shownBeforePause;
  int shownW = 0, shownH = 0;
};
PauseWatch g_watch;

void ArmHangUpIn(int milliseconds) {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGHUP;
  timer_t timer;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) _exit(90);
  itimerspec when{};
  when.it_value.tv_nsec = milliseconds * 1000000L;
  if (timer_settime(timer, 0, &when, nullptr) != 0) _exit(91);
}

// Every sprite drawn passes here: the replayed game's frames, then the
// banner's letters, drawn once the pause has begun.
void WatchTheViewer(const inspect::DrawnPart&) {
  PauseWatch& w = g_watch;
  if (!w.pressed) {
    if (SceneFrameCounter >= w.pressFrame) {
      inspect::SetKey(harness::KeyEscape, true);
      w.pressed = true;
      w.pressFrame = SceneFrameCounter;
    }
    return;
  }
  if (w.bannerSeen || SceneFrameCounter != w.pressFrame + 1) return;
  // The pause has begun: the banner is being drawn and nothing is shown yet.
  w.bannerSeen = true;
  w.presentsAtPause = inspect::PresentCount();
  w.clockAtPause = inspect::PeekClock();
  const plat::Surface& shown = inspect::LastPresented();
  w.shownW = shown.w;
  w.shownH = shown.h;
  w.shownBeforePause.assign(shown.px.begin(), shown.px.end());
  // The terminal goes while the replay stands: the viewer must end then.
  ArmHangUpIn(30);
}

// Runs in the child: exits 0 when the pause showed its banner, stood at 60
// frames a second until the hang-up and then ended the viewer with 0.
[[noreturn]] void PlayPausedReplay() {
  alarm(20);  // a pause that never ends is ended here (and fails the test)
  signal(SIGHUP, SIG_DFL);
  inspect::WatchDrawPart(WatchTheViewer);
  const std::string file = std::string(QUENDA_SOURCE_DIR) + "/tests/golden/stage1_goal.qvr";
  const int result = PlayReplayOption(file.c_str(), LaunchOptions{});
  inspect::WatchDrawPart(nullptr);
  const PauseWatch& w = g_watch;
  const int64_t idle = inspect::PresentCount() - w.presentsAtPause;
  const int64_t waited = inspect::PeekClock() - w.clockAtPause;
  // The banner covers the top 24 rows of the picture; the rest stays as the
  // last frame before the pause showed it.
  const plat::Surface& shown = inspect::LastPresented();
  // Its band is black at alpha 160: every pixel of those rows, from the left
  // edge to the right, keeps 95/255 of what it showed, except under the
  // caption's letters (16 x 16 each from (8, 4)).
  int bannerChanged = 0, restChanged = 0, wrongShade = 0;
  const int scale = w.shownH / 288;
  const int bannerRows = 24 * scale;
  if (shown.w == w.shownW && shown.h == w.shownH) {
    for (int y = 0; y < shown.h; ++y)
      for (int x = 0; x < shown.w; ++x) {
        const uint32_t before = w.shownBeforePause[size_t(y) * shown.w + x];
        const uint32_t now = shown.Row(y)[x];
        (y < bannerRows ? bannerChanged : restChanged) += now != before;
        const int lx = x / scale, ly = y / scale;
        const bool letters = ly >= 4 && ly < 20 && lx >= 8 && lx < 8 + 16 * 13;
        if (y >= bannerRows || letters) continue;
        bool shaded = true;
        for (int shift = 0; shift < 24; shift += 8) {
          const int b = static_cast<int>((before >> shift) & 255u);
          const int n = static_cast<int>((now >> shift) & 255u);
          shaded = shaded && std::abs(n * 255 - b * 95) <= 255;
        }
        wrongShade += !shaded;
      }
  }
  inspect::SavePng(harness::OutputDir() + "/replay_paused.png", shown);
  std::fprintf(stderr,
               "result %d, banner drawn %d, %lld idle frames in %lld us, %d pixels of the "
               "banner's rows changed (%d not shaded as the band), %d below them\n",
               result, w.bannerSeen, static_cast<long long>(idle), static_cast<long long>(waited),
               bannerChanged, wrongShade, restChanged);
  const bool ok = result == 0 && w.bannerSeen && idle >= 2 && waited >= 16666 * (idle - 1) &&
                  bannerChanged > shown.w * bannerRows / 4 && wrongShade == 0 && restChanged == 0;
  std::fflush(stderr);
  test_process::ExitChild(ok ? 0 : 1);
}

// Escape pauses the replay: the banner is shown, the paused picture is shown
// again at 60 frames a second, and the viewer ends with 0 when the window goes
// (here the terminal, which the game treats as a closed window).
TEST(ReplayViewerPause, StandsShowingItsBannerUntilTheWindowGoes) {
  Game game;  // the working folder with the data; the child starts the game
  EXPECT_EXIT(PlayPausedReplay(), ::testing::ExitedWithCode(0), "terminal hung up");
}
#endif

}  // namespace
