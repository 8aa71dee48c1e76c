// The status display in a new game run through the real frame loop: one
// instance, the timer with its texts and warnings, when it counts and when it
// stands, the goal fade-out to the next stage, the time-out during that fade,
// and the pictures of the bar.
#include "screens/status_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "actors/actor_state.h"
#include "map/map_info.h"
#include "screens/game_over.h"
#include "screens/hud_art.h"
#include "tests/screens/hud_fixture.h"

namespace {

using namespace hud_test;

int CountStatusDisplays() {
  int n = 0;
  for (int g = 0; g < kTaskGroups; ++g)
    for (int i = 0; i < TaskCount[g]; ++i)
      if (dynamic_cast<KorbStatusDispTask*>(TaskList[g][i]) != nullptr) ++n;
  return n;
}

TEST(StatusDisplay, OneInstanceInFrontOfTheFadeInForItsFirst40Updates) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  EXPECT_FALSE(StatusDispAlive);  // none on the title
  RequestedScene = SceneNewGame;
  game.Frame();
  EXPECT_TRUE(StatusDispAlive);
  EnsureStatusDisplay();
  EXPECT_EQ(CountStatusDisplays(), 1);
  KorbStatusDispTask* bar = StatusDisplay();
  for (int update = 0; update < 42; ++update) {
    game.Frame();
    EXPECT_TRUE(InLayer(bar, update < 40 ? 4 : 18)) << "update " << update;
  }
}

TEST(StatusDisplay, TimeTextsTruncateAndTurnOrangeAtZero) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  KorbStatusDispTask* bar = StatusDisplay();
  struct Case {
    int32_t left;  // TimeLeft after the frame's tick
    const char* time;
    const char* tenths;
  } cases[] = {{10799, "2:59", ".9"}, {7201, "2:00", ".0"}, {3599, "0:59", ".9"},
               {601, "0:10", ".0"},   {59, "0:00", ".9"},   {1, "0:00", ".0"},
               {0, "0:00", ".0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    TimeLeft = c.left + 1;
    game.Frame();
    ASSERT_EQ(TimeLeft, c.left);
    EXPECT_EQ(Narrow(bar->timeText), c.time);
    EXPECT_EQ(Narrow(bar->tenthsText), c.tenths);
    // White while time is left, orange once it is out.
    const uint32_t tint = c.left > 0 ? kWhiteRgb : kOrangeRgb;
    DrawAlone(*bar);
    EXPECT_TRUE(ShowsText(game, c.time, 228, 272, Font16, -2, {tint}));
    EXPECT_TRUE(ShowsText(game, c.tenths, 284, 280, Font8, -3, {tint}));
  }
  EXPECT_EQ(bar->state, ResultsLifeBonus);
  // The time-out update starts the music's fade from the full level to
  // silence over 600 frames, and still shows the bar.
  EXPECT_DOUBLE_EQ(BgmFadeStep, -255.0 / 600);
  EXPECT_TRUE(InLayer(bar, 18));
  // With no time left the timer stays at zero.
  bar->TickTimer();
  EXPECT_EQ(TimeLeft, 0);
  EXPECT_EQ(Narrow(bar->timeText), "0:00");
}

// The whole three minutes, one tick at a time: one sound and 60 frames of
// banner at each of 2:00, 1:00 and 0:10, and nothing at any other time.
TEST(StatusDisplay, EachWarningSoundsOnceAndShowsForSixtyFrames) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  KorbStatusDispTask* bar = StatusDisplay();
  TimeLeft = 10800;
  const std::string timeSound = PlayLine(SeTime);
  std::vector<int32_t> soundedAt;
  while (TimeLeft > 0) {
    const int before = CountLog(timeSound);
    bar->TickTimer();
    if (CountLog(timeSound) != before) soundedAt.push_back(TimeLeft);
    int32_t banner = -1;
    for (int32_t at : {7200, 3600, 600})
      if (TimeLeft <= at && TimeLeft > at - 60) banner = at / 3600;
    ASSERT_EQ(bar->timeBanner, banner) << "TimeLeft " << TimeLeft;
  }
  EXPECT_EQ(soundedAt, (std::vector<int32_t>{7200, 3600, 600}));
}

