// The option settings opened from the title, run in the real frame loop
// through the harness: the fades, the volume steps, the cursor's way through
// the rows, confirming with the confirm or the start button, the screen mode
// applied to the window, the defaults, the random mode with its unlock chord,
// and the save when the menu closes.
#include "screens/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "screens/title.h"
#include "shell/save.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"
#include "tests/screens/hud_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"

namespace {

using namespace hud_test;
using test_bytes::Int32At;

int RowY(int row) { return 80 + 22 * row; }

// A value on the screen-mode row: its name centred on x 328.
::testing::AssertionResult ShowsScreenName(const Game& game, const std::string& name,
                                           uint32_t tint) {
  return ShowsText(game, name, 328 - 4 * static_cast<int>(name.size()), RowY(2), Font8, 0, {tint});
}

// A number on a volume row, as many digits as it has, centred on x 328.
::testing::AssertionResult ShowsVolume(const Game& game, int value, int row) {
  const std::string digits = std::to_string(value);
  return ShowsText(game, digits, 328 - 4 * static_cast<int>(digits.size()), RowY(row), Font8, 0);
}

VexoTitleScreenTask* Title() { return FindTask<VexoTitleScreenTask>(); }
// The option menu unless it has ended (the next sweep deletes it).
OptionSettingTask* Menu() {
  OptionSettingTask* menu = FindTask<OptionSettingTask>();
  return menu != nullptr && !menu->dead ? menu : nullptr;
}

// A started game whose option menu has just opened and takes input.
class OptionMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);
    game.Frames(32);  // the title takes input from its update 32
    ASSERT_NO_FATAL_FAILURE(Open());
  }
  // Chooses OPTIONS on the title and runs the menu's 17-update fade-in.
  void Open() {
    Title()->cursor = TitleOptions;
    game.Tap(harness::KeyZ);  // the choice with the menu's update 1, then update 2
    ASSERT_NE(Menu(), nullptr);
    game.Frames(14);
    ASSERT_EQ(Menu()->state, OptionOpening);
    game.Frame();
    ASSERT_EQ(Menu()->state, OptionActive);
    inspect::ClearSoundLog();
  }
  // Escape held: the menu closes over the 17 updates after it; then the title
  // takes over.
  void Close() {
    game.Hold(harness::KeyEscape);
    game.Frame();
    game.Release(harness::KeyEscape);
    game.Frames(17);
    ASSERT_EQ(Menu(), nullptr);
    game.Frame();
    ASSERT_EQ(Title()->state, TitlePhaseMenu);
  }
  // The keys held together for one frame, then released for one.
  void Press(std::initializer_list<int> keys) {
    for (int key : keys) game.Hold(key);
    game.Frame();
    game.ReleaseAll();
    game.Frame();
  }
  void MoveTo(int row) {
    for (int i = 0; i < 8 && Menu()->cursor != row; ++i) Press({harness::KeyDown});
    ASSERT_EQ(Menu()->cursor, row);
  }
  // The start button of a pad pressed for one frame, then released for one:
  // the start bit without the Escape key.
  void PressPadStart() {
    XInputState pad{};
    pad.buttons[4] = 1;  // Start
    inspect::SetXInputPad(&pad);
    game.Frame();
    inspect::SetXInputPad(nullptr);
    game.Frame();
  }
  Game game;
};

