// The title menu and its records page, run in the real frame loop through the
// harness: input timing, cursor, the three ways out, the records page with its
// erase, achievements and save, and the pixels they draw.
#include "screens/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "screens/options.h"
#include "shell/input.h"
#include "shell/save.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"
#include "tests/screens/hud_fixture.h"
#include "tests/support/harness.h"

namespace {

using namespace hud_test;

constexpr uint32_t kYellowRgb = 0xFFFF00;

VexoTitleScreenTask* Title() {
  for (int i = 0; i < TaskCount[GroupGeneral]; ++i)
    if (auto* t = dynamic_cast<VexoTitleScreenTask*>(TaskList[GroupGeneral][i])) return t;
  return nullptr;
}

// A started game whose title menu has just begun to take input (update 32).
class TitleMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);
    ASSERT_NE(Title(), nullptr);
    game.Frames(32);
    ASSERT_EQ(Title()->cursorAlpha, 255);
    inspect::ClearSoundLog();
  }
  // Moves the cursor down to `item`.
  void MoveTo(int item) {
    while (Title()->cursor != item) game.Tap(harness::KeyDown);
  }
  // Opens the records page and runs its 17-update cross-fade.
  void OpenRecords() {
    MoveTo(TitleRecords);
    game.Tap(harness::KeyZ);
    game.Frames(16);
    ASSERT_EQ(Title()->recordsAlpha, 255);
    ASSERT_EQ(Title()->menuAlpha, 0);
  }
  Game game;
};

TEST(TitleStart, InputIsIgnoredBeforeUpdate32) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(30);
  game.Hold(harness::KeyDown);
  game.Hold(harness::KeyZ);
  game.Frame();  // update 31: the presses fall into the fade-in
  EXPECT_EQ(Title()->menuAlpha, 248);
  EXPECT_EQ(Title()->cursorAlpha, 0);
  game.Frame();  // update 32: input is taken, but the keys are no longer presses
  EXPECT_EQ(Title()->cursorAlpha, 255);
  EXPECT_EQ(Title()->cursor, TitleStart);
  EXPECT_EQ(Title()->state, TitlePhaseMenu);
  game.ReleaseAll();
  game.Frame();
  game.Tap(harness::KeyDown);
  EXPECT_EQ(Title()->cursor, TitleRecords);
}

TEST(TitleStart, EscapeHeldFromTheStartChoosesExitAtUpdate32) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Hold(harness::KeyEscape);
  game.Frames(31);
  EXPECT_EQ(Title()->state, TitlePhaseMenu);
  game.Frame();
  EXPECT_EQ(Title()->state, TitlePhaseQuitting);
  EXPECT_EQ(Title()->cursor, TitleExit);
}

TEST_F(TitleMenu, CursorWrapsPlaysDotsPerMoveAndIsDrawnOnItsItem) {
  struct Case {
    int start;
    bool up, down;
    int expected;
  };
  const Case cases[] = {
      {TitleStart, true, false, TitleExit},    {TitleExit, false, true, TitleStart},
      {TitleStart, false, true, TitleRecords}, {TitleOptions, true, false, TitleRecords},
      {TitleRecords, true, true, TitleStart},  // up wins over down
  };
  for (const Case& c : cases) {
    Title()->cursor = c.start;
    inspect::ClearSoundLog();
    if (c.up) game.Hold(harness::KeyUp);
    if (c.down) game.Hold(harness::KeyDown);
    game.Frame();
    game.ReleaseAll();
    EXPECT_EQ(Title()->cursor, c.expected) << "from " << c.start;
    EXPECT_EQ(CountLog(PlayLine(SeDots)), 1);
    EXPECT_TRUE(ShowsPart(game, 196, 170 + 16 * c.expected, TitleSheet, CursorFrameOf(*Title()), 64,
                          16, 16));
    game.Frame();
  }
  // Held keys do not repeat.
  game.Hold(harness::KeyDown);
  game.Frames(10);
  game.ReleaseAll();
  EXPECT_EQ(CountLog(PlayLine(SeDots)), 2);
}