// Each banner blinks two frames on, two off, in the middle of the screen.
TEST(StatusDisplay, WarningBannersBlink) {
  struct Case {
    int32_t left;  // TimeLeft before the first frame
    const char* text;
    int32_t banner;
  } cases[] = {{7201, "2:00", 2}, {3601, "1:00", 1}, {601, "0:10", 0}};
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(70);  // "GO" has gone from the same place
  KorbStatusDispTask* bar = StatusDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TimeLeft = c.left;
    std::vector<bool> seen;
    for (int frame = 0; frame < 8; ++frame) {
      game.Frame();
      ASSERT_EQ(bar->timeBanner, c.banner);
      if (c.banner == 1 && bar->frameCounter % 4 < 2) game.SaveScreen("status_warning_1_00");
      DrawAlone(*bar);
      const bool on = ShowsText(game, c.text, 226, 120, Font16, 0);
      EXPECT_TRUE(on || RegionBlack(game, 226, 120, 64, 16)) << "frame " << frame;
      seen.push_back(on);
    }
    // Two on, two off: the opposite two frames later, on in half the frames.
    for (size_t i = 0; i + 2 < seen.size(); ++i) EXPECT_NE(seen[i], seen[i + 2]) << "frame " << i;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 4);
  }
}

TEST(StatusDisplay, TimerCountsOnlyWhileRunningAndNotPaused) {
  struct Case {
    const char* name;
    std::function<void(Game&)> setUp;
    int32_t counted;  // of 30 frames
  } cases[] = {
      {"running", [](Game&) {}, 30},
      {"paused", [](Game& g) { g.Tap(harness::KeyEscape); }, 0},
      {"timer stopped", [](Game&) { TimerRunning = false; }, 0},
      {"frozen by a miss",
       [](Game&) {
         MissPending = true;
         FreezeFlag = true;
       },
       30},
      {"goal fade-out", [](Game&) { GoalProgress = GoalClosed; }, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game game;
    ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
    c.setUp(game);
    const int32_t before = TimeLeft;
    game.Frames(30);
    EXPECT_EQ(before - TimeLeft, c.counted);
    GoalProgress = GoalNone;
    MissPending = false;
  }
}

TEST(StatusDisplay, TimerStandsDuringTheReadyPrompt) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  RequestedScene = SceneNewGame;
  game.Frame();
  game.Frames(170);
  EXPECT_TRUE(FreezeFlag);
  EXPECT_EQ(TimeLeft, 10800);
  EXPECT_EQ(Narrow(StatusDisplay()->timeText), "3:00");
  EXPECT_EQ(Narrow(StatusDisplay()->tenthsText), ".0");
}

// The door closes in some frame; from the next update on the screen fades to
// black by 8 per update, and the 32nd asks for the next stage, one stage on.
TEST(StatusDisplay, GoalFadeAsksForTheNextStageOnItsThirtySecondUpdate) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(50);
  KorbStatusDispTask* bar = StatusDisplay();
  const int32_t stage = Stage;
  GoalProgress = GoalClosed;
  for (int update = 1; update <= 31; ++update) {
    game.Frame();
    ASSERT_EQ(StatusDisplay(), bar);
    EXPECT_EQ(bar->overlayAlpha, 8 * update);
    EXPECT_TRUE(InLayer(bar, 4));
    EXPECT_FALSE(Pausable);
    EXPECT_EQ(Stage, stage);
  }
  const int32_t timeLeft = TimeLeft;
  game.Frame();             // the 32nd: the next stage is asked for and built
  GoalProgress = GoalNone;  // the door's teardown would reset it
  EXPECT_EQ(SceneFrameCounter, 0);
  EXPECT_GT(LiveMap().layerCount, 0);
  EXPECT_EQ(Stage, stage + 1);
  EXPECT_EQ(TimeLeft, timeLeft - 1);  // the timer ran on through the fade
  game.Frames(40);
  EXPECT_EQ(Stage, stage + 1);
  // The teardown ended the old bar; the new stage's player made a new one.
  EXPECT_EQ(CountStatusDisplays(), 1);
  EXPECT_TRUE(StatusDispAlive);
}

