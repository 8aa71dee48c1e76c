// Keys held while one screen hands over to the next, through the real frame
// loop: the menus read Escape, Delete and Backspace as held keys, and a key
// that was already down when a screen began counts there only after it has
// been released once; a held logical button is never a new press on the next
// screen. Each case leads a game up to a handover with the key held, keeps it
// held until the new screen takes input and a second longer, then releases it
// and holds it again: only that second hold may act.
#include <gtest/gtest.h>

#include <functional>

#include "map/map_info.h"
#include "screens/game_over.h"
#include "screens/options.h"
#include "screens/pause_menu.h"
#include "screens/status_display.h"
#include "screens/title.h"
#include "shell/save.h"
#include "tests/screens/hud_fixture.h"

namespace {

using namespace hud_test;

VexoTitleScreenTask* Title() { return FindTask<VexoTitleScreenTask>(); }
GrompPauseMenuTask* PauseMenu() { return FindTask<GrompPauseMenuTask>(); }
OptionSettingTask* OptionMenu() { return FindTask<OptionSettingTask>(); }

bool OnTitle() { return Title() != nullptr && LiveMap().layerCount == 0; }

// The title's menu takes input: faded in, its cursor shown.
bool TitleMenuTakesInput() {
  return OnTitle() && Title()->state == TitlePhaseMenu && Title()->cursorAlpha == 255;
}
// EXIT GAME chosen (or the game already gone).
bool TitleQuits(const Game& game) {
  return !game.Running() || (OnTitle() && Title()->state == TitlePhaseQuitting);
}
bool TitleStartsAGame() { return OnTitle() && Title()->state == TitlePhaseStarting; }

// The title, faded in and taking input.
void StartTitle(Game& game) {
  ASSERT_EQ(game.Start(), 0);
  game.Frames(32);
  ASSERT_TRUE(TitleMenuTakesInput());
}

// The option menu opened from the title and faded in, the cursor on `row`.
void OpenOptions(Game& game, int row) {
  ASSERT_NO_FATAL_FAILURE(StartTitle(game));
  Title()->cursor = TitleOptions;
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(game.RunUntil([] { return OptionMenu()->state == OptionActive; }, 20));
  OptionMenu()->cursor = row;
}

// The records page, crossed over and taking input.
void OpenRecords(Game& game) {
  ASSERT_NO_FATAL_FAILURE(StartTitle(game));
  Title()->cursor = TitleRecords;
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(game.RunUntil([] { return Title()->recordsAlpha == 255; }, 20));
}

// A game past GO with the pause menu open and taking input (its opening
// update, which reads nothing, is over).
void OpenPause(Game& game) {
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(70);
  game.Tap(harness::KeyEscape);
  ASSERT_TRUE(Paused);
  ASSERT_NE(PauseMenu(), nullptr);
  game.Frames(2);
}

// The results of a time-out, waiting for the confirm press.
void ReachFinalScore(Game& game) {
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(70);
  TimeLeft = 1;
  game.Frame();
  Lives = 0;  // no bonus to count: the final score comes sooner
  SpeedLevel = 0;
  KorbStatusDispTask* bar = StatusDisplay();
  ASSERT_TRUE(game.RunUntil([bar] { return bar->state == ResultsFinal && bar->showPrompt; }, 400));
}

// The game-over screen waiting for the confirm press; the miss that opens it
// is left behind as the player leaves it.
void ReachGameOver(Game& game) {
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(70);
  Lives = -1;
  MissPending = true;
  FreezeFlag = true;
  CreateGameOverScreen();
  ASSERT_TRUE(game.RunUntil(
      [] { return FindTask<VexoGameOverScreenTask>()->state == GameOverWaiting; }, 60));
}

struct Handover {
  const char* name;
  int key;  // held across the handover
  // Leads a new game up to the handover and holds the key there (the next
  // frames make the first screen hand over).
  std::function<void(Game&)> lead;
  // The new screen takes its input now.
  std::function<bool(const Game&)> takesInput;
  // It has acted on the key.
  std::function<bool(const Game&)> acted;
};

// Runs one case: the key is held from the handover until the new screen has
// taken input for `heldOn` frames, then released for a frame and held again.
void RunHandover(const Handover& c, int heldOn = 60) {
  SCOPED_TRACE(c.name);
  Game game;
  ASSERT_NO_FATAL_FAILURE(c.lead(game));
  int frames = 0;
  while (!c.takesInput(game)) {
    ASSERT_TRUE(game.Frame());
    ASSERT_FALSE(c.acted(game)) << "acted on the key held over, " << frames << " frames on";
    ASSERT_LT(++frames, 300) << "the next screen never took input";
  }
  for (int n = 1; n <= heldOn; ++n) {
    ASSERT_TRUE(game.Frame());
    ASSERT_FALSE(c.acted(game)) << "acted on the key held over, " << n
                                << " frames after the screen took input";
  }
  game.Release(c.key);
  ASSERT_TRUE(game.Frame());
  EXPECT_FALSE(c.acted(game));
  // Pressed again: now it counts, at once.
  game.Hold(c.key);
  game.Frame();
  EXPECT_TRUE(c.acted(game)) << "the key did not count after its release";
  game.ReleaseAll();
}

// Escape, Delete and Backspace are read as held keys: a key held across the
// change of screen waits for its release.
TEST(HeldKeys, AKeyHeldAcrossAChangeOfScreenCountsOnlyAfterItsRelease) {
  auto titleQuits = [](const Game& game) { return TitleQuits(game); };
  auto titleTakesInput = [](const Game&) { return TitleMenuTakesInput(); };
  const Handover cases[] = {
      {"Escape closes the option menu and stays held into the title", harness::KeyEscape,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(OpenOptions(game, OptionBgmVolume));
         game.Hold(harness::KeyEscape);
       },
       titleTakesInput, titleQuits},
      {"Escape leaves the records page (as the start button) and stays held into the menu",
       harness::KeyEscape,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(OpenRecords(game));
         game.Hold(harness::KeyEscape);
       },
       titleTakesInput, titleQuits},
      {"Escape held from the results into the new title", harness::KeyEscape,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(ReachFinalScore(game));
         game.Hold(harness::KeyEscape);
         game.Tap(harness::KeyZ);
       },
       titleTakesInput, titleQuits},
      {"Escape held from game over into the new title", harness::KeyEscape,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(ReachGameOver(game));
         game.Hold(harness::KeyEscape);
         game.Tap(harness::KeyZ);
       },
       titleTakesInput, titleQuits},
      {"Escape pressed with confirm on EXIT TO TITLE and held into the new title",
       harness::KeyEscape,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(OpenPause(game));
         game.Tap(harness::KeyDown);
         game.Hold(harness::KeyEscape);
         game.Hold(harness::KeyZ);
         game.Frame();
         game.Release(harness::KeyZ);
       },
       titleTakesInput, titleQuits},
      {"Delete held while RECORDS is chosen, into the records page", harness::KeyDelete,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(StartTitle(game));
         HiScores[RandomMode].score = 5000;
         Title()->cursor = TitleRecords;
         game.Hold(harness::KeyDelete);
         game.Tap(harness::KeyZ);
       },
       [](const Game&) { return Title()->recordsAlpha == 255 && Title()->menuAlpha == 0; },
       [](const Game&) {
         return Title()->deleting || Title()->deleteHoldFrames > 0 ||
                HiScores[RandomMode].score != 5000;
       }},
      {"Backspace held in play, into a newly opened pause menu", harness::KeyBackspace,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
         game.Frames(70);
         game.Hold(harness::KeyBackspace);
         game.Frames(5);
         game.Hold(harness::KeyEscape);
         game.Frame();
         ASSERT_TRUE(Paused);
         game.Release(harness::KeyEscape);
       },
       [](const Game&) { return Paused && PauseMenu() != nullptr; },
       // Hidden: not in its draw layer this frame.
       [](const Game&) { return !PauseMenu()->enteredDrawLayer; }},
  };
  for (const Handover& c : cases) RunHandover(c, c.key == harness::KeyDelete ? 250 : 60);
}

