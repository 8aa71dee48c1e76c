// The game-over screen in a new game, through the real frame loop. The miss
// that opens it is simulated with the globals it leaves behind: the world
// frozen with a miss pending and fewer than zero lives; then the screen is
// created the way the player creates it.
#include "screens/game_over.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "map/map_info.h"
#include "screens/pause_menu.h"
#include "screens/status_display.h"
#include "screens/title.h"
#include "tests/screens/hud_fixture.h"

namespace {

using namespace hud_test;

VexoGameOverScreenTask* Screen() { return FindTask<VexoGameOverScreenTask>(); }

bool OnTitle() { return FindTask<VexoTitleScreenTask>() != nullptr && LiveMap().layerCount == 0; }

int32_t CachedHandle(int id) {
  for (const BgmCacheSlot& slot : BgmCache)
    if (slot.id == id) return slot.handle;
  return -1;
}

// A new game past GO whose player has just lost its last life: the next
// frame is the screen's creation frame (its update 0).
class GameOverScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
    game.Frames(70);  // "GO" is gone
    Score = 1234;
    Lives = -1;
    MissPending = true;
    FreezeFlag = true;
    CreateGameOverScreen();
    screen = Screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(TimerRunning);
  }
  void TearDown() override { MissPending = false; }

  // Runs the screen's updates up to and including update n (0 = creation frame).
  void RunToUpdate(int n) {
    while (updates <= n) {
      game.Frame();
      ++updates;
    }
  }

  Game game;
  VexoGameOverScreenTask* screen = nullptr;
  int updates = 0;  // updates run so far
};

TEST_F(GameOverScreen, FadesInAndGlidesThePanelToTheMiddle) {
  struct Step {
    int update;
    int panelX, panelY;
    int overlay, text;
    bool prompt;
  } steps[] = {
      {0, 396, 272, 8, 8, false},      {1, 387, 266, 16, 16, false},
      {10, 298, 208, 88, 88, false},   {19, 210, 151, 160, 160, false},
      {20, 200, 144, 160, 168, false}, {25, 200, 144, 160, 208, false},
      {30, 200, 144, 160, 248, false}, {31, 200, 144, 160, 255, true},
      {60, 200, 144, 160, 255, true},
  };
  // Holding confirm through the fade-in skips nothing: only a press counts.
  game.Hold(harness::KeyZ);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.update);
    RunToUpdate(s.update);
    EXPECT_EQ(screen->panelX, s.panelX);
    EXPECT_EQ(screen->panelY, s.panelY);
    EXPECT_EQ(screen->overlayAlpha, s.overlay);
    EXPECT_EQ(screen->textAlpha, s.text);
    EXPECT_EQ(screen->showPrompt, s.prompt);
    EXPECT_EQ(screen->state, s.prompt ? GameOverWaiting : GameOverFadingIn);
    // From the second update on: frozen, no pause, the score is ours.
    EXPECT_EQ(GameOverShown, s.update >= 1);
    EXPECT_EQ(Pausable, s.update < 1);
    EXPECT_TRUE(FreezeFlag);
    EXPECT_TRUE(InLayer(screen, 7));
    if (s.update == 10) {  // the text is at 88, the panel gliding in opaque
      DrawAlone(*screen);
      EXPECT_TRUE(ShowsText(game, ScoreText(Score), 298, 208, Font16, -2, ScoreTints(Score)));
      EXPECT_TRUE(RegionBlack(game, 144, 232, 224, 16));  // no prompt yet
    }
    if (s.update == 25) {  // the text at its own alpha, over the overlay's 160
      DrawAlone(*screen);
      EXPECT_TRUE(ShowsFadedText(game, "GAME OVER", 184, 112, Font16, 0, 208, {kWhiteRgb}));
    }
  }
  game.Release(harness::KeyZ);
  game.SaveScreen("game_over");
  // The status display has left the score to the screen, and shows the lives
  // as an orange 0.
  KorbStatusDispTask* bar = StatusDisplay();
  EXPECT_EQ(bar->state, ResultsGameOver);
  DrawAlone(*bar);
  EXPECT_TRUE(RegionBlack(game, 346, 272, 166, 16));
  EXPECT_TRUE(ShowsText(game, "0", 80, 272, Font16, -2, {kOrangeRgb}));
  // The music fades out over 180 frames from update 1.
  EXPECT_DOUBLE_EQ(BgmFadeStep, -255.0 / 180);
}