TEST(StatusDisplay, TimeOutDuringTheGoalFadeGivesTheResultsNotTheNextStage) {
  struct Case {
    int fadeUpdates;
    int32_t overlayAfterSlide;  // the slide darkens only up to 160
  } cases[] = {{10, 160}, {25, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fadeUpdates);
    Game game;
    ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
    KorbStatusDispTask* bar = StatusDisplay();
    const int32_t stage = Stage;
    GoalProgress = GoalClosed;
    game.Frames(c.fadeUpdates);
    ASSERT_EQ(bar->overlayAlpha, 8 * c.fadeUpdates);
    TimeLeft = 1;
    game.Frame();  // time-out
    EXPECT_EQ(bar->state, ResultsLifeBonus);
    EXPECT_EQ(bar->overlayAlpha, 8 * c.fadeUpdates);  // it keeps the darkness it had
    EXPECT_TRUE(FreezeFlag);
    game.Frames(40);  // past the time the fade would have ended
    EXPECT_EQ(StatusDisplay(), bar);
    EXPECT_EQ(Stage, stage);
    EXPECT_EQ(bar->overlayAlpha, c.overlayAfterSlide);
    EXPECT_EQ(RequestedScene, SceneStay);
    GoalProgress = GoalNone;
  }
}

// Stage, lives and the chaser count take one position, two from 10 on; two
// positions never show more than 99.
TEST(StatusDisplay, SmallFieldsShowAtMostTwoDigits) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(50);
  KorbStatusDispTask* bar = StatusDisplay();
  struct Case {
    int32_t value;
    const char* shown;
  } cases[] = {{9, "9"}, {10, "10"}, {99, "99"}, {100, "99"}, {250, "99"}};
  struct Field {
    int32_t* value;
    int x;
  } fields[] = {{&Stage, 24}, {&Lives, 80}, {&ChaserCount, 144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    for (const Field& f : fields) *f.value = c.value;
    DrawAlone(*bar);
    for (const Field& f : fields) {
      const std::string shown = c.shown;
      EXPECT_TRUE(ShowsText(game, shown, f.x, 272, Font16, -2)) << "field at " << f.x;
      // Nothing after the last digit's cell (up to the next picture of the bar).
      EXPECT_TRUE(RegionBlack(game, f.x + 14 * static_cast<int>(shown.size()) + 2, 272, 8, 16));
    }
  }
  Stage = 1;
  Lives = 2;
  ChaserCount = 0;
}