TEST(OptionMenuOpening, TheTitleOpensItOverItselfAndItFadesInOver17Updates) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(32);
  Title()->cursor = TitleOptions;
  inspect::ClearSoundLog();
  game.Hold(harness::KeyZ);
  game.Frame();
  OptionSettingTask* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->doneFlag, &Title()->optionsDone);
  EXPECT_EQ(menu->drawLayer, 16);
  EXPECT_EQ(Title()->state, TitlePhaseOptions);
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
  for (int update = 1; update <= 17; ++update) {
    EXPECT_EQ(menu->overlayAlpha, std::min(15 * update, 255)) << update;
    EXPECT_EQ(menu->textAlpha, menu->overlayAlpha);
    EXPECT_EQ(menu->state, update < 17 ? OptionOpening : OptionActive) << update;
    // Drawn in the update that opened it: the cursor's first frame.
    if (update == 17) {
      EXPECT_TRUE(ShowsPart(game, 116, 74, TitleSheet, 0, 64, 16, 16));
    }
    game.Frame();
  }
  // Confirm, held since the choice, is no press for the menu.
  EXPECT_EQ(menu->state, OptionActive);
  EXPECT_EQ(menu->cursor, OptionBgmVolume);
  EXPECT_TRUE(ShowsText(game, "OPTION SETTINGS", 136, 32, Font16, 0));
  EXPECT_TRUE(ShowsText(game, "EXIT TO TITLE SCREEN", 136, RowY(7), Font8, 0));
  EXPECT_TRUE(ShowsText(game, "BGM VOLUME", 136, RowY(0), Font8, 0));
  EXPECT_TRUE(RegionBlack(game, 136, RowY(4), 88, 8));   // RANDOM MODE is locked,
  EXPECT_TRUE(RegionBlack(game, 228, RowY(4), 200, 8));  // and its value hidden
  EXPECT_TRUE(RegionBlack(game, 0, RowY(6), 512, 8));    // row 6 is empty
  EXPECT_TRUE(RegionBlack(game, 0, RowY(8), 512, 8));    // and there is no row 8
  EXPECT_TRUE(ShowsPart(game, 116, 74, TitleSheet, 0, 64, 16, 16));
}

// While it fades in, the black cover dims the title behind it (drawn here over
// white: 255 - 75 = 180 at the fifth update), and there is no cursor yet.
TEST(OptionMenuOpening, TheCoverFadesInOverTheWholeScreenWithoutACursor) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(32);
  Title()->cursor = TitleOptions;
  game.Tap(harness::KeyZ);  // the menu's updates 1 and 2
  game.Frames(3);
  OptionSettingTask* menu = Menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->overlayAlpha, 75);
  SetDrawTarget(Offscreen);
  SetBlend(BlendNone, 0);
  DrawRectangle(0, 0, 512, 288, MakeColour(255, 255, 255), true);
  menu->Draw();
  const std::pair<int, int> points[] = {{0, 0}, {511, 0}, {0, 287}, {511, 287}, {300, 270}};
  for (const auto& [x, y] : points)
    EXPECT_EQ(game.ScreenPixel(x, y), 0xFFB4B4B4u) << x << ", " << y;
  DrawAlone(*menu);
  EXPECT_TRUE(RegionBlack(game, 116, 74, 16, 16));
}

// The cursor turns through its seven frames, 4 updates each, and the arrows
// of the row under it move out by one pixel every 4 updates and back.
TEST_F(OptionMenu, CursorAndArrowsAnimate) {
  // The update that opened the menu ran with the counter at 0; the k-th
  // update after it runs with k, and the picture after it shows the counter
  // at k + 1.
  for (int k = 1; k <= 32; ++k) {
    SCOPED_TRACE(k);
    game.Frame();
    const int cursorSrcX = (k / 4) % 7 * 16;
    const int a = ((k + 1) / 4) % 4;
    EXPECT_TRUE(ShowsPart(game, 116, 74, TitleSheet, cursorSrcX, 64, 16, 16));
    EXPECT_TRUE(ShowsPart(game, 272 - a, RowY(0), TitleSheet, 0, 80, 8, 8));
    EXPECT_TRUE(ShowsPart(game, 376 + a, RowY(0), TitleSheet, 8, 80, 8, 8));
    // Nothing beside or under the 8 x 8 arrows.
    EXPECT_TRUE(RegionBlack(game, 280 - a, RowY(0), 1, 9));
    EXPECT_TRUE(RegionBlack(game, 272 - a, RowY(0) + 8, 8, 1));
    EXPECT_TRUE(RegionBlack(game, 384 + a, RowY(0), 1, 9));
    EXPECT_TRUE(RegionBlack(game, 376 + a, RowY(0) + 8, 8, 1));
  }
}