TEST_F(GameOverScreen, TitleIsAskedForOnce32UpdatesAfterThePress) {
  RunToUpdate(40);
  ASSERT_EQ(screen->state, GameOverWaiting);
  inspect::ClearSoundLog();
  game.Hold(harness::KeyZ);
  game.Frame();  // the press
  game.Release(harness::KeyZ);
  EXPECT_EQ(screen->state, GameOverLeaving);
  EXPECT_FALSE(screen->showPrompt);
  for (int n = 1; n <= 31; ++n) {
    const double musicLevel = BgmFadeVolume;
    game.Frame();
    ASSERT_EQ(Screen(), screen) << n;
    EXPECT_EQ(screen->textAlpha, 255 - 8 * n) << n;
    EXPECT_EQ(screen->overlayAlpha, std::min(160 + 8 * n, 255)) << n;
    if (n == 1) {  // the sound, and what is left of the music fades over 500 frames
      EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
      EXPECT_DOUBLE_EQ(BgmFadeStep, -musicLevel / 500);
    }
    if (n == 16) {
      game.SaveScreen("game_over_leaving");
      // The window shows the picture as drawn: only the text and the panel fade.
      EXPECT_EQ(game.WindowPixelsUnlikeTheScreen(), 0);
      // The prompt is gone and the panel fades out with the text (alpha 127):
      // its grey leading zeros show it plainly.
      DrawAlone(*screen);
      EXPECT_TRUE(RegionBlack(game, 144, 232, 224, 16));
      EXPECT_TRUE(ShowsFadedText(game, "0000", 200, 144, Font16, -2, 127, {kGreyRgb}));
      EXPECT_TRUE(ShowsFadedText(game, "GAME OVER", 184, 112, Font16, 0, 127, {kWhiteRgb}));
    }
  }
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
  game.Frame();  // the 32nd: black, the music stopped, the title built
  EXPECT_TRUE(OnTitle());
  EXPECT_FALSE(GameOverShown);
  EXPECT_FALSE(FreezeFlag);
  game.Frames(60);
  EXPECT_TRUE(OnTitle());
  EXPECT_EQ(SceneFrameCounter, 60);  // no second scene change
}

// While waiting only the confirm button counts: the pause button, action and
// the directions leave the prompt up; then any key of the confirm button
// leaves.
TEST_F(GameOverScreen, WaitingTakesOnlyTheConfirmButton) {
  RunToUpdate(40);
  ASSERT_EQ(screen->state, GameOverWaiting);
  inspect::ClearSoundLog();
  for (const int key : {harness::KeyEscape, harness::KeyX, harness::KeyUp, harness::KeyDown,
                        harness::KeyLeft, harness::KeyRight}) {
    SCOPED_TRACE(key);
    game.Tap(key);
    EXPECT_EQ(screen->state, GameOverWaiting);
    EXPECT_TRUE(screen->showPrompt);
    EXPECT_FALSE(Paused);
  }
  game.Frames(40);
  EXPECT_EQ(screen->state, GameOverWaiting);
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 0);
  game.Tap(harness::KeyEnter);
  EXPECT_EQ(screen->state, GameOverLeaving);
  EXPECT_FALSE(screen->showPrompt);
}

TEST_F(GameOverScreen, PanelShowsTheScoreAndItsLabels) {
  struct Case {
    int32_t score;
    bool newRecord;
    int randomMode;
  } cases[] = {{0, false, 0}, {1234567, true, 1}};
  RunToUpdate(40);
  const int32_t sheet = CommonSheet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    Score = c.score;
    NewRecordFlag = c.newRecord;
    RandomMode = c.randomMode;
    int labels = 0;
    for (int i = 0; i < 16; ++i) {
      game.Frame();
      ++updates;
      DrawAlone(*screen);
      // Over the black overlay: the panel at (200, 144).
      EXPECT_TRUE(ShowsText(game, ScoreText(c.score), 200, 144, Font16, -2, ScoreTints(c.score)));
      EXPECT_TRUE(ShowsPart(game, 178, 152, sheet, 48, 504, 22, 8));  // score label
      if (c.randomMode == 1) {
        EXPECT_TRUE(ShowsPart(game, 150, 144, sheet, 112, 488, 48, 8));
      } else {
        EXPECT_TRUE(RegionBlack(game, 150, 144, 48, 8));
      }
      // The waiting phase began with update 31, its counter at 1 after it.
      const int waited = updates - 1 - 30;
      const bool label = c.newRecord && waited % 16 < 8;
      if (label) {
        ++labels;
        EXPECT_TRUE(ShowsPart(game, 264, 162, sheet, 64, 488, 48, 8));
      } else {
        EXPECT_TRUE(RegionBlack(game, 264, 162, 48, 8));
      }
    }
    EXPECT_EQ(labels, c.newRecord ? 8 : 0);
  }
  // The prompt, one line from x 144 to 368 with a tall "Z".
  EXPECT_TRUE(ShowsText(game, "PRESS", 144, 240, Font8, 0));
  EXPECT_TRUE(ShowsText(game, "Z", 192, 232, Font16, 0));
  EXPECT_TRUE(ShowsText(game, "KEY TO RETURN TITLE", 216, 240, Font8, 0));
  EXPECT_TRUE(ShowsText(game, "GAME OVER", 184, 112, Font16, 0));
  RandomMode = 0;
}

