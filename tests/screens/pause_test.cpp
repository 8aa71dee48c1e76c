// The pause menu, opened and driven through the real frame loop during a new
// game: what closes it and how, the music's stop and resume, the way back to
// the title, hiding it with Backspace, and a pause ended by someone else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "map/map_info.h"
#include "screens/pause_menu.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"
#include "tests/screens/hud_fixture.h"
#include "tests/support/harness.h"

namespace {

using harness::FindTask;
using harness::Game;
using harness::Key;

GrompPauseMenuTask* Menu() { return FindTask<GrompPauseMenuTask>(); }

bool InLayer(const Character* task, int layer) {
  for (int i = 0; i < DrawCount[layer]; ++i)
    if (DrawList[layer][i] == task) return true;
  return false;
}

int32_t CachedHandle(int id) {
  for (const BgmCacheSlot& slot : BgmCache)
    if (slot.id == id) return slot.handle;
  return -1;
}

int SoundLogCount(const std::string& line) {
  const auto& log = inspect::SoundLog();
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// The piece's buffer that has come furthest: the stage piece uses one.
inspect::VoiceInfo StageVoice(int32_t handle) {
  inspect::VoiceInfo best;
  for (const inspect::VoiceInfo& v : inspect::GetSoundInfo(handle).voices)
    if (v.position > best.position) best = v;
  return best;
}

// The keys held for exactly one frame.
void Press(Game& game, std::initializer_list<int> keys) {
  for (int key : keys) game.Hold(key);
  game.Frame();
  for (int key : keys) game.Release(key);
}

// A new game run on until the ready prompt's frame counter reached `frames`
// (it releases the world at 180 and shows "GO" until 240), then paused with
// Escape. The menu has had its first update when this returns.
void StartGameAndPause(Game& game, int frames = 190) {
  ASSERT_EQ(game.Start(), 0);
  RequestedScene = SceneNewGame;
  game.Frame();
  game.Frames(frames);
  ASSERT_TRUE(Pausable);
  Press(game, {Key::KeyEscape});
  ASSERT_TRUE(Paused);
  ASSERT_NE(Menu(), nullptr);
}

// A channel of black drawn with coverage k over d (rounded half up).
uint32_t Darkened(uint32_t pixel, uint32_t k) {
  uint32_t out = 0xFF000000;
  for (int shift : {0, 8, 16}) {
    const uint32_t d = (pixel >> shift) & 0xFF;
    out |= ((2 * d * (255 - k) + 255) / 510) << shift;
  }
  return out;
}

// The box of the texts and the cursor.
bool InMenuBox(int x, int y) { return x >= 136 && x < 268 && y >= 80 && y < 136; }

TEST(PauseMenu, TheOpeningPressDoesNotCloseIt) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  RequestedScene = SceneNewGame;
  game.Frame();
  game.Frames(190);
  const int32_t stage = CachedHandle(BgmStage);
  inspect::ClearSoundLog();
  // Pause and confirm pressed together: the menu reads no input in the frame
  // in which it opens.
  game.Hold(Key::KeyEscape);
  game.Hold(Key::KeyZ);
  game.Frame();
  ASSERT_TRUE(Paused);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(SoundLogCount("stop " + std::to_string(stage)), 1);  // the music stops where it is
  EXPECT_EQ(SoundLogCount("play " + std::to_string(SeHandle[SeFruits]) + " once start"), 1);
  EXPECT_EQ(BgmCache[CurrentBgmSlot].id, BgmStage);  // still the current piece
  game.Frames(20);                                   // still held: no new press
  game.ReleaseAll();
  game.Frames(20);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->state, PauseActive);
  EXPECT_EQ(Menu()->cursor, PauseReturn);
  EXPECT_TRUE(Paused);
  EXPECT_TRUE(FreezeFlag);
}