// Arrows only on the rows whose value changes: RANDOM MODE once unlocked,
// never on RESTORE DEFAULT SETTINGS or EXIT TO TITLE SCREEN.
TEST_F(OptionMenu, ArrowsOnlyOnTheChangeableRows) {
  RandomModeUnlocked = true;
  for (int row : {OptionRandomMode, OptionRestoreDefaults, OptionExit}) {
    SCOPED_TRACE(row);
    MoveTo(row);
    DrawAlone(*Menu());
    const bool arrows = row == OptionRandomMode;
    const int a = (Menu()->frameCounter / 4) % 4;
    if (arrows) {
      EXPECT_TRUE(ShowsPart(game, 272 - a, RowY(row), TitleSheet, 0, 80, 8, 8));
      EXPECT_TRUE(ShowsPart(game, 376 + a, RowY(row), TitleSheet, 8, 80, 8, 8));
    } else {
      EXPECT_TRUE(RegionBlack(game, 376, RowY(row), 16, 8));  // (the labels reach x 272)
    }
  }
  RandomModeUnlocked = false;
}

TEST_F(OptionMenu, EscapeClosesIt17UpdatesLaterWithASaveAndTheTitleTakesOver) {
  ASSERT_FALSE(std::filesystem::exists(game.SavePath()));
  Press({harness::KeyRight});  // 0.9
  game.Hold(harness::KeyEscape);
  game.Hold(harness::KeyZ);  // Escape comes first: no confirm on BGM VOLUME
  game.Frame();
  game.ReleaseAll();
  EXPECT_EQ(Menu()->state, OptionClosing);
  EXPECT_EQ(Menu()->cursor, OptionExit);
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
  for (int update = 1; update <= 16; ++update) {
    game.Frame();
    EXPECT_EQ(Menu()->overlayAlpha, 255 - 15 * update);
  }
  EXPECT_EQ(Title()->optionsDone, 0);
  EXPECT_FALSE(std::filesystem::exists(game.SavePath()));
  game.Frame();  // closing update 17
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(Title()->optionsDone, 1);
  const std::vector<uint8_t> file = game.ReadSaveFile();
  ASSERT_EQ(file.size(), 96u);
  EXPECT_EQ(Int32At(file, SaveData::bgmVolumePercent), 90);
  game.Frame();
  EXPECT_EQ(Title()->state, TitlePhaseMenu);
  EXPECT_EQ(Title()->cursorAlpha, 255);
}

TEST_F(OptionMenu, EveryCloseRequestsASaveAndOnlyAChangedModeClearsTheNewRecordFlag) {
  struct Case {
    int modeBefore;
    int toggles;
    int modeAfter;
    bool flagAfter;
  };
  const Case cases[] = {{0, 1, 1, false}, {0, 2, 0, true}, {1, 0, 1, true}, {1, 1, 0, false}};
  RandomModeUnlocked = true;
  game.Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modeBefore * 10 + c.toggles);
    ASSERT_NO_FATAL_FAILURE(Close());
    std::filesystem::remove(game.SavePath());
    RandomMode = c.modeBefore;
    NewRecordFlag = true;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Menu()->randomChoice, c.modeBefore == 1);
    ASSERT_NO_FATAL_FAILURE(MoveTo(OptionRandomMode));
    for (int i = 0; i < c.toggles; ++i) Press({harness::KeyLeft});
    EXPECT_EQ(RandomMode, c.modeBefore);  // not before the menu closes
    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_EQ(RandomMode, c.modeAfter);
    EXPECT_EQ(NewRecordFlag, c.flagAfter);
    EXPECT_EQ(game.ReadSaveFile().size(), 96u);
    ASSERT_NO_FATAL_FAILURE(Open());
  }
}

TEST_F(OptionMenu, MusicVolumeStepsByExactTenthsAndIsHeardAtOnce) {
  ASSERT_DOUBLE_EQ(BgmVolume, 0.8);
  // Left to 0, once more at 0, right to 1, once more at 1: every press sounds.
  std::vector<double> expected;
  for (int k = 7; k >= 0; --k) expected.push_back(k / 10.0);
  expected.push_back(0.0);
  for (int k = 1; k <= 10; ++k) expected.push_back(k / 10.0);
  expected.push_back(1.0);
  for (size_t i = 0; i < expected.size(); ++i) {
    const bool left = i <= 8;
    Press({left ? harness::KeyLeft : harness::KeyRight});
    EXPECT_EQ(BgmVolume, expected[i]) << i;  // exactly the tenth
    EXPECT_EQ(inspect::GetSoundInfo(BgmHandle(BgmTitle)).volume,
              static_cast<int>(255.0 * BgmVolume));
    EXPECT_TRUE(ShowsVolume(game, static_cast<int>(std::lround(expected[i] * 100)), 0)) << i;
  }
  EXPECT_EQ(CountLog(PlayLine(SeCursor)), static_cast<int>(expected.size()));
}