TEST_F(TitleMenu, StartGameSwitchesMusicAndRequestsNewGame64UpdatesLaterWithoutFlash) {
  const std::string stopTitle = "stop " + std::to_string(BgmHandle(BgmTitle));
  const std::string playStart = "play " + std::to_string(BgmHandle(BgmStart)) + " once start";
  game.Tap(harness::KeyZ);  // the choice, then update 1 of the phase
  const auto& log = inspect::SoundLog();
  const auto stop = std::find(log.begin(), log.end(), stopTitle);
  ASSERT_NE(stop, log.end());
  EXPECT_NE(std::find(stop, log.end(), playStart), log.end());
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 0);
  EXPECT_EQ(BgmCache[CurrentBgmSlot].id, BgmStart);
  EXPECT_EQ(Title()->state, TitlePhaseStarting);
  EXPECT_EQ(Title()->cursorAlpha, 0);
  game.Frames(62);  // update 63 of the phase: alpha 3, still faintly there
  ASSERT_NE(Title(), nullptr);
  EXPECT_EQ(Title()->menuAlpha, 3);
  EXPECT_FALSE(RegionBlack(game, 136, 64, 240, 64));
  game.Frame();  // update 64: alpha -1, the new game is built after this frame
  EXPECT_EQ(Title(), nullptr);
  EXPECT_TRUE(FreezeFlag);  // the new game waits for its ready prompt
  // The last frame of the title drew with a negative alpha: nothing at all.
  EXPECT_TRUE(RegionBlack(game, 0, 0, kLogicalWidth, kLogicalHeight));
}

TEST(TitleExit, FadesPictureAndMusicThenQuits) {
  struct Case {
    int cursor;
    int key;
  };
  // Confirm on EXIT GAME, and Escape (held) from another item.
  for (const Case c : {Case{TitleExit, harness::KeyZ}, Case{TitleRecords, harness::KeyEscape}}) {
    Game game;
    ASSERT_EQ(game.Start(), 0);
    game.Frames(32);
    inspect::ClearSoundLog();
    Title()->cursor = c.cursor;
    game.Tap(c.key);  // the choice, then update 1 of the phase
    EXPECT_EQ(Title()->state, TitlePhaseQuitting);
    EXPECT_EQ(Title()->cursor, TitleExit);
    EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
    EXPECT_DOUBLE_EQ(BgmFadeStep, -255.0 / 60);
    game.Frames(58);  // update 59: the music is still fading
    EXPECT_GE(CurrentBgmSlot, 0);
    game.Frame();  // update 60: faded out and stopped
    EXPECT_EQ(CurrentBgmSlot, -1);
    EXPECT_EQ(game.Frames(3), 3);
    EXPECT_EQ(Title()->menuAlpha, 3);
    EXPECT_FALSE(game.Frame());  // update 64 asks to quit
    EXPECT_FALSE(game.Running());
  }
}

TEST_F(TitleMenu, OptionsOpensTheOptionMenuAndTheTitleWaitsForIt) {
  MoveTo(TitleOptions);
  inspect::ClearSoundLog();
  game.Tap(harness::KeyZ);
  EXPECT_EQ(Title()->state, TitlePhaseOptions);
  EXPECT_EQ(Title()->cursorAlpha, 0);
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
  const auto* menu = harness::FindTask<OptionSettingTask>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->doneFlag, &Title()->optionsDone);
  // The menu has the input now: the title's cursor does not move.
  game.Tap(harness::KeyDown);
  EXPECT_EQ(Title()->cursor, TitleOptions);
  EXPECT_EQ(Title()->state, TitlePhaseOptions);
}

TEST_F(TitleMenu, OptionsPhaseWaitsForDoneFlagAndTakesTheSheetAgain) {
  VexoTitleScreenTask* title = Title();
  title->cursor = TitleOptions;
  title->cursorAlpha = 0;
  title->state = TitlePhaseOptions;  // as the option menu leaves it
  title->graph = 0;
  game.Frames(5);
  EXPECT_EQ(title->state, TitlePhaseOptions);
  EXPECT_EQ(title->graph, TitleSheet);
  title->optionsDone = 1;
  game.Frame();
  EXPECT_EQ(title->state, TitlePhaseMenu);
  EXPECT_EQ(title->optionsDone, 0);
  EXPECT_EQ(title->cursorAlpha, 255);
  EXPECT_EQ(title->cursor, TitleOptions);
}