TEST(PauseMenu, PauseButtonResumesAndConfirmFollowsTheCursor) {
  enum Outcome { Resume, Title };
  struct Case {
    const char* name;
    bool cursorOnExit;
    std::vector<int> keys;  // pressed together in one frame
    Outcome outcome;
  } cases[] = {
      {"confirm on RETURN TO GAME", false, {Key::KeyZ}, Resume},
      {"pause button on RETURN TO GAME", false, {Key::KeyEscape}, Resume},
      {"pause button on EXIT TO TITLE", true, {Key::KeyEscape}, Resume},
      {"confirm on EXIT TO TITLE", true, {Key::KeyEnter}, Title},
      {"pause and confirm on EXIT TO TITLE", true, {Key::KeyEscape, Key::KeyZ}, Title},
      {"pause and confirm on RETURN TO GAME", false, {Key::KeyEscape, Key::KeyZ}, Resume},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game game;
    ASSERT_NO_FATAL_FAILURE(StartGameAndPause(game));
    game.Frames(5);
    if (c.cursorOnExit) game.Tap(Key::KeyDown);
    ASSERT_EQ(Menu()->cursor, c.cursorOnExit ? PauseExit : PauseReturn);
    const int32_t stage = CachedHandle(BgmStage);
    inspect::ClearSoundLog();
    for (int key : c.keys) game.Hold(key);
    game.Frame();  // the deciding update
    game.ReleaseAll();
    GrompPauseMenuTask* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->state, c.outcome == Resume ? PauseResuming : PauseLeaving);
    // The closing sound plays once, in the first update of the closing phase.
    const std::string fruitsSound = "play " + std::to_string(SeHandle[SeFruits]) + " once start";
    EXPECT_EQ(SoundLogCount(fruitsSound), 0);
    game.Frame();
    EXPECT_EQ(SoundLogCount(fruitsSound), 1);
    if (c.outcome == Resume) {
      game.Frames(6);
      EXPECT_EQ(SoundLogCount(fruitsSound), 1);
      ASSERT_EQ(Menu(), menu);
      EXPECT_EQ(menu->overlayAlpha, 20);
      EXPECT_FALSE(PauseResumeRequest);
      game.Frame();  // 8th update: the menu hands the pause back
      EXPECT_TRUE(menu->dead);
      EXPECT_TRUE(PauseResumeRequest);
      EXPECT_TRUE(Paused);
      game.Frame();  // the frame loop ends the pause; the sweep takes the menu
      EXPECT_FALSE(Paused);
      EXPECT_FALSE(PauseResumeRequest);
      EXPECT_FALSE(FreezeFlag);
      EXPECT_EQ(Menu(), nullptr);
      EXPECT_EQ(SoundLogCount("play " + std::to_string(stage) + " loop resume"), 1);
      continue;
    }
    game.Frames(10);
    ASSERT_EQ(Menu(), menu);
    EXPECT_EQ(menu->overlayAlpha, 248);
    EXPECT_EQ(SoundLogCount(fruitsSound), 1);
    // Every effect slot was stopped on the first update of the fade, before
    // its own sound started.
    const auto& log = inspect::SoundLog();
    const auto fruits = std::find(log.begin(), log.end(),
                                  "play " + std::to_string(SeHandle[SeFruits]) + " once start");
    ASSERT_NE(fruits, log.end());
    for (int32_t handle : SeHandle) {
      const auto stop = std::find(log.begin(), log.end(), "stop " + std::to_string(handle));
      EXPECT_LT(stop, fruits) << "effect handle " << handle;
    }
    EXPECT_EQ(SoundLogCount("stop " + std::to_string(stage)), 0);
    game.Frame();  // 12th update: black, music stopped, the title requested and built
    game.SaveScreen("pause_menu_exit_last_frame");
    EXPECT_EQ(SoundLogCount("stop " + std::to_string(stage)), 1);
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_FALSE(Paused);
    EXPECT_FALSE(FreezeFlag);
    EXPECT_EQ(SceneFrameCounter, 0);
    EXPECT_EQ(LiveMap().layerCount, 0);  // the title has no map
    EXPECT_EQ(BgmCache[CurrentBgmSlot].id, BgmTitle);
    const std::vector<uint32_t>& screen = game.Screen().px;
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0xFF000000u),
              static_cast<long>(screen.size()));
  }
}

TEST(PauseMenu, UpAndDownBothToggleBetweenTheTwoItems) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartGameAndPause(game));
  game.Frame();
  const std::string dots = "play " + std::to_string(SeHandle[SeDots]) + " once start";
  struct Step {
    int key;
    int cursor;
  } steps[] = {{Key::KeyUp, PauseExit},     {Key::KeyUp, PauseReturn}, {Key::KeyDown, PauseExit},
               {Key::KeyDown, PauseReturn}, {Key::KeyW, PauseExit},    {Key::KeyS, PauseReturn}};
  for (const Step& s : steps) {
    inspect::ClearSoundLog();
    game.Tap(s.key);
    EXPECT_EQ(Menu()->cursor, s.cursor);
    EXPECT_EQ(SoundLogCount(dots), 1);
  }
  // Holding a direction moves the cursor once.
  game.Hold(Key::KeyDown);
  game.Frames(10);
  game.Release(Key::KeyDown);
  EXPECT_EQ(Menu()->cursor, PauseExit);
  EXPECT_EQ(Menu()->state, PauseActive);
}