TEST_F(OptionMenu, MusicVolumeFromTheSaveFileStepsFromItsShownPercent) {
  struct Case {
    double start;
    int key;
    double expected;
  };
  // 0.29 x 100 is 28.999999999999996: shown and stepped as 29, as the save
  // file writes it.
  const Case cases[] = {{0.29, harness::KeyLeft, 0.19},
                        {0.57, harness::KeyRight, 0.67},
                        {0.05, harness::KeyLeft, 0.0},
                        {0.95, harness::KeyRight, 1.0}};
  for (const Case& c : cases) {
    BgmVolume = c.start;
    game.Frame();
    EXPECT_TRUE(ShowsVolume(game, static_cast<int>(std::lround(c.start * 100)), 0)) << c.start;
    Press({c.key});
    EXPECT_DOUBLE_EQ(BgmVolume, c.expected) << c.start;
  }
}

TEST_F(OptionMenu, EffectVolumeStepsOneTenthFromEveryTenth) {
  MoveTo(OptionSeVolume);
  for (int t = 0; t <= 10; ++t) {
    for (int key : {harness::KeyRight, harness::KeyLeft}) {
      SetSeVolume(t);
      Press({key});
      const int want = std::clamp(key == harness::KeyRight ? t + 1 : t - 1, 0, 10);
      EXPECT_EQ(SeVolumeTenths(), want) << "from " << t;
      EXPECT_EQ(inspect::GetSoundInfo(SeHandle[SeJump]).volume,
                static_cast<int>(SeVolume * 255.0f));
      EXPECT_TRUE(ShowsVolume(game, 10 * want, OptionSeVolume)) << "from " << t;
    }
  }
}

TEST_F(OptionMenu, LeftAndRightActOnlyOnTheFirstFiveRows) {
  // Rows without a value take no left or right and make no sound.
  for (int row : {OptionRestoreDefaults, OptionExit}) {
    MoveTo(row);
    inspect::ClearSoundLog();
    Press({harness::KeyLeft});
    Press({harness::KeyRight});
    EXPECT_EQ(CountLog(PlayLine(SeCursor)), 0) << row;
    EXPECT_EQ(Menu()->state, OptionActive);
  }
  EXPECT_DOUBLE_EQ(BgmVolume, 0.8);
  EXPECT_EQ(SeVolumeTenths(), 10);
  // USE UP TO JUMP toggles either way; the screen choice wraps both ways.
  MoveTo(OptionUpJumps);
  Press({harness::KeyLeft});
  EXPECT_TRUE(UpJumps);
  EXPECT_TRUE(ShowsText(game, "ON", 320, RowY(3), Font8, 0));
  Press({harness::KeyRight});
  EXPECT_FALSE(UpJumps);
  EXPECT_TRUE(ShowsText(game, "OFF", 316, RowY(3), Font8, 0));
  MoveTo(OptionScreenMode);
  const int lefts[] = {1, 0, 3, 2};
  for (int want : lefts) {
    Press({harness::KeyLeft});
    EXPECT_EQ(Menu()->screenChoice, want);
  }
  Press({harness::KeyRight});
  Press({harness::KeyRight});
  EXPECT_EQ(Menu()->screenChoice, ScreenFull);
}