TEST(StatusDisplay, BarShowsItsPicturesAndTheScore) {
  struct Case {
    int randomMode;
    bool powerMode;
  } cases[] = {{0, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.randomMode);
    Game game;
    ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
    game.Frames(60);
    Score = 12345;
    Lives = 3;
    Stage = 2;
    ChaserCount = 7;
    RandomMode = c.randomMode;
    PowerMode = c.powerMode;
    NewRecordFlag = true;  // never shown in play
    game.Frame();
    if (c.randomMode == 0) game.SaveScreen("status_bar_play");
    KorbStatusDispTask* bar = StatusDisplay();
    DrawAlone(*bar);
    const int32_t sheet = CommonSheet;
    const hud::SheetRect ghost = c.powerMode ? hud::kFrightenedGhostIcon : hud::kGhostIcon;
    EXPECT_TRUE(ShowsPart(game, 0, 280, sheet, 72, 496, 24, 8));    // stage label
    EXPECT_TRUE(ShowsText(game, "2", 24, 272, Font16, -2));         // stage
    EXPECT_TRUE(ShowsPart(game, 64, 272, sheet, 32, 464, 16, 16));  // life icon
    EXPECT_TRUE(ShowsText(game, "3", 80, 272, Font16, -2));         // lives
    EXPECT_TRUE(ShowsPart(game, 128, 272, sheet, ghost.x, ghost.y, 16, 16));
    EXPECT_TRUE(ShowsText(game, "7", 144, 272, Font16, -2));  // chaser ghosts
    EXPECT_TRUE(ShowsPart(game, 208, 280, sheet, 48, 496, 20,
                          8));  // time label (the time overlaps its end)
    EXPECT_TRUE(ShowsPart(game, 374, 280, sheet, 48, 504, 22, 8));  // score label
    EXPECT_TRUE(ShowsText(game, "00012345", 396, 272, Font16, -2, ScoreTints(12345)));
    if (c.randomMode == 1) {
      EXPECT_TRUE(ShowsPart(game, 346, 272, sheet, 112, 488, 48, 8));  // random-mode label
    } else {
      EXPECT_TRUE(RegionBlack(game, 346, 272, 48, 8));
    }
    // Nothing else anywhere above the bar.
    EXPECT_TRUE(RegionBlack(game, 0, 0, 512, 272));
    RandomMode = 0;
    PowerMode = false;
  }
}

// Lives show in white, and a negative count as an orange 0; the colour goes
// back to white for the ghost count that follows.
TEST(StatusDisplay, OnlyNegativeLivesShowOrange) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(50);
  KorbStatusDispTask* bar = StatusDisplay();
  struct Case {
    int32_t lives;
    const char* shown;
    uint32_t tint;
  } cases[] = {{-1, "0", kOrangeRgb}, {0, "0", kWhiteRgb}, {1, "1", kWhiteRgb}};
  ChaserCount = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lives);
    Lives = c.lives;
    DrawAlone(*bar);
    EXPECT_TRUE(ShowsText(game, c.shown, 80, 272, Font16, -2, {c.tint}));
    EXPECT_TRUE(ShowsText(game, "7", 144, 272, Font16, -2));
    EXPECT_TRUE(ShowsText(game, "00000000", 396, 272, Font16, -2, ScoreTints(0)));
  }
  Lives = 2;
  ChaserCount = 0;
}

// A pixel of the background under black drawn with alpha k.
uint32_t UnderBlack(uint32_t pixel, uint32_t k) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t d = (pixel >> shift) & 255;
    out |= ((2 * d * (255 - k) + 255) / 510) << shift;
  }
  return out;
}

// The black overlay of the goal fade-out and the results covers the whole
// screen at its alpha, filled, over whatever was drawn before.
TEST(StatusDisplay, OverlayDarkensTheWholeScreenByItsAlpha) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(50);
  KorbStatusDispTask* bar = StatusDisplay();
  constexpr uint32_t kBackground = 0xFF80C040u;
  for (int32_t alpha : {0, 8, 128, 248}) {
    SCOPED_TRACE(alpha);
    bar->overlayAlpha = alpha;
    SetDrawTarget(Offscreen);
    ClearDrawTarget();
    DrawRectangle(0, 0, kLogicalWidth, kLogicalHeight, kBackground, true);
    bar->Draw();
    const uint32_t want = UnderBlack(kBackground, static_cast<uint32_t>(alpha));
    for (const auto& [x, y] : {std::pair{0, 0}, {511, 0}, {0, 271}, {511, 271}, {256, 144}})
      EXPECT_EQ(game.ScreenPixel(x, y), want) << x << ", " << y;
  }
  bar->overlayAlpha = 0;
}