TEST(PauseMenu, ResumedMusicGoesOnFromWhereItStoppedAtFullVolume) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  RequestedScene = SceneNewGame;
  game.Frame();
  game.Frames(200);
  const int32_t stage = CachedHandle(BgmStage);
  ASSERT_GT(stage, 0);
  // A lowered fade level before the pause; the resume restores full volume.
  BgmFadeVolume = 100.0;
  game.Frame();
  EXPECT_EQ(inspect::GetSoundInfo(stage).volume, 80);
  Press(game, {Key::KeyEscape});
  ASSERT_TRUE(Paused);
  EXPECT_FALSE(StageVoice(stage).playing);
  const int64_t stoppedAt = StageVoice(stage).position;
  const int64_t perFrame = 735LL * inspect::GetSoundInfo(stage).sampleRate / 44100;
  EXPECT_GT(stoppedAt, 10 * perFrame);  // well into the piece
  game.Frames(30);
  EXPECT_EQ(StageVoice(stage).position, stoppedAt);
  inspect::ClearSoundLog();
  Press(game, {Key::KeyZ});
  game.Frames(8);  // the 8th update of the closing: level restored, pause handed back
  EXPECT_EQ(BgmFadeVolume, 255.0);
  EXPECT_EQ(inspect::GetSoundInfo(stage).volume, 204);  // trunc(0.8 x 255)
  EXPECT_GE(SoundLogCount("volume " + std::to_string(stage) + " 204"), 1);
  EXPECT_EQ(SoundLogCount("play " + std::to_string(stage) + " loop resume"), 0);
  game.Frame();  // the frame loop resumes the piece, and one frame of it is mixed
  EXPECT_FALSE(Paused);
  EXPECT_EQ(SoundLogCount("play " + std::to_string(stage) + " loop resume"), 1);
  EXPECT_EQ(SoundLogCount("play " + std::to_string(stage) + " loop start"), 0);
  ASSERT_TRUE(StageVoice(stage).playing);
  EXPECT_GT(StageVoice(stage).position, stoppedAt);
  EXPECT_LE(StageVoice(stage).position, stoppedAt + perFrame + 1);
  EXPECT_EQ(inspect::GetSoundInfo(stage).volume, 204);
}

TEST(PauseMenu, PauseDuringAMissEndsWithTheWorldStillFrozen) {
  struct Case {
    bool missPending;
    bool frozenAfter;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missPending ? "miss pending" : "no miss");
    Game game;
    ASSERT_EQ(game.Start(), 0);
    RequestedScene = SceneNewGame;
    game.Frame();
    game.Frames(190);
    MissPending = c.missPending;
    FreezeFlag = c.missPending;
    Press(game, {Key::KeyEscape});
    ASSERT_TRUE(Paused);
    game.Frame();
    Press(game, {Key::KeyZ});
    ASSERT_TRUE(game.RunUntil([] { return !Paused; }, 20));
    EXPECT_EQ(FreezeFlag, c.frozenAfter);
    EXPECT_EQ(Menu(), nullptr);
    MissPending = false;
  }
}

TEST(PauseMenu, BackspaceHidesTheWholeMenuWithoutBlockingItsInput) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartGameAndPause(game));
  game.Frame();
  game.SaveScreen("pause_menu");
  const std::vector<uint32_t> withMenu = game.Screen().px;
  const GrompPauseMenuTask* menu = Menu();
  EXPECT_TRUE(InLayer(menu, 4));

  game.Hold(Key::KeyBackspace);
  game.Frame();
  game.SaveScreen("pause_menu_hidden");
  EXPECT_FALSE(InLayer(menu, 4));
  const std::vector<uint32_t> hidden = game.Screen().px;
  // Outside the texts the menu is exactly its overlay, black at alpha 160,
  // over what shows while it is hidden; inside, the texts add to it.
  int textPixels = 0;
  for (int y = 0; y < kLogicalHeight; ++y)
    for (int x = 0; x < kLogicalWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * kLogicalWidth + x;
      if (!InMenuBox(x, y)) {
        ASSERT_EQ(withMenu[i], Darkened(hidden[i], 160)) << x << ", " << y;
      } else if (withMenu[i] != Darkened(hidden[i], 160)) {
        ++textPixels;
      }
    }
  EXPECT_GT(textPixels, 100);

  // Input goes on while hidden: the cursor moves and the pause button closes.
  game.Tap(Key::KeyDown);
  EXPECT_EQ(Menu()->cursor, PauseExit);
  EXPECT_EQ(game.Screen().px, hidden);
  Press(game, {Key::KeyEscape});
  EXPECT_EQ(Menu()->state, PauseResuming);
  ASSERT_TRUE(game.RunUntil([] { return !Paused; }, 20));
  game.Release(Key::KeyBackspace);
  EXPECT_EQ(Menu(), nullptr);
}