TEST_F(OptionMenu, CursorSkipsTheEmptyRowAndTheLockedRandomModeAndWraps) {
  enum Move { Up, Down, Both };
  struct Case {
    int from;
    Move move;
    bool unlocked;
    int to;
  };
  const Case cases[] = {
      {OptionBgmVolume, Up, false, OptionExit},
      {OptionExit, Down, false, OptionBgmVolume},
      {OptionExit, Up, false, OptionRestoreDefaults},
      {OptionRestoreDefaults, Down, false, OptionExit},
      {OptionUpJumps, Down, false, OptionRestoreDefaults},
      {OptionRestoreDefaults, Up, false, OptionUpJumps},
      {OptionUpJumps, Down, true, OptionRandomMode},
      {OptionRestoreDefaults, Up, true, OptionRandomMode},
      {OptionSeVolume, Both, false, OptionBgmVolume},  // up wins
  };
  for (const Case& c : cases) {
    RandomModeUnlocked = c.unlocked;
    Menu()->cursor = c.from;
    inspect::ClearSoundLog();
    if (c.move == Both) {
      Press({harness::KeyUp, harness::KeyDown});
    } else {
      Press({c.move == Up ? harness::KeyUp : harness::KeyDown});
    }
    EXPECT_EQ(Menu()->cursor, c.to) << "from " << c.from;
    EXPECT_EQ(CountLog(PlayLine(SeDots)), 1);
    EXPECT_TRUE(
        ShowsPart(game, 116, 74 + 22 * c.to, TitleSheet, CursorFrameOf(*Menu()), 64, 16, 16));
  }
}

TEST_F(OptionMenu, RestoreDefaultSettingsAtOnceScreenAndRandomModeLater) {
  RandomModeUnlocked = true;
  ASSERT_NO_FATAL_FAILURE(Close());
  BgmVolume = 0.3;
  SetSeVolume(4);
  UpJumps = true;
  RandomMode = 1;
  ApplyScreenChoice(ScreenWindowed3);
  ASSERT_NO_FATAL_FAILURE(Open());
  MoveTo(OptionRestoreDefaults);
  Press({harness::KeyZ});
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
  EXPECT_DOUBLE_EQ(BgmVolume, 0.8);
  EXPECT_EQ(SeVolumeTenths(), 10);
  EXPECT_EQ(inspect::GetSoundInfo(SeHandle[SeRun]).volume, 255);
  EXPECT_FALSE(UpJumps);
  EXPECT_TRUE(RandomModeUnlocked);
  EXPECT_FALSE(Menu()->randomChoice);
  EXPECT_EQ(RandomMode, 1);
  EXPECT_EQ(Menu()->screenChoice, ScreenWindowed2);
  EXPECT_EQ(WindowScale, 3);  // shown, pending: orange
  EXPECT_TRUE(ShowsScreenName(game, "2X WINDOWED", kOrangeRgb));
  EXPECT_TRUE(ShowsText(game, "OFF", 316, RowY(4), Font8, 0));
  ASSERT_NO_FATAL_FAILURE(Close());
  EXPECT_EQ(RandomMode, 0);
  EXPECT_EQ(WindowScale, 3);  // a pending choice goes with the menu
}

TEST_F(OptionMenu, AScreenChoiceWaitsForConfirmAndIsDiscardedOnClose) {
  MoveTo(OptionScreenMode);
  EXPECT_TRUE(ShowsScreenName(game, "2X WINDOWED", kWhiteRgb));
  EXPECT_TRUE(RegionBlack(game, 284, 132, 88, 8));
  Press({harness::KeyRight});
  EXPECT_TRUE(ShowsScreenName(game, "3X WINDOWED", kOrangeRgb));
  EXPECT_TRUE(ShowsPart(game, 284, 132, TitleSheet, 0, 88, 88, 8));  // the apply hint,
  EXPECT_TRUE(RegionBlack(game, 372, 132, 1, 9));                    // 88 x 8
  EXPECT_TRUE(RegionBlack(game, 284, 140, 88, 1));
  Press({harness::KeyDown});  // the hint only under the cursor; the name stays orange
  EXPECT_TRUE(RegionBlack(game, 284, 132, 88, 8));
  EXPECT_TRUE(ShowsScreenName(game, "3X WINDOWED", kOrangeRgb));
  int w = 0, h = 0;
  bool windowed = false;
  inspect::WindowSize(&w, &h, &windowed);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(WindowScale, 2);
  ASSERT_NO_FATAL_FAILURE(Close());
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Menu()->screenChoice, ScreenWindowed2);
  inspect::WindowSize(&w, &h, &windowed);
  EXPECT_EQ(w, 1024);
}