// A logical button held across a change of screen is no new press there:
// the next screen acts only on a press of its own.
TEST(HeldKeys, AButtonHeldAcrossAChangeOfScreenIsNoPressThere) {
  auto titleTakesInput = [](const Game&) { return TitleMenuTakesInput(); };
  auto titleStarts = [](const Game&) { return TitleStartsAGame(); };
  const Handover cases[] = {
      {"confirm held from the results into the new title (START GAME)", harness::KeyZ,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(ReachFinalScore(game));
         game.Hold(harness::KeyZ);
       },
       titleTakesInput, titleStarts},
      {"confirm held from game over into the new title", harness::KeyZ,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(ReachGameOver(game));
         game.Hold(harness::KeyZ);
       },
       titleTakesInput, titleStarts},
      {"confirm held on EXIT TO TITLE into the new title", harness::KeyZ,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(OpenPause(game));
         game.Tap(harness::KeyDown);
         game.Hold(harness::KeyZ);
       },
       titleTakesInput, titleStarts},
      {"confirm held on EXIT TO TITLE SCREEN into the title (OPTIONS again)", harness::KeyZ,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(OpenOptions(game, OptionExit));
         game.Hold(harness::KeyZ);
       },
       titleTakesInput,
       [](const Game&) { return OptionMenu() != nullptr && OptionMenu()->state == OptionOpening; }},
      {"confirm held leaving the records page into the menu (RECORDS again)", harness::KeyZ,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(OpenRecords(game));
         game.Hold(harness::KeyZ);
       },
       titleTakesInput,
       [](const Game&) {
         return Title()->state == TitlePhaseRecords && Title()->recordsAlpha < 255;
       }},
      {"the pause button held after it resumed the game", harness::KeyEscape,
       [](Game& game) {
         ASSERT_NO_FATAL_FAILURE(OpenPause(game));
         game.Hold(harness::KeyEscape);
         ASSERT_TRUE(game.RunUntil([] { return !Paused; }, 20));
       },
       [](const Game&) { return !Paused && PauseMenu() == nullptr; },
       [](const Game&) { return Paused; }},
  };
  for (const Handover& c : cases) RunHandover(c);
}

// Escape held into the title after the option menu, the whole way: the menu
// closes once, the title comes back with the cursor on OPTIONS and stays;
// a new press of Escape then chooses EXIT GAME and the game quits.
TEST(HeldKeys, EscapeHeldOutOfTheOptionMenuLeavesTheGameRunningAtTheTitle) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(OpenOptions(game, OptionBgmVolume));
  inspect::ClearSoundLog();
  game.Hold(harness::KeyEscape);
  game.Frames(24);  // 0.4 s
  game.Release(harness::KeyEscape);
  game.Frames(60);
  ASSERT_TRUE(game.Running());
  ASSERT_TRUE(TitleMenuTakesInput());
  EXPECT_EQ(Title()->cursor, TitleOptions);
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);  // the menu's close, and nothing more
  EXPECT_EQ(RequestedScene, SceneStay);
  game.Hold(harness::KeyEscape);
  game.Frame();
  EXPECT_EQ(Title()->state, TitlePhaseQuitting);
  EXPECT_EQ(Title()->cursor, TitleExit);
  EXPECT_FALSE(game.RunUntil([] { return false; }, 80));
  EXPECT_FALSE(game.Running());
}

}  // namespace
