// The results sequence of the status display, run through the real frame loop
// from a time-out in a new game: the life-bonus timeline and its cadence, the
// speed bonus, the final score with its prompt, the way back to the title, the
// pictures; and a whole game left to run out of time.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "map/map_info.h"
#include "screens/game_over.h"
#include "screens/status_display.h"
#include "screens/title.h"
#include "shell/effects.h"
#include "shell/save.h"
#include "tests/screens/hud_fixture.h"

namespace {

using namespace hud_test;

// The floating text made in this frame (its first update ran already), or null.
PopStrTask* NewPopStr() {
  for (int i = 0; i < TaskCount[GroupGeneral]; ++i)
    if (auto* pop = dynamic_cast<PopStrTask*>(TaskList[GroupGeneral][i]))
      if (pop->state == PopStrRising && pop->frameCounter == 1) return pop;
  return nullptr;
}

bool OnTitle() { return FindTask<VexoTitleScreenTask>() != nullptr && LiveMap().layerCount == 0; }

int32_t CachedHandle(int id) {
  for (const BgmCacheSlot& slot : BgmCache)
    if (slot.id == id) return slot.handle;
  return -1;
}

// A new game past GO runs out of time: the returned status display has just
// begun the results (its next update is frame 1 of the life bonus). Lives and
// Stage are set after the time-out, when the frozen player no longer
// publishes anything; the life bonus reads them at frame 20.
KorbStatusDispTask* TimeOut(Game& game, int32_t lives, int32_t stage, int32_t speedLevel) {
  StartAtGo(game);
  if (::testing::Test::HasFatalFailure()) return nullptr;
  game.Frames(70);  // "GO" is gone
  TimeLeft = 1;
  game.Frame();
  KorbStatusDispTask* bar = StatusDisplay();
  EXPECT_EQ(bar->state, ResultsLifeBonus);
  EXPECT_TRUE(FreezeFlag);
  EXPECT_FALSE(Pausable);
  Lives = lives;
  Stage = stage;
  SpeedLevel = speedLevel;
  return bar;
}

// A floating amount after its first update: made at (x, y) with a rising
// speed of -2.0, slowed by 0.925 before it moved.
void ExpectRisingFrom(const PopStrTask& pop, int y) {
  EXPECT_DOUBLE_EQ(pop.vy, -2.0 * 0.925);
  EXPECT_DOUBLE_EQ(pop.y, y - 2.0 * 0.925);
}

// Runs the life bonus to its end and the speed bonus to its end.
void RunToFinal(Game& game, KorbStatusDispTask* bar) {
  ASSERT_TRUE(game.RunUntil([bar] { return bar->state == ResultsFinal; }, 2000));
}

TEST(Results, LifeBonusIsPaidInStepsOfTenThousandFasterWhenLarge) {
  struct Case {
    int32_t lives, stage;
    std::vector<int> payFrames;
    int changeFrame;  // the frame that turns to the speed bonus
  } cases[] = {
      {0, 4, {}, 50},
      {2, 3, {50, 70, 90, 110, 130, 150}, 170},
      // 250000: 4 frames apart while more than 200000 is left, then 8, 12, 16, 20.
      {5,
       5,
       {50,  54,  58,  62,  66,  74,  82,  90,  98,  106, 118, 130, 142,
        154, 166, 182, 198, 214, 230, 246, 266, 286, 306, 326, 346},
       366},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lives * c.stage * 10000);
    Game game;
    KorbStatusDispTask* bar = TimeOut(game, c.lives, c.stage, 0);
    ASSERT_NE(bar, nullptr);
    const std::set<int> pays(c.payFrames.begin(), c.payFrames.end());
    const std::string scoreSound = PlayLine(SeScore);
    for (int n = 1; n <= c.changeFrame; ++n) {
      SCOPED_TRACE(n);
      const int32_t score = Score;
      const int sounds = CountLog(scoreSound);
      game.Frame();
      const bool pays_now = pays.count(n) != 0;
      EXPECT_EQ(Score - score, pays_now ? 10000 : 0);
      EXPECT_EQ(CountLog(scoreSound) - sounds, pays_now ? 1 : 0);
      PopStrTask* pop = NewPopStr();
      ASSERT_EQ(pop != nullptr, pays_now);
      if (pop != nullptr) {
        EXPECT_EQ(pop->x, 392);
        ExpectRisingFrom(*pop, 120);
        EXPECT_EQ(pop->drawLayer, 3);
        EXPECT_EQ(Narrow(pop->text), "10000");
      }
      EXPECT_EQ(bar->state, n < c.changeFrame ? ResultsLifeBonus : ResultsSpeedBonus);
      EXPECT_TRUE(InLayer(bar, 4));
      if (n == 10) {  // half way through the slide
        EXPECT_EQ(bar->scoreX, 298);
        EXPECT_EQ(bar->scoreY, 168);
        EXPECT_EQ(bar->stageX, 48);
        EXPECT_EQ(bar->stageY, 200);
        EXPECT_EQ(bar->livesX, 120);
        EXPECT_EQ(bar->livesY, 200);
      }
      if (n == 19) {  // the last step of the slide, where each rate shows
        EXPECT_EQ(bar->scoreX, 210);
        EXPECT_EQ(bar->scoreY, 75);
        EXPECT_EQ(bar->stageX, 91);
        EXPECT_EQ(bar->stageY, 136);
        EXPECT_EQ(bar->livesX, 170);
        EXPECT_EQ(bar->livesY, 136);
        EXPECT_EQ(bar->overlayAlpha, 152);
        EXPECT_EQ(bar->ghostCountAlpha, 160);
      }
      if (n == 20) {
        EXPECT_EQ(bar->scoreX, 200);
        EXPECT_EQ(bar->scoreY, 64);
        EXPECT_EQ(bar->stageX, 96);
        EXPECT_EQ(bar->stageY, 128);
        EXPECT_EQ(bar->livesX, 176);
        EXPECT_EQ(bar->livesY, 128);
        EXPECT_EQ(bar->lifeBonusTotal, c.lives * c.stage * 10000);
      }
    }
    EXPECT_EQ(bar->lifeBonusLeft, 0);
    EXPECT_EQ(bar->overlayAlpha, 152);  // 19 steps of 8 during the slide
  }
}