TEST_F(TitleMenu, RecordsPageShowsTheCurrentModesRecord) {
  struct Case {
    int mode;
    int score;
    std::string digits;  // as drawn; leading zeros grey
    int firstWhite;
    std::string version;
  };
  const Case cases[] = {{0, 1234567, "01234567", 1, "  2.50"},
                        {1, 905, "00000905", 5, "  3.75"},
                        {0, 0, "00000000", 7, "  1.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    RandomMode = c.mode;
    HiScores[c.mode].score = c.score;
    std::memset(HiScores[c.mode].version, 0, 16);
    std::memcpy(HiScores[c.mode].version, c.version.data(), c.version.size());
    HiScores[1 - c.mode].score = 87654321;  // the other mode's record is not shown
    OpenRecords();
    std::vector<uint32_t> tints(8, kGreyRgb);
    std::fill(tints.begin() + c.firstWhite, tints.end(), kWhiteRgb);
    EXPECT_TRUE(ShowsText(game, c.digits, 167, 52, Font24, -2, tints));
    EXPECT_TRUE(ShowsText(game, c.version, 392, 68, Font8, 0, {kWhiteRgb}));
    EXPECT_TRUE(ShowsText(game, "HI-SCORE", 199, 28, Font16, -2, {kYellowRgb}));
    if (c.mode == 1) {
      EXPECT_TRUE(ShowsText(game, "RANDOM MODE", 212, 19, Font8, 0, {kYellowRgb}));
    } else {
      EXPECT_TRUE(RegionBlack(game, 212, 19, 88, 8));
    }
    EXPECT_EQ(game.ScreenPixel(64, 82), 0xFFFFFF00u);  // the yellow rule
    EXPECT_EQ(game.ScreenPixel(447, 82), 0xFFFFFF00u);
    EXPECT_EQ(game.ScreenPixel(448, 82), kBlack);
    game.Tap(harness::KeyZ);
    game.Frames(17);
    ASSERT_EQ(Title()->state, TitlePhaseMenu);
  }
}

TEST_F(TitleMenu, RecordsVersionTextStopsAtTheFieldsEnd) {
  // The last record's version filling its whole field without a terminator:
  // read as a C string it would run past the records (the sanitizer build
  // catches that).
  RandomMode = 1;
  std::memset(HiScores[1].version, 'V', 16);
  OpenRecords();
  EXPECT_TRUE(ShowsText(game, std::string(15, 'V'), 392, 68, Font8, 0, {kWhiteRgb}));
}

TEST_F(TitleMenu, DeleteHeldFrom240FramesAfterTheCrossFadeErasesOnce) {
  HiScores[0].score = 500000;
  MoveTo(TitleRecords);
  game.Hold(harness::KeyZ);
  game.Frame();  // the choice
  game.Release(harness::KeyZ);
  game.Hold(harness::KeyDelete);  // from cross-fade update 1 on
  game.Frames(16);
  EXPECT_EQ(Title()->deleteHoldFrames, 0);  // the cross-fade runs first
  game.Frame();
  EXPECT_EQ(Title()->deleteHoldFrames, 1);
  EXPECT_TRUE(Title()->deleting);
  game.Frames(238);
  EXPECT_EQ(HiScores[0].score, 500000);
  EXPECT_EQ(CountLog(PlayLine(SeMiss3)), 0);
  game.Frame();  // held for the 240th frame
  EXPECT_EQ(HiScores[0].score, 0);
  EXPECT_EQ(CountLog(PlayLine(SeMiss3)), 1);
  EXPECT_TRUE(Title()->deleting);
  EXPECT_STREQ(HiScores[0].version, kVersionText);  // only the score goes
  game.Frame();
  EXPECT_FALSE(Title()->deleting);  // the hint goes on the next frame
  EXPECT_TRUE(RegionBlack(game, 140, 88, 240, 12));
  game.Frames(300);
  EXPECT_EQ(CountLog(PlayLine(SeMiss3)), 1);
  EXPECT_FALSE(std::filesystem::exists(game.SavePath()));  // no save of its own
}

// The erase works on the record of the mode now selected, in either mode,
// and leaves the other mode's record alone.
TEST_F(TitleMenu, DeleteErasesOnlyTheShownModesRecord) {
  struct Case {
    int mode;
    int32_t shown, other;
    bool erases;
  };
  const Case cases[] = {{1, 500000, 777, true}, {0, 500000, 777, true}, {1, 0, 777, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " score " << c.shown);
    RandomMode = c.mode;
    HiScores[c.mode].score = c.shown;
    HiScores[1 - c.mode].score = c.other;
    inspect::ClearSoundLog();
    OpenRecords();
    game.Hold(harness::KeyDelete);
    game.Frames(240);
    game.Release(harness::KeyDelete);
    game.Frame();
    EXPECT_EQ(HiScores[c.mode].score, 0);
    EXPECT_EQ(HiScores[1 - c.mode].score, c.other);
    EXPECT_EQ(CountLog(PlayLine(SeMiss3)), c.erases ? 1 : 0);
    EXPECT_FALSE(Title()->deleting);
    EXPECT_TRUE(ShowsText(
        game, "00000000", 167, 52, Font24, -2,
        {kGreyRgb, kGreyRgb, kGreyRgb, kGreyRgb, kGreyRgb, kGreyRgb, kGreyRgb, kWhiteRgb}));
    game.Tap(harness::KeyZ);
    game.Frames(17);
    ASSERT_EQ(Title()->state, TitlePhaseMenu);
  }
}

TEST_F(TitleMenu, DeleteReleaseRestartsTheCountAndKeepsTheHint) {
  HiScores[0].score = 42;
  OpenRecords();
  game.Hold(harness::KeyDelete);
  game.Frames(100);
  EXPECT_EQ(Title()->deleteHoldFrames, 100);
  // The hint turns orange from the left, one pixel per frame held.
  int orange = 0, white = 0;
  for (int y = 88; y < 100; ++y) {
    for (int x = 140; x < 140 + 33 * 7; ++x) {
      const uint32_t p = game.ScreenPixel(x, y);
      if (p == kBlack) continue;
      EXPECT_EQ(p, Tinted(0xFFFFFFFF, x < 240 ? kOrangeRgb : kWhiteRgb)) << x << ", " << y;
      ++(x < 240 ? orange : white);
    }
  }
  EXPECT_GT(orange, 0);
  EXPECT_GT(white, 0);
  // Only the hint is cut and tinted: the rest of the page is drawn whole, in white.
  EXPECT_TRUE(ShowsText(game, "PRESS", 144, 272, Font8, 0, {kWhiteRgb}));
  game.Release(harness::KeyDelete);
  game.Frame();
  EXPECT_EQ(Title()->deleteHoldFrames, 0);
  EXPECT_TRUE(Title()->deleting);
  EXPECT_FALSE(RegionBlack(game, 140, 88, 240, 12));
  game.Hold(harness::KeyDelete);
  game.Frames(239);
  EXPECT_EQ(HiScores[0].score, 42);
  game.Frame();
  EXPECT_EQ(HiScores[0].score, 0);
}

// Leaving the page with the erase hint up (a release leaves it there) plays
// the sound once and takes the hint and the count with it.
TEST_F(TitleMenu, LeavingRecordsWithTheHintUpClearsIt) {
  HiScores[0].score = 42;
  OpenRecords();
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);  // the choice
  game.Hold(harness::KeyDelete);
  game.Frames(100);
  game.Release(harness::KeyDelete);
  game.Frame();
  ASSERT_TRUE(Title()->deleting);
  game.Hold(harness::KeyDelete);  // held again while leaving
  game.Frames(3);
  game.Hold(harness::KeyZ);
  game.Frame();
  game.ReleaseAll();
  EXPECT_EQ(Title()->state, TitlePhaseBack);
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 2);
  EXPECT_FALSE(Title()->deleting);
  EXPECT_EQ(Title()->deleteHoldFrames, 0);
  EXPECT_EQ(HiScores[0].score, 42);
}