TEST_F(OptionMenu, AScaleTooBigForTheDisplayOpensTheLargestThatFitsAndStaysTheChoice) {
  inspect::SetDisplayRoom(1280, 720);
  MoveTo(OptionScreenMode);
  Press({harness::KeyRight});  // 3X, pending
  testing::internal::CaptureStderr();
  Press({harness::KeyZ});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quenda-vox: a 3x window (1536 x 864) does not fit on the screen; opening it at 2x "
            "(1024 x 576)\n");
  int w = 0, h = 0;
  bool windowed = false;
  inspect::WindowSize(&w, &h, &windowed);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 576);
  EXPECT_TRUE(windowed);
  EXPECT_EQ(WindowScale, 2);
  EXPECT_EQ(game.WindowPixelsUnlikeTheScreen(), 0);  // the picture whole, 2x
  // Applied: white, without the hint; saved, and shown again, as chosen.
  EXPECT_TRUE(ShowsScreenName(game, "3X WINDOWED", kWhiteRgb));
  EXPECT_TRUE(RegionBlack(game, 284, 132, 88, 8));
  ASSERT_NO_FATAL_FAILURE(Close());
  EXPECT_EQ(Int32At(game.ReadSaveFile(), SaveData::windowScale), 3);
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Menu()->screenChoice, ScreenWindowed3);
  MoveTo(OptionScreenMode);
  EXPECT_TRUE(ShowsScreenName(game, "3X WINDOWED", kWhiteRgb));
  // A scale that fits is the one saved from then on, and says nothing.
  Press({harness::KeyLeft});
  testing::internal::CaptureStderr();
  Press({harness::KeyZ});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(WindowScale, 2);
  ASSERT_NO_FATAL_FAILURE(Close());
  EXPECT_EQ(Int32At(game.ReadSaveFile(), SaveData::windowScale), 2);
}

TEST_F(OptionMenu, ConfirmAppliesTheScreenModeToTheWindowAndMakesThePicturesAgain) {
  struct Case {
    int choice;
    int width, height;
    bool windowed;
    int scale;
  };
  // 2 -> 1 -> 3 -> full -> 2, and the mode in force once more.
  const Case cases[] = {{1, 512, 288, true, 1},
                        {3, 1536, 864, true, 3},
                        {ScreenFull, 1024, 576, false, 2},
                        {2, 1024, 576, true, 2},
                        {2, 1024, 576, true, 2}};
  MoveTo(OptionScreenMode);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    while (Menu()->screenChoice != c.choice) Press({harness::KeyRight});
    std::vector<int32_t> old = {Offscreen, CommonSheet, TitleSheet};
    old.insert(old.end(), std::begin(FontSheet), std::end(FontSheet));
    inspect::ClearSoundLog();
    Press({harness::KeyZ});
    EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
    int w = 0, h = 0;
    bool windowed = false;
    inspect::WindowSize(&w, &h, &windowed);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(windowed, c.windowed);
    EXPECT_EQ(WindowScale, c.scale);
    EXPECT_EQ(FullScreen, !c.windowed);
    EXPECT_EQ(inspect::BackBufferPixels().w, c.width);
    // Every picture is new; the sounds stay.
    std::vector<int32_t> now = {Offscreen, CommonSheet, TitleSheet};
    now.insert(now.end(), std::begin(FontSheet), std::end(FontSheet));
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(GetGraphSize(old[i], nullptr, nullptr), -1) << i;
      EXPECT_GT(now[i], 0) << i;
      EXPECT_EQ(std::count(old.begin(), old.end(), now[i]), 0) << i;
    }
    EXPECT_EQ(inspect::CurrentDrawTarget(), Offscreen);
    EXPECT_TRUE(inspect::GetSoundInfo(SeHandle[SeFruits]).valid);
    // The menu goes on drawing with the new sheets, and the choice is no
    // longer pending.
    EXPECT_TRUE(ShowsText(game, "OPTION SETTINGS", 136, 32, Font16, 0));
    EXPECT_TRUE(ShowsScreenName(
        game, c.choice == 0 ? "FULL SCREEN" : std::to_string(c.choice) + "X WINDOWED", kWhiteRgb));
    EXPECT_TRUE(RegionBlack(game, 284, 132, 88, 8));
    // Drawing reaches every edge of the new off-screen picture.
    SetBlend(BlendNone, 0);
    DrawRectangle(0, 0, 512, 288, MakeColour(255, 255, 255), true);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{511, 287}})
      EXPECT_EQ(game.ScreenPixel(x, y), 0xFFFFFFFFu) << x << ", " << y;
  }
  // The title takes the new title sheet once the menu has gone.
  ASSERT_NO_FATAL_FAILURE(Close());
  EXPECT_EQ(Title()->graph, TitleSheet);
  game.Frame();  // (the update that took the menu back counted from the choice)
  EXPECT_TRUE(ShowsPart(game, 196, 170 + 16 * TitleOptions, TitleSheet, CursorFrameOf(*Title()), 64,
                        16, 16));
}

