// A whole session through the real frame loop, driven by keys only: the title,
// START GAME, READY and GO, a pause that resumes, a pause that leaves for the
// title, the records page and EXIT GAME.
#include <gtest/gtest.h>

#include "map/map_info.h"
#include "screens/pause_menu.h"
#include "screens/title.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"
#include "tests/support/harness.h"

namespace {

using harness::FindTask;
using harness::Game;

bool OnTitle() { return FindTask<VexoTitleScreenTask>() != nullptr && LiveMap().layerCount == 0; }

TEST(WholeFlow, TitleToStageAndBackOutWithExitGame) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(OnTitle());
  game.Frames(40);
  game.SaveScreen("flow_1_title");

  // START GAME: the new game is built, frozen behind READY.
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(game.RunUntil([] { return LiveMap().layerCount > 0; }, 120));
  EXPECT_TRUE(FreezeFlag);
  EXPECT_FALSE(Pausable);
  game.Frames(30);
  game.SaveScreen("flow_2_ready");

  // GO: the world runs, the stage music plays.
  ASSERT_TRUE(game.RunUntil([] { return !FreezeFlag; }, 200));
  EXPECT_TRUE(Pausable);
  EXPECT_EQ(BgmCache[CurrentBgmSlot].id, BgmStage);
  game.Frames(3);
  game.SaveScreen("flow_3_go");

  // A pause that resumes.
  game.Tap(harness::KeyEscape);
  EXPECT_TRUE(Paused);
  ASSERT_NE(FindTask<GrompPauseMenuTask>(), nullptr);
  game.Frames(5);
  game.SaveScreen("flow_4_pause");
  game.Tap(harness::KeyZ);  // RETURN TO GAME
  ASSERT_TRUE(game.RunUntil([] { return !Paused; }, 20));
  EXPECT_FALSE(FreezeFlag);
  EXPECT_NE(IsSoundPlaying(BgmCache[CurrentBgmSlot].handle), 0);
  game.Frames(20);

  // A pause that leaves for the title.
  game.Tap(harness::KeyEscape);
  EXPECT_TRUE(Paused);
  game.Frames(2);
  game.Tap(harness::KeyDown);  // EXIT TO TITLE
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(game.RunUntil(OnTitle, 30));
  EXPECT_FALSE(Paused);
  game.Frames(40);

  // The records page and back.
  game.Tap(harness::KeyDown);  // RECORDS
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(
      game.RunUntil([] { return FindTask<VexoTitleScreenTask>()->state == TitlePhaseRecords; }, 5));
  game.Frames(30);
  game.SaveScreen("flow_5_records");
  game.Tap(harness::KeyZ);
  ASSERT_TRUE(
      game.RunUntil([] { return FindTask<VexoTitleScreenTask>()->state == TitlePhaseMenu; }, 60));
  game.Frames(10);

  // EXIT GAME: the music fades, the game quits and the save file is written.
  while (FindTask<VexoTitleScreenTask>()->cursor != TitleExit) game.Tap(harness::KeyDown);
  game.Tap(harness::KeyZ);
  EXPECT_FALSE(game.RunUntil([] { return false; }, 120));
  EXPECT_FALSE(game.Running());
  EXPECT_EQ(game.ReadSaveFile().size(), 96u);
}

}  // namespace