TEST(Results, SpeedBonusPaysOneGrowingStepPerSpeedLevel) {
  struct Case {
    int32_t speedLevel;
    std::vector<int32_t> steps;  // paid at frames 20, 40, ...
  } cases[] = {{0, {}}, {1, {10000}}, {3, {10000, 20000, 30000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speedLevel);
    Game game;
    KorbStatusDispTask* bar = TimeOut(game, 0, 1, c.speedLevel);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(game.RunUntil([bar] { return bar->state == ResultsSpeedBonus; }, 60));
    const int finalFrame = 20 * (static_cast<int>(c.steps.size()) + 1);
    const std::string scoreSound = PlayLine(SeScore);
    for (int n = 1; n <= finalFrame; ++n) {
      SCOPED_TRACE(n);
      const int32_t score = Score;
      const int sounds = CountLog(scoreSound);
      game.Frame();
      const size_t k = static_cast<size_t>(n / 20);  // the k-th step
      const bool pays = n % 20 == 0 && k >= 1 && k <= c.steps.size();
      EXPECT_EQ(Score - score, pays ? c.steps[k - 1] : 0);
      EXPECT_EQ(CountLog(scoreSound) - sounds, pays ? 1 : 0);
      EXPECT_TRUE(InLayer(bar, 4));
      PopStrTask* pop = NewPopStr();
      ASSERT_EQ(pop != nullptr, pays);
      if (pop != nullptr) {
        EXPECT_EQ(pop->x, 256);
        ExpectRisingFrom(*pop, 184);
        EXPECT_EQ(Narrow(pop->text), std::to_string(c.steps[k - 1]));
      }
      EXPECT_EQ(bar->state, n < finalFrame ? ResultsSpeedBonus : ResultsFinal);
    }
    EXPECT_EQ(SpeedLevel, 0);
    EXPECT_EQ(bar->x, 200);
    EXPECT_EQ(bar->y, 64);
  }
}

// The final score glides down while the prompt comes at frame 91; only a
// confirm press from then on leaves, and 32 updates later the title is built.
TEST(Results, FinalScoreWaitsForConfirmThenFadesToTheTitle) {
  Game game;
  KorbStatusDispTask* bar = TimeOut(game, 0, 1, 0);
  ASSERT_NE(bar, nullptr);
  ASSERT_NO_FATAL_FAILURE(RunToFinal(game, bar));
  const int32_t stageMusic = CachedHandle(BgmStage);
  for (int n = 1; n <= 120; ++n) {
    SCOPED_TRACE(n);
    // Presses that must not leave: confirm too early, the start button later.
    if (n == 60) game.Hold(harness::KeyZ);
    if (n == 100) game.Hold(harness::KeyEscape);
    game.Frame();
    game.ReleaseAll();
    EXPECT_EQ(bar->state, ResultsFinal);
    EXPECT_EQ(bar->showPrompt, n >= 91);
    EXPECT_FALSE(Paused);
    EXPECT_TRUE(InLayer(bar, 4));
    // y = 64 + 64 n / 150, truncated.
    const std::pair<int, int> glide[] = {{1, 64}, {10, 68}, {75, 96}, {101, 107}};
    for (const auto& [frame, y] : glide) {
      if (n == frame) {
        EXPECT_EQ(bar->y, y);
      }
    }
    if (n == 30) {  // the bar fades by 3 a frame, the overlay darkens by 3 from 152
      EXPECT_EQ(bar->hudAlpha, 165);
      EXPECT_EQ(bar->overlayAlpha, 242);
    }
    if (n == 120) {
      EXPECT_EQ(bar->hudAlpha, 0);
    }
  }
  game.Frames(40);
  EXPECT_EQ(bar->y, 128);
  EXPECT_EQ(bar->overlayAlpha, 255);
  inspect::ClearSoundLog();
  game.Hold(harness::KeyZ);
  game.Frame();
  game.ReleaseAll();
  ASSERT_EQ(bar->state, ResultsLeaving);
  EXPECT_EQ(bar->hudAlpha, 255);
  EXPECT_TRUE(InLayer(bar, 4));
  EXPECT_FALSE(bar->showPrompt);
  for (int n = 1; n <= 31; ++n) {
    const double musicLevel = BgmFadeVolume;
    game.Frame();
    ASSERT_EQ(StatusDisplay(), bar) << n;
    EXPECT_EQ(bar->hudAlpha, 255 - 8 * n);
    EXPECT_EQ(bar->frameCounter, n + 1);
    EXPECT_TRUE(InLayer(bar, 4));
    if (n == 1) {  // the sound and the quicker fade of what is left of the music, at once
      EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
      EXPECT_DOUBLE_EQ(BgmFadeStep, -musicLevel / 500);
    }
  }
  EXPECT_EQ(CountLog(PlayLine(SeFruits)), 1);
  EXPECT_EQ(CountLog("stop " + std::to_string(stageMusic)), 0);
  game.Frame();  // 32nd: the music stops, the title is asked for and built
  EXPECT_EQ(CountLog("stop " + std::to_string(stageMusic)), 1);
  EXPECT_TRUE(OnTitle());
  EXPECT_EQ(BgmCache[CurrentBgmSlot].id, BgmTitle);
}

TEST(Results, BonusesArePaidOnceEvenIfTheFreezeIsLiftedForAnUpdate) {
  struct Case {
    const char* name;
    int32_t phase;
    int frame;  // of that phase
  } cases[] = {{"life bonus", ResultsLifeBonus, 60}, {"final score", ResultsFinal, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game game;
    KorbStatusDispTask* bar = TimeOut(game, 2, 3, 2);
    ASSERT_NE(bar, nullptr);
    const int32_t score = Score;
    ASSERT_TRUE(
        game.RunUntil([&] { return bar->state == c.phase && bar->frameCounter == c.frame; }, 1000));
    FreezeFlag = false;
    game.Frame();
    FreezeFlag = true;
    int32_t lastPhase = bar->state;
    for (int i = 0; i < 400 && !(bar->state == ResultsFinal && bar->frameCounter > 20); ++i) {
      game.Frame();
      ASSERT_GE(bar->state, lastPhase);
      lastPhase = bar->state;
    }
    EXPECT_EQ(Score - score, 60000 + 30000);
  }
}

TEST(Results, GameOverScreenOpenedDuringTheResultsChangesNothing) {
  Game game;
  KorbStatusDispTask* bar = TimeOut(game, 1, 1, 0);
  ASSERT_NE(bar, nullptr);
  game.Frames(30);
  GameOverShown = true;
  game.Frames(5);
  EXPECT_EQ(bar->state, ResultsLifeBonus);
  EXPECT_EQ(bar->frameCounter, 36);
  GameOverShown = false;
}

// With the panels in place the life-bonus row reads along y = 128, the score
// sits above it, and the new-record label blinks there 8 frames on, 8 off.
TEST(Results, PanelsInTheMiddle) {
  Game game;
  KorbStatusDispTask* bar = TimeOut(game, 2, 3, 0);
  ASSERT_NE(bar, nullptr);
  NewRecordFlag = true;
  ASSERT_TRUE(game.RunUntil([bar] { return bar->frameCounter == 60; }, 80));
  const int32_t sheet = CommonSheet;
  int shown = 0, hidden = 0;
  for (int i = 0; i < 16; ++i) {
    game.Frame();
    DrawAlone(*bar);
    const bool on = bar->frameCounter % 16 < 8;
    if (on) {
      ++shown;
      EXPECT_TRUE(ShowsPart(game, 264, 82, sheet, 64, 488, 48, 8));
    } else {
      ++hidden;
      EXPECT_TRUE(RegionBlack(game, 264, 82, 48, 8));
    }
  }
  EXPECT_EQ(shown, 8);
  EXPECT_EQ(hidden, 8);
  DrawAlone(*bar);
  // The overlay is black over black: the panels show as on a black screen.
  EXPECT_TRUE(ShowsPart(game, 96, 136, sheet, 72, 496, 24, 8));  // stage label
  EXPECT_TRUE(ShowsText(game, "3", 120, 128, Font16, -2));
  EXPECT_TRUE(ShowsText(game, "*", 152, 128, Font16, -2));
  EXPECT_TRUE(ShowsPart(game, 176, 128, sheet, 32, 464, 16, 16));  // life icon
  EXPECT_TRUE(ShowsText(game, "2", 192, 128, Font16, -2));
  EXPECT_TRUE(ShowsText(game, "*", 224, 128, Font16, -2));
  EXPECT_TRUE(ShowsText(game, "10000", 248, 128, Font16, -2));
  EXPECT_TRUE(ShowsText(game, "=", 328, 128, Font16, -2));
  EXPECT_FALSE(RegionBlack(game, 352, 128, 70, 16));             // the bonus
  EXPECT_TRUE(ShowsPart(game, 178, 72, sheet, 48, 504, 22, 8));  // score label
  EXPECT_TRUE(ShowsText(game, ScoreText(Score), 200, 64, Font16, -2, ScoreTints(Score)));
  NewRecordFlag = false;
}

// The final-score panel fades in while the bar (and its bonus row) fades out,
// with its digits opaque; the random-mode label sits above "FINAL SCORE" only
// in the random mode; when leaving, the whole panel fades out with the bar.
TEST(Results, FinalScorePanelFadesInOverTheBarAndOutWhenLeaving) {
  Game game;
  KorbStatusDispTask* bar = TimeOut(game, 2, 3, 0);
  ASSERT_NE(bar, nullptr);
  ASSERT_NO_FATAL_FAILURE(RunToFinal(game, bar));
  Score = 1234567;
  game.Frames(40);
  ASSERT_EQ(bar->frameCounter, 41);
  ASSERT_EQ(bar->y, 81);  // 64 + 64 x 40 / 150
  ASSERT_EQ(bar->hudAlpha, 135);
  DrawAlone(*bar);
  const std::vector<uint32_t> digitTints = ScoreTints(Score);
  EXPECT_TRUE(ShowsFadedText(game, "FINAL SCORE", 212, 65, Font8, 0, 120, {kOrangeRgb}));
  EXPECT_TRUE(ShowsText(game, ScoreText(Score), 200, 81, Font16, -2, digitTints));
  EXPECT_TRUE(ShowsFadedText(game, "10000", 248, 128, Font16, -2, 135, {kWhiteRgb}));
  EXPECT_TRUE(RegionBlack(game, 212, 54, 48, 8));  // no random-mode label

  game.Frames(61);  // the bar is gone: the panel is opaque
  ASSERT_EQ(bar->y, 107);
  ASSERT_EQ(bar->hudAlpha, 0);
  const int32_t sheet = CommonSheet;
  const struct {
    int32_t mode;
    bool label;
  } modes[] = {{0, false}, {1, true}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    RandomMode = m.mode;
    DrawAlone(*bar);
    if (m.label)
      EXPECT_TRUE(ShowsPart(game, 212, 80, sheet, 112, 488, 48, 8));
    else
      EXPECT_TRUE(RegionBlack(game, 200, 70, 112, 20));
    EXPECT_TRUE(ShowsText(game, "FINAL SCORE", 212, 91, Font8, 0, {kOrangeRgb}));
  }
  RandomMode = 0;
  // The digits, the new-record label (its counter at 102: in the shown half of
  // the blink) and the prompt, all opaque.
  NewRecordFlag = true;
  DrawAlone(*bar);
  NewRecordFlag = false;
  EXPECT_TRUE(ShowsText(game, ScoreText(Score), 200, 107, Font16, -2, digitTints));
  EXPECT_TRUE(ShowsPart(game, 264, 125, sheet, 64, 488, 48, 8));
  EXPECT_TRUE(ShowsText(game, "PRESS", 144, 272, Font8, 0));
  EXPECT_TRUE(ShowsText(game, "Z", 192, 264, Font16, 0));
  EXPECT_TRUE(ShowsText(game, "KEY TO RETURN TITLE", 216, 272, Font8, 0));

  game.Tap(harness::KeyZ);
  ASSERT_EQ(bar->state, ResultsLeaving);
  ASSERT_TRUE(game.RunUntil([bar] { return bar->frameCounter == 15; }, 20));
  ASSERT_EQ(bar->hudAlpha, 143);  // 14 updates of the leaving
  DrawAlone(*bar);
  // Pressed at frame 101 of the final score, it stays where it was (y 107).
  EXPECT_TRUE(ShowsFadedText(game, "FINAL SCORE", 212, 91, Font8, 0, 143, {kOrangeRgb}));
  // (The white digits lie over grey ones: only the grey leading zero is plain.)
  EXPECT_TRUE(ShowsFadedText(game, "0", 200, 107, Font16, -2, 143, {kGreyRgb}));
  EXPECT_TRUE(RegionBlack(game, 352, 128, 112, 16));  // the bonus row is gone
  EXPECT_TRUE(RegionBlack(game, 144, 264, 224, 16));  // and so is the prompt
}

// The life-bonus row writes the whole bonus in grey in 5, 6 or 7 places by
// its size, and what is left over it in white in the same places: before the
// first step the white covers all, after it the grey leading "1" shows.
TEST(Results, LifeBonusRowWidthFollowsTheBonus) {
  struct Case {
    int32_t lives, stage;
    int frame;         // of the life bonus, after its update
    const char* text;  // from x = 352
    std::vector<uint32_t> tints;
  } cases[] = {
      {2, 3, 30, "60000", {kWhiteRgb}},   // 5 places
      {2, 5, 51, "1", {kGreyRgb}},        // 100000: 6 places
      {10, 10, 51, "1", {kGreyRgb}},      // 1000000: 7 places
      {2, 5, 30, "100000", {kWhiteRgb}},  // nothing paid yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lives * c.stage * 10000);
    Game game;
    KorbStatusDispTask* bar = TimeOut(game, c.lives, c.stage, 0);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(game.RunUntil([&] { return bar->frameCounter == c.frame + 1; }, 80));
    DrawAlone(*bar);
    EXPECT_TRUE(ShowsText(game, c.text, 352, 128, Font16, -2, c.tints));
  }
}

// The new-record label of the bar waits for the panels: it blinks only from
// frame 20 of the life bonus on.
TEST(Results, NewRecordLabelWaitsForThePanelsToArrive) {
  Game game;
  KorbStatusDispTask* bar = TimeOut(game, 0, 1, 0);
  ASSERT_NE(bar, nullptr);
  NewRecordFlag = true;
  for (int n = 1; n <= 19; ++n) {
    SCOPED_TRACE(n);
    game.Frame();
    DrawAlone(*bar);
    EXPECT_TRUE(RegionBlack(game, bar->scoreX + 64, bar->scoreY + 18, 48, 8));
  }
  NewRecordFlag = false;
}

// A whole new game, started from the title with the keys and left alone until
// its time runs out: the results, the new hi-score, the title and the save.
TEST(ResultsEndToEnd, NewGameRunsOutOfTimeIntoTheResultsAndBackToTheTitle) {
  std::vector<uint8_t> saved;
  int32_t finalScore = 0;
  {
    Game game;
    ASSERT_EQ(game.Start(), 0);
    HiScores[0].score = 25000;
    game.Frames(40);
    game.Tap(harness::KeyZ);  // START GAME
    ASSERT_TRUE(game.RunUntil([] { return StatusDisplay() != nullptr; }, 200));
    ASSERT_TRUE(game.RunUntil([] { return !FreezeFlag; }, 400));  // GO
    KeepPlayerSafe(game);  // the player stays where it is, and no ghost costs it a life
    // Keep the test short: the last 11 seconds, through the 0:10 warning.
    TimeLeft = 660;
    game.Frames(30);
    const int warnings = CountLog(PlayLine(SeTime));
    KorbStatusDispTask* bar = StatusDisplay();
    ASSERT_TRUE(game.RunUntil([bar] { return bar->state == ResultsLifeBonus; }, 700));
    EXPECT_EQ(CountLog(PlayLine(SeTime)) - warnings, 1);
    EXPECT_EQ(TimeLeft, 0);
    EXPECT_EQ(Lives, 2);
    EXPECT_EQ(Misses, 0);
    const int32_t level = SpeedLevel;
    finalScore = Score + Lives * Stage * 10000 + 10000 * level * (level + 1) / 2;
    ASSERT_GT(finalScore, 25000);

    ASSERT_TRUE(game.RunUntil([bar] { return bar->frameCounter == 60; }, 80));
    game.SaveScreen("results_1_life_bonus");
    ASSERT_TRUE(game.RunUntil(
        [bar] { return bar->state == ResultsSpeedBonus && bar->frameCounter == 25; }, 400));
    game.SaveScreen("results_2_speed_bonus");
    ASSERT_TRUE(game.RunUntil([bar] { return bar->showPrompt; }, 400));
    game.Frames(60);
    game.SaveScreen("results_3_final");
    EXPECT_EQ(Score, finalScore);
    EXPECT_TRUE(NewRecordFlag);
    EXPECT_EQ(HiScores[0].score, finalScore);  // taken over by the frame loop
    game.Tap(harness::KeyZ);
    ASSERT_EQ(bar->state, ResultsLeaving);
    game.Frames(14);
    game.SaveScreen("results_4_leaving");
    ASSERT_TRUE(game.RunUntil(OnTitle, 40));
    EXPECT_EQ(HiScores[0].score, finalScore);
    EXPECT_EQ(Score, 0);
    saved = game.ReadSaveFile();
  }
  ASSERT_EQ(saved.size(), 96u);
  int32_t savedHiScore = 0;
  std::memcpy(&savedHiScore, saved.data() + SaveData::normalHiScore, 4);
  EXPECT_EQ(savedHiScore, finalScore);
  // A new start reads it back.
  harness::Options options;
  options.saveFile = saved;
  options.withSaveFile = true;
  Game again(options);
  ASSERT_EQ(again.Start(), 0);
  EXPECT_EQ(HiScores[0].score, finalScore);
}

}  // namespace