TEST_F(OptionMenu, StaleHandlesReleasedAfterAModeChangeNeverFreeTheNewOnes) {
  // The change releases the discarded Offscreen and sheets only after the new
  // off-screen target exists. Handles are never reused, so none of those
  // releases can hit a new picture; releasing them again fails and leaves
  // everything drawing.
  const int32_t oldOffscreen = Offscreen, oldCommon = CommonSheet, oldTitle = TitleSheet;
  const int32_t oldFont = FontSheet[Font8];
  ApplyScreenChoice(ScreenWindowed1);
  for (int32_t stale : {oldOffscreen, oldCommon, oldTitle, oldFont})
    EXPECT_EQ(ReleaseHandle(stale), -1) << stale;
  int w = 0, h = 0;
  ASSERT_EQ(GetGraphSize(Offscreen, &w, &h), 0);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 288);
  EXPECT_EQ(GetGraphSize(CommonSheet, &w, &h), 0);
  EXPECT_EQ(GetGraphSize(TitleSheet, &w, &h), 0);
  EXPECT_EQ(inspect::CurrentDrawTarget(), Offscreen);
  game.Frame();
  EXPECT_TRUE(ShowsText(game, "OPTION SETTINGS", 136, 32, Font16, 0));
}

TEST_F(OptionMenu, TheUnlockChordWorksOnlyOnTheLastRowAndOnlyOnce) {
  // Up and down pressed together on the first row land on the last one.
  game.Hold(harness::KeyUp);
  game.Hold(harness::KeyDown);
  game.Frame();
  ASSERT_EQ(Menu()->cursor, OptionExit);
  inspect::ClearSoundLog();
  game.Hold(harness::KeyX);
  game.Frame();
  game.ReleaseAll();
  game.Frame();
  EXPECT_TRUE(RandomModeUnlocked);
  EXPECT_EQ(CountLog(PlayLine(SeOneUp)), 1);
  EXPECT_EQ(Menu()->state, OptionActive);
  EXPECT_TRUE(ShowsText(game, "RANDOM MODE", 136, RowY(4), Font8, 0));
  EXPECT_TRUE(ShowsText(game, "OFF", 316, RowY(4), Font8, 0));
  Press({harness::KeyUp});
  Press({harness::KeyUp});
  EXPECT_EQ(Menu()->cursor, OptionRandomMode);
  // Once unlocked the chord does nothing.
  Menu()->cursor = OptionExit;
  inspect::ClearSoundLog();
  Press({harness::KeyUp, harness::KeyDown, harness::KeyX});
  EXPECT_EQ(CountLog(PlayLine(SeOneUp)), 0);
}