// The bar is drawn under the alpha of the bar, the ghost count under both
// alphas multiplied; the results fade them with these.
TEST(StatusDisplay, BarAndGhostCountFadeWithTheirAlphas) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(50);
  KorbStatusDispTask* bar = StatusDisplay();
  struct Case {
    int32_t hud, ghosts;
    uint32_t barTint, ghostTint;  // grey levels: alpha over black
  } cases[] = {{255, 128, 0xFFFFFF, 0x808080},
               {128, 255, 0x808080, 0x808080},
               {128, 128, 0x808080, 0x404040}};
  const int32_t sheet = CommonSheet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hud * 1000 + c.ghosts);
    bar->hudAlpha = c.hud;
    bar->ghostCountAlpha = c.ghosts;
    DrawAlone(*bar);
    EXPECT_TRUE(ShowsPart(game, 208, 280, sheet, 48, 496, 20, 8, c.barTint));      // time label
    EXPECT_TRUE(ShowsPart(game, 64, 272, sheet, 32, 464, 16, 16, c.barTint));      // life icon
    EXPECT_TRUE(ShowsPart(game, 128, 272, sheet, 112, 496, 16, 16, c.ghostTint));  // ghost icon
  }
  bar->hudAlpha = 255;
  bar->ghostCountAlpha = 255;
}

// The score leaves the bar when the final score takes over; once the
// results leave, the bar, the ghost count and the bonus row are gone too.
TEST(StatusDisplay, NoScoreInTheFinalPhaseAndNoBarWhileTheResultsLeave) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(50);
  KorbStatusDispTask* bar = StatusDisplay();
  struct Case {
    int32_t state;
    bool bar, score;
  } cases[] = {
      {ResultsSpeedBonus, true, true}, {ResultsFinal, true, false}, {ResultsLeaving, false, false}};
  bar->bonusRowAlpha = 255;  // the life-bonus row stays set from its phase on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    bar->state = c.state;
    DrawAlone(*bar);
    EXPECT_EQ(!RegionBlack(game, 0, 272, 40, 16), c.bar);    // stage
    EXPECT_EQ(!RegionBlack(game, 64, 272, 40, 16), c.bar);   // lives
    EXPECT_EQ(!RegionBlack(game, 112, 272, 8, 16), c.bar);   // bonus row "*"
    EXPECT_EQ(!RegionBlack(game, 128, 272, 40, 16), c.bar);  // ghost count
    EXPECT_EQ(!RegionBlack(game, 208, 272, 96, 16), c.bar);  // time
    EXPECT_EQ(!RegionBlack(game, 396, 272, 112, 16), c.score);
  }
  bar->state = ResultsNone;
  bar->bonusRowAlpha = 0;
}

// After a game over the bar stays on screen in every frame, without its
// score, and a time warning that was showing keeps blinking.
TEST(StatusDisplay, GameOverKeepsTheBarAndItsBlinkWithoutTheScore) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartAtGo(game));
  game.Frames(70);
  KorbStatusDispTask* bar = StatusDisplay();
  TimeLeft = 3601;
  game.Frame();
  ASSERT_EQ(bar->timeBanner, 1);
  // What the game-over screen leaves: the world frozen, the timer stopped.
  MissPending = true;
  FreezeFlag = true;
  TimerRunning = false;
  GameOverShown = true;
  std::vector<bool> seen;
  for (int frame = 0; frame < 8; ++frame) {
    game.Frame();
    SCOPED_TRACE(frame);
    EXPECT_EQ(bar->state, ResultsGameOver);
    EXPECT_TRUE(InLayer(bar, 18));
    DrawAlone(*bar);
    const bool on = ShowsText(game, "1:00", 226, 120, Font16, 0);
    EXPECT_TRUE(on || RegionBlack(game, 226, 120, 64, 16));
    seen.push_back(on);
    EXPECT_TRUE(RegionBlack(game, 346, 272, 166, 16));  // no score, no label
    EXPECT_TRUE(ShowsText(game, "1:00", 228, 272, Font16, -2));
  }
  for (size_t i = 0; i + 2 < seen.size(); ++i) EXPECT_NE(seen[i], seen[i + 2]) << "frame " << i;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 4);
  MissPending = false;
}

}  // namespace