// The cursor turns through its seven frames, 4 updates each, and the new label
// beside RECORDS shows for 8 updates of every 16. The picture after the update
// that ran with the counter at n shows the cursor frame of n and the blink
// of n + 1.
// Halfway through the cross-fade both pages show, one over the other: where
// a medal or a caption of the records page is clear, the menu's items show
// through as the menu alone draws them.
TEST_F(TitleMenu, TheMenuShowsThroughTheClearPixelsOfTheRecordsPageAsTheyCrossFade) {
  MoveTo(TitleRecords);
  game.Tap(harness::KeyZ);
  game.Frames(7);
  VexoTitleScreenTask& title = *Title();
  ASSERT_EQ(title.recordsAlpha, 120);
  ASSERT_EQ(title.menuAlpha, 135);
  game.SaveScreen("title_cross_fade");
  // The five locked medals and their captions, as (screen x, y, sheet x, y, w, h).
  struct Part {
    int x, y, sx, sy, w, h;
  };
  std::vector<Part> parts;
  for (int i = 0; i < 5; ++i) {
    parts.push_back({104 + 64 * i, 144, 0, 96, 48, 48});
    parts.push_back({96 + 64 * i, 199, 192, 64 + 32 * i, 64, 32});
  }
  const plat::Surface* sheet = inspect::GraphPixels(TitleSheet);
  ASSERT_NE(sheet, nullptr);
  struct Pixel {
    int x, y;
    uint32_t shown;
  };
  std::vector<Pixel> underClear;
  for (const Part& p : parts)
    for (int dy = 0; dy < p.h; ++dy)
      for (int dx = 0; dx < p.w; ++dx)
        if (sheet->Row(p.sy + dy)[p.sx + dx] >> 24 == 0)
          underClear.push_back({p.x + dx, p.y + dy, game.ScreenPixel(p.x + dx, p.y + dy)});

  title.recordsAlpha = 0;  // the menu alone
  DrawAlone(title);
  title.recordsAlpha = 120;
  int lit = 0;
  for (const Pixel& px : underClear) {
    const uint32_t menu = game.ScreenPixel(px.x, px.y);
    lit += menu != kBlack;
    ASSERT_EQ(px.shown, menu) << "pixel (" << px.x << ", " << px.y << ")";
  }
  EXPECT_GE(lit, 10);  // the round medals' clear corners lie over START GAME
}