// Only a press of action while up and down are both held unlocks; up or
// down alone, or action already held when they come, do nothing.
TEST_F(OptionMenu, TheUnlockChordNeedsUpAndDownHeldAndAnActionPress) {
  struct Case {
    const char* name;
    std::initializer_list<int> keys;  // pressed together on the last row
    bool actionHeldBefore;
    bool unlocks;
  };
  const Case cases[] = {
      {"up and action", {harness::KeyUp, harness::KeyX}, false, false},
      {"down and action", {harness::KeyDown, harness::KeyX}, false, false},
      {"action alone", {harness::KeyX}, false, false},
      {"up and down with action held", {harness::KeyUp, harness::KeyDown}, true, false},
      {"all three at once", {harness::KeyUp, harness::KeyDown, harness::KeyX}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu()->cursor = OptionExit;
    if (c.actionHeldBefore) {
      game.Hold(harness::KeyX);
      game.Frame();
      ASSERT_EQ(Menu()->cursor, OptionExit);
      ASSERT_FALSE(RandomModeUnlocked);
    }
    inspect::ClearSoundLog();
    Press(c.keys);
    EXPECT_EQ(RandomModeUnlocked, c.unlocks);
    EXPECT_EQ(CountLog(PlayLine(SeOneUp)), c.unlocks ? 1 : 0);
    ASSERT_EQ(Menu()->state, OptionActive);
  }
}

// The start button confirms on every row as the confirm button does.
TEST_F(OptionMenu, TheStartButtonConfirms) {
  Press({harness::KeyRight});
  ASSERT_DOUBLE_EQ(BgmVolume, 0.9);
  ASSERT_NO_FATAL_FAILURE(MoveTo(OptionRestoreDefaults));
  inspect::ClearSoundLog();
  PressPadStart();
  EXPECT_DOUBLE_EQ(BgmVolume, 0.8);
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
  EXPECT_EQ(Menu()->state, OptionActive);
  ASSERT_NO_FATAL_FAILURE(MoveTo(OptionExit));
  PressPadStart();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->state, OptionClosing);
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 2);
}

TEST_F(OptionMenu, TheUnlockChordElsewhereDoesNothing) {
  Menu()->cursor = OptionSeVolume;
  game.Hold(harness::KeyUp);
  game.Hold(harness::KeyDown);
  game.Frame();  // up wins: BGM VOLUME
  ASSERT_EQ(Menu()->cursor, OptionBgmVolume);
  game.Hold(harness::KeyX);
  game.Frame();
  game.ReleaseAll();
  EXPECT_FALSE(RandomModeUnlocked);
  EXPECT_EQ(CountLog(PlayLine(SeOneUp)), 0);
}

TEST(OptionMenuScreenChoice, AnyWindowScaleOpensOnOneOfTheFourModes) {
  struct Case {
    int windowScale;
    bool fullScreen;
    int choice;
    bool pending;
  };
  // A scale the menu has no name for is shown as the default 2X, pending.
  const Case cases[] = {{1, false, 1, false}, {3, false, 3, false}, {2, true, 0, false},
                        {7, false, 2, true},  {0, false, 2, true},  {-4, false, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowScale);
    Game game;
    ASSERT_EQ(game.Start(), 0);
    game.Frames(32);
    WindowScale = c.windowScale;
    FullScreen = c.fullScreen;
    new OptionSettingTask(nullptr);
    game.Frames(17);
    EXPECT_EQ(Menu()->screenChoice, c.choice);
    const char* names[] = {"FULL SCREEN", "1X WINDOWED", "2X WINDOWED", "3X WINDOWED"};
    EXPECT_TRUE(ShowsScreenName(game, names[c.choice], c.pending ? kOrangeRgb : kWhiteRgb));
    WindowScale = 2;  // the frame loop stretches the picture by it
    FullScreen = false;
  }
}

TEST(OptionMenuPictures, SavePictureOfTheMenu) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(32);
  RandomModeUnlocked = true;
  RandomMode = 1;
  SetSeVolume(7);
  UpJumps = true;
  Title()->cursor = TitleOptions;
  game.Tap(harness::KeyZ);
  game.Frames(15);
  game.Tap(harness::KeyDown);
  game.Tap(harness::KeyDown);
  game.Tap(harness::KeyRight);
  game.Tap(harness::KeyRight);  // FULL SCREEN, pending
  game.Frames(3);
  EXPECT_TRUE(ShowsScreenName(game, "FULL SCREEN", kOrangeRgb));
  EXPECT_TRUE(ShowsVolume(game, 70, OptionSeVolume));
  game.SaveScreen("options_menu");
}

}  // namespace