// The overlay dims the whole stage to 95/255 once it is at 160: drawn over a
// white screen, every corner and the middle turn the same grey.
TEST_F(GameOverScreen, OverlayDimsTheWholeScreen) {
  RunToUpdate(40);
  ASSERT_EQ(screen->overlayAlpha, 160);
  SetDrawTarget(Offscreen);
  SetBlend(BlendNone, 0);
  DrawRectangle(0, 0, 512, 288, MakeColour(255, 255, 255), true);
  screen->Draw();
  const std::pair<int, int> points[] = {{0, 0}, {511, 0}, {0, 287}, {511, 287}, {256, 20}};
  for (const auto& [x, y] : points)
    EXPECT_EQ(game.ScreenPixel(x, y), 0xFF5F5F5Fu) << x << ", " << y;
}

// Deleting the screen (what the scene teardown does) lifts the freeze, drops
// a pending pause resume and stops the music.
TEST_F(GameOverScreen, DestructorLiftsTheFreezeAndStopsTheMusic) {
  RunToUpdate(5);
  const int32_t stageMusic = CachedHandle(BgmStage);
  ASSERT_GE(CurrentBgmSlot, 0);
  ASSERT_TRUE(FreezeFlag);
  ASSERT_TRUE(PauseResumeRequest);
  ASSERT_TRUE(GameOverShown);
  inspect::ClearSoundLog();
  DeleteAllTasks();
  EXPECT_FALSE(FreezeFlag);
  EXPECT_FALSE(PauseResumeRequest);
  EXPECT_FALSE(GameOverShown);
  EXPECT_EQ(CurrentBgmSlot, -1);
  EXPECT_EQ(BgmFadeStep, 0.0);
  EXPECT_EQ(CountLog("stop " + std::to_string(stageMusic)), 1);
}

// A pause opened at the start of the screen's second update: the screen ends
// it, and its menu goes with it instead of staying on top without input.
TEST_F(GameOverScreen, PauseOpenedBeforeTheSecondUpdateEndsAndItsMenuGoes) {
  RunToUpdate(0);
  ASSERT_TRUE(Pausable);
  game.Hold(harness::KeyEscape);
  RunToUpdate(1);  // the pause opens, then the screen's update 1 ends it
  game.Release(harness::KeyEscape);
  EXPECT_TRUE(Paused);
  GrompPauseMenuTask* menu = FindTask<GrompPauseMenuTask>();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->dead);
  EXPECT_FALSE(InLayer(menu, 4));
  RunToUpdate(2);  // the frame loop ends the pause; the sweep takes the menu
  EXPECT_FALSE(Paused);
  EXPECT_TRUE(FreezeFlag);  // the miss is still pending
  EXPECT_EQ(FindTask<GrompPauseMenuTask>(), nullptr);
  for (int layer = 1; layer < kDrawLayers; ++layer)
    for (int i = 0; i < DrawCount[layer]; ++i)
      EXPECT_EQ(dynamic_cast<GrompPauseMenuTask*>(DrawList[layer][i]), nullptr);
  // The music fades on from where the pause stopped it.
  const int32_t stageMusic = CachedHandle(BgmStage);
  EXPECT_NE(IsSoundPlaying(stageMusic), 0);
  // The screen runs on and takes input as usual.
  RunToUpdate(40);
  EXPECT_EQ(screen->state, GameOverWaiting);
  game.Tap(harness::KeyZ);
  EXPECT_EQ(screen->state, GameOverLeaving);
  ASSERT_TRUE(game.RunUntil(OnTitle, 40));
}

}  // namespace