TEST_F(TitleMenu, CursorAnimatesAndTheNewLabelBlinks) {
  ASSERT_EQ(Title()->frameCounter, 32);  // updates 0 to 31
  EXPECT_TRUE(InLayer(Title(), 17));
  Achievements[3] = AchievementNew;
  for (int n = 32; n < 64; ++n) {
    SCOPED_TRACE(n);
    game.Frame();
    EXPECT_TRUE(ShowsPart(game, 196, 170, TitleSheet, (n / 4) % 7 * 16, 64, 16, 16));
    if ((n + 1) % 16 < 8) {
      EXPECT_TRUE(ShowsPart(game, 272, 192, TitleSheet, 72, 80, 24, 8));
    } else {
      EXPECT_TRUE(RegionBlack(game, 272, 192, 24, 8));
    }
    EXPECT_TRUE(RegionBlack(game, 296, 192, 1, 9));  // the label is 24 x 8
    EXPECT_TRUE(RegionBlack(game, 272, 200, 24, 1));
  }
  Achievements[3] = AchievementLocked;
}

// While the title fades in, its items are drawn with the menu's alpha.
TEST(TitleStart, ItemsFadeInWithTheMenu) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(10);
  const int alpha = Title()->menuAlpha;
  ASSERT_GT(alpha, 0);
  ASSERT_LT(alpha, 255);
  EXPECT_TRUE(ShowsFadedText(game, "START GAME", 216, 176, Font8, 0, alpha, {kWhiteRgb}));
  EXPECT_TRUE(ShowsFadedText(game, "EXIT GAME", 216, 224, Font8, 0, alpha, {kWhiteRgb}));
  EXPECT_TRUE(RegionBlack(game, 196, 170, 16, 16));  // no cursor until the menu takes input
}