// The game-over screen can end a pause that opened in its first frame: the
// menu then gets no updates and stays as the previous frame left it.
TEST(PauseMenu, PauseEndedByAnotherTaskLeavesTheMenuAsItWasDrawn) {
  struct Case {
    bool hiddenWhenEnded;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hiddenWhenEnded ? "hidden" : "shown");
    Game game;
    ASSERT_NO_FATAL_FAILURE(StartGameAndPause(game));
    game.Frame();
    // What the game-over screen does: the miss keeps the world frozen, the
    // pause is forbidden and the open pause is asked to end.
    MissPending = true;
    Pausable = false;
    if (c.hiddenWhenEnded) game.Hold(Key::KeyBackspace);
    game.Frame();
    PauseResumeRequest = true;
    game.Frame();
    EXPECT_FALSE(Paused);
    EXPECT_TRUE(FreezeFlag);
    game.Release(Key::KeyBackspace);
    game.Frames(3);
    GrompPauseMenuTask* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(InLayer(menu, 4), !c.hiddenWhenEnded);
    // No input reaches it any more.
    game.Tap(Key::KeyDown);
    game.Tap(Key::KeyZ);
    EXPECT_EQ(menu->cursor, PauseReturn);
    EXPECT_EQ(menu->state, PauseActive);
    EXPECT_EQ(InLayer(menu, 4), !c.hiddenWhenEnded);
    MissPending = false;
  }
}

// The menu drawn alone over a plain background: the overlay, the three texts,
// and in the active phase the animated cursor beside the chosen item, its
// clear pixels showing what lies below.
TEST(PauseMenu, DrawsItsTextsAndTheAnimatedCursorBesideTheChosenItem) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartGameAndPause(game));
  GrompPauseMenuTask* menu = Menu();
  const plat::Surface* sheet = inspect::GraphPixels(TitleSheet);
  ASSERT_NE(sheet, nullptr);
  constexpr uint32_t kBackground = 0xFF3C6E28u;
  const uint32_t dimmed = Darkened(kBackground, 160);
  // The cursor's frame at (frameX, 64) of the title sheet, at (136, y).
  auto showsCursor = [&](int frameX, int y) -> ::testing::AssertionResult {
    for (int dy = 0; dy < 16; ++dy)
      for (int dx = 0; dx < 16; ++dx) {
        const uint32_t src = sheet->Row(64 + dy)[frameX + dx];
        const uint32_t want = (src >> 24) != 0 ? (src | 0xFF000000u) : dimmed;
        if (game.ScreenPixel(136 + dx, y + dy) != want)
          return ::testing::AssertionFailure() << "cursor pixel " << dx << ", " << dy;
      }
    return ::testing::AssertionSuccess();
  };
  auto drawMenu = [&] {
    SetDrawTarget(Offscreen);
    ClearDrawTarget();
    DrawRectangle(0, 0, kLogicalWidth, kLogicalHeight, kBackground, true);
    menu->Draw();
  };
  auto showsTexts = [&] {
    return hud_test::ShowsText(game, "PAUSE", 140, 80, Font16, 0) &&
           hud_test::ShowsText(game, "RETURN TO GAME", 156, 112, Font8, 0) &&
           hud_test::ShowsText(game, "EXIT TO TITLE", 156, 128, Font8, 0);
  };
  // Update n of the menu (0: the opening one) shows frame (n / 4) mod 7.
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE(n);
    if (n == 13) {
      Press(game, {Key::KeyDown});  // this update moves the cursor
    } else {
      game.Frame();
    }
    const int cursor = n >= 13 ? PauseExit : PauseReturn;
    ASSERT_EQ(menu->cursor, cursor);
    drawMenu();
    EXPECT_EQ(game.ScreenPixel(0, 0), dimmed);
    EXPECT_EQ(game.ScreenPixel(511, 287), dimmed);
    EXPECT_TRUE(showsCursor((n / 4) % 7 * 16, 106 + 16 * cursor));
    EXPECT_EQ(game.ScreenPixel(140, 122 - 16 * cursor), dimmed);  // beside the other item
  }
  // The texts stand on black (the shared check's background).
  SetDrawTarget(Offscreen);
  ClearDrawTarget();
  menu->overlayAlpha = 0;
  menu->Draw();
  EXPECT_TRUE(showsTexts());
  // Closing: the texts without the cursor; leaving: only the overlay.
  menu->state = PauseResuming;
  ClearDrawTarget();
  menu->Draw();
  EXPECT_TRUE(showsTexts());
  EXPECT_TRUE(hud_test::RegionBlack(game, 136, 106, 16, 32));
  menu->state = PauseLeaving;
  menu->overlayAlpha = 160;
  drawMenu();
  const std::vector<uint32_t>& screen = game.Screen().px;
  EXPECT_EQ(std::count(screen.begin(), screen.end(), dimmed), static_cast<long>(screen.size()));
  menu->state = PauseActive;
}

}  // namespace