// The smallest score there is can be erased too, with its hint up meanwhile.
TEST_F(TitleMenu, DeleteErasesAScoreOfOne) {
  HiScores[0].score = 1;
  OpenRecords();
  game.Hold(harness::KeyDelete);
  game.Frame();
  EXPECT_TRUE(Title()->deleting);
  game.Release(harness::KeyDelete);
  game.Frame();
  EXPECT_TRUE(Title()->deleting);  // the release keeps the hint while the score stands
  game.Hold(harness::KeyDelete);
  game.Frames(240);
  EXPECT_EQ(HiScores[0].score, 0);
}

TEST_F(TitleMenu, DeleteDoesNothingWhileTheScoreIsZero) {
  HiScores[0].score = 0;
  HiScores[1].score = 1000;  // the other mode's record does not count
  OpenRecords();
  game.Hold(harness::KeyDelete);
  game.Frames(300);
  EXPECT_FALSE(Title()->deleting);
  EXPECT_EQ(Title()->deleteHoldFrames, 0);
  EXPECT_EQ(HiScores[1].score, 1000);
  EXPECT_EQ(CountLog(PlayLine(SeMiss3)), 0);
  EXPECT_TRUE(RegionBlack(game, 140, 88, 240, 12));
}

TEST_F(TitleMenu, LeavingRecordsTurnsNewIntoSeenAndSavesOnlyThen) {
  struct Case {
    int32_t before[8];
    int32_t after[8];
    bool saved;
  };
  const Case cases[] = {
      {{2, 0, 2, 0, 0, 0, 0, 0}, {2, 0, 2, 0, 0, 0, 0, 0}, false},
      {{1, 0, 2, 0, 0, 0, 1, 1}, {2, 0, 2, 0, 0, 0, 2, 2}, true},  // 6 and 7 too
  };
  for (const Case& c : cases) {
    std::filesystem::remove(game.SavePath());
    std::copy(std::begin(c.before), std::end(c.before), std::begin(Achievements));
    OpenRecords();
    game.Tap(harness::KeyZ);
    EXPECT_EQ(Title()->state, TitlePhaseBack);
    EXPECT_TRUE(std::equal(std::begin(c.after), std::end(c.after), std::begin(Achievements)));
    EXPECT_EQ(std::filesystem::exists(game.SavePath()), c.saved);
    if (c.saved) {
      const std::vector<uint8_t> file = game.ReadSaveFile();
      ASSERT_EQ(file.size(), 96u);
      EXPECT_EQ(file[SaveData::achievements + 4 * 6], AchievementSeen);
    }
    game.Frames(16);
    ASSERT_EQ(Title()->state, TitlePhaseMenu);
    // No new label beside RECORDS any more, in either half of the blink.
    for (int i = 0; i < 16; ++i, game.Frame()) EXPECT_TRUE(RegionBlack(game, 272, 192, 24, 8));
  }
}

TEST_F(TitleMenu, PressDuringCrossFadeIsIgnoredAndEscapeLeavesThenExitsOnANewHold) {
  MoveTo(TitleRecords);
  game.Tap(harness::KeyZ);  // the choice, then cross-fade update 1
  game.Tap(harness::KeyZ);  // updates 2 and 3
  EXPECT_EQ(Title()->state, TitlePhaseRecords);
  game.Frames(14);
  // Escape is also the start button: its press leaves the page. Still held
  // when the menu is back, it is the same hold: the menu waits for its
  // release, and a new hold chooses EXIT GAME.
  game.Hold(harness::KeyEscape);
  game.Frame();
  EXPECT_EQ(Title()->state, TitlePhaseBack);
  game.Frames(17);
  EXPECT_EQ(Title()->state, TitlePhaseMenu);
  EXPECT_EQ(Title()->cursor, TitleRecords);
  game.Frames(30);
  EXPECT_EQ(Title()->state, TitlePhaseMenu);
  EXPECT_EQ(Title()->cursor, TitleRecords);
  game.Release(harness::KeyEscape);
  game.Frame();
  game.Hold(harness::KeyEscape);
  game.Frame();
  EXPECT_EQ(Title()->state, TitlePhaseQuitting);
  EXPECT_EQ(Title()->cursor, TitleExit);
}

TEST(TitleMedals, FiveOrSixMedalsWithBlinkingNewLabels) {
  struct Case {
    int32_t achievements[8];
    int shown;
    int x0;
  };
  const Case cases[] = {
      {{0, 1, 2, 0, 2, 0, 1, 0}, 5, 104},
      {{2, 0, 1, 2, 0, 1, 0, 0}, 6, 72},
  };
  for (const Case& c : cases) {
    Game game;
    std::copy(std::begin(c.achievements), std::end(c.achievements), std::begin(Achievements));
    ASSERT_EQ(game.Start(), 0);
    EXPECT_EQ(Title()->achievementsShown, c.shown);
    game.Frames(32);
    Title()->cursor = TitleRecords;
    game.Tap(harness::KeyZ);
    game.Frames(16);
    // A whole blink period: the new labels show in the first half of it only.
    for (int f = 0; f < 16; ++f, game.Frame()) {
      SCOPED_TRACE(f);
      const bool blinkOn = Title()->frameCounter % 16 < 8;
      for (int i = 0; i < 8; ++i) {
        const int x = c.x0 + 64 * i;
        if (i >= c.shown) {
          if (x + 48 <= kLogicalWidth) {
            EXPECT_TRUE(RegionBlack(game, x, 136, 48, 56)) << i;
          }
          continue;
        }
        const int medalX = c.achievements[i] == 0 ? 0 : i == 5 ? 96 : 48;
        EXPECT_TRUE(ShowsPart(game, x, 144, TitleSheet, medalX, 96, 48, 48)) << i;
        EXPECT_TRUE(ShowsPart(game, x - 8, 199, TitleSheet, 192, 64 + 32 * i, 64, 32)) << i;
        if (c.achievements[i] == AchievementNew && blinkOn) {
          EXPECT_TRUE(ShowsPart(game, x + 24, 136, TitleSheet, 72, 80, 24, 8)) << i;
        } else {
          EXPECT_TRUE(RegionBlack(game, x + 24, 136, 24, 8)) << i;
        }
      }
    }
  }
}

TEST(TitleScreens, SavePicturesOfMenuAndRecordsPage) {
  Game game;
  const int32_t achievements[8] = {2, 1, 2, 0, 2, 1, 0, 0};
  std::copy(std::begin(achievements), std::end(achievements), std::begin(Achievements));
  ASSERT_EQ(game.Start(), 0);
  HiScores[0].score = 1234560;
  game.Frames(40);
  while (Title()->frameCounter % 16 >= 8) game.Frame();  // the new label showing
  EXPECT_TRUE(ShowsPart(game, 272, 192, TitleSheet, 72, 80, 24, 8));
  EXPECT_TRUE(ShowsPart(game, 136, 64, TitleSheet, 0, 0, 240, 64));
  EXPECT_TRUE(ShowsText(game, "START GAME", 216, 176, Font8, 0, {kWhiteRgb}));
  EXPECT_TRUE(ShowsText(game, "EXIT GAME", 216, 224, Font8, 0, {kWhiteRgb}));
  EXPECT_TRUE(ShowsText(game, kVersionText, 8, 276, Font8, 0, {kWhiteRgb}));
  game.SaveScreen("title_menu");
  game.Tap(harness::KeyDown);
  game.Tap(harness::KeyZ);
  game.Frames(20);
  while (Title()->frameCounter % 16 >= 8) game.Frame();
  game.SaveScreen("title_records");
  game.Hold(harness::KeyDelete);
  game.Frames(120);
  game.SaveScreen("title_records_erasing");
}

}  // namespace
