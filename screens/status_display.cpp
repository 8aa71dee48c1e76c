#include "screens/status_display.h"

#include <algorithm>

#include "actors/actor_state.h"
#include "platform/platform.h"
#include "screens/game_over.h"
#include "screens/hud_art.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/text.h"

bool StatusDispAlive = false;

namespace {

constexpr int32_t kFrontLayer = 4;  // above the fade-in from black (layer 5)
constexpr int32_t kBarLayer = 18;   // behind the actors
constexpr int32_t kFrontUpdates = 40;
constexpr int32_t kGoalFadeStep = 8;
constexpr int kResultsMusicFadeFrames = 600;

// The time warnings: the frame count at which each sounds, and the frame count
// at which its banner goes away again (60 frames later).
struct TimeWarning {
  int32_t at;
  int32_t off;
};
constexpr TimeWarning kTimeWarnings[] = {{7200, 7140}, {3600, 3540}, {600, 540}};
constexpr const char16_t* kBannerTexts[] = {u"0:10", u"1:00", u"2:00"};  // by timeBanner
constexpr int kBannerX = 226, kBannerY = 120;

constexpr int kTimeX = 228, kTimeY = 272;
constexpr int kTenthsX = 284, kTenthsY = 280;
constexpr int kGhostIconX = 128, kGhostCountX = 144, kGhostY = 272;

// Stage, lives and the ghost count stand in one position, two from 10 on. Two
// positions hold at most 99: a larger value shows as 99, so no character past
// "9" (":" and beyond in the font) ever appears in the bar.
void DrawSmallNumber(int32_t value, int x, int y) {
  const int32_t shown = std::min(value, 99);
  DrawPaddedNumber(shown, shown >= 10 ? 2 : 1, x, y, ' ', Font16, -2);
}

}  // namespace

void DrawScoreDigits(int32_t score, int x, int y) {
  SetColourMultiply(120, 120, 120);
  DrawPaddedNumber(score, 8, x, y, '0', Font16, -2);
  SetColourMultiply(255, 255, 255);
  DrawPaddedNumber(score, 8, x, y, ' ', Font16, -2);
}

KorbStatusDispTask::KorbStatusDispTask() : Character(-1, 0, 0) {
  StatusDispAlive = true;
  graph = CommonSheet;
  drawLayer = kBarLayer;
  CharRegist(GroupGeneral);
}

KorbStatusDispTask::~KorbStatusDispTask() { StatusDispAlive = false; }

void EnsureStatusDisplay() {
  if (!StatusDispAlive) new KorbStatusDispTask();
}

void ResetHudState() {
  StatusDispAlive = false;
  GameOverShown = false;
}

void KorbStatusDispTask::TickTimer() {
  if (TimerRunning && TimeLeft > 0) {
    TimeLeft -= 1;
    for (const TimeWarning& w : kTimeWarnings) {
      if (TimeLeft == w.at) {
        PlaySe(SeTime);
        timeBanner = TimeLeft / 3600;  // whole minutes left
      } else if (TimeLeft == w.off) {
        timeBanner = -1;
      }
    }
  }
  const int32_t t = TimeLeft;
  const int32_t seconds = (t / 60) % 60;
  FormatWide(timeText, u"%d:%d%d", t / 3600, seconds / 10, seconds % 10);
  FormatWide(tenthsText, u".%d", (t / 6) % 10);
}

void KorbStatusDispTask::Update() {
  if (dead) return;
  if (!Paused) TickTimer();
  // The results, once begun, only ever go on (and not while paused): they are
  // never started again, so each bonus is paid once even if the freeze that
  // normally carries them were lifted by someone else.
  if (state >= ResultsLifeBonus) {
    if (Paused) {
      EnterDrawList();
    } else {
      StepResults();
    }
    return;
  }
  if (GameOverShown) {
    state = ResultsGameOver;
    frameCounter = 1;
    EnterDrawList();
    return;
  }
  if (state != ResultsNone) {
    // A game over never returns to normal play.
    frameCounter += 1;
    EnterDrawList();
    return;
  }
  if (TimeLeft > 0) {
    if (GoalProgress >= GoalClosed) {
      // The goal fade-out: 32 updates to black, then the next stage.
      overlayAlpha += kGoalFadeStep;
      drawLayer = kFrontLayer;
      Pausable = false;
      if (overlayAlpha >= 255) {
        Stage += 1;
        overlayAlpha = 255;
        RequestedScene = SceneNextStage;
      }
    } else {
      drawLayer = frameCounter < kFrontUpdates ? kFrontLayer : kBarLayer;
    }
    frameCounter += 1;
    EnterDrawList();
    return;
  }
  // Time is up (in an update that counted it down, so not a paused one).
  StartBgmFade(kResultsMusicFadeFrames);
  frameCounter = 1;
  FreezeFlag = true;
  Pausable = false;
  state = ResultsLifeBonus;
  EnterDrawList();
}

void KorbStatusDispTask::FrozenUpdate() {
  if (dead) return;
  if (state == ResultsNone || Paused) {
    Update();
  } else if (state == ResultsGameOver) {
    frameCounter += 1;
    EnterDrawList();
  } else {
    StepResults();
  }
}

void KorbStatusDispTask::Draw() {
  if (overlayAlpha > 0) {
    SetBlend(BlendAlpha, overlayAlpha);
    DrawRectangle(0, 0, kLogicalWidth, kLogicalHeight, MakeColour(0, 0, 0), true);
    SetBlend(BlendNone, 0);
  }
  if (state < ResultsLeaving) {
    SetBlend(BlendAlpha, hudAlpha);
    hud::DrawAt(208, 280, hud::kTimeLabel);
    const bool outOfTime = TimeLeft <= 0;
    if (outOfTime) SetColourMultiply(255, 90, 0);
    DrawBitmapTextWide(timeText, kTimeX, kTimeY, Font16, -2);
    DrawBitmapTextWide(tenthsText, kTenthsX, kTenthsY, Font8, -3);
    if (outOfTime) SetColourMultiply(255, 255, 255);
    if (frameCounter % 4 < 2 && timeBanner >= 0 && timeBanner <= 2)
      DrawBitmapTextWide(kBannerTexts[timeBanner], kBannerX, kBannerY, Font16, 0);

    hud::DrawAt(stageX, stageY + 8, hud::kStageLabel);
    DrawSmallNumber(Stage, stageX + 24, stageY);

    if (state >= ResultsNone) {
      hud::DrawAt(scoreX - 22, scoreY + 8, hud::kScoreLabel);
      if (RandomMode == 1) hud::DrawAt(scoreX - 50, scoreY, hud::kRandomLabel);
      if (state < ResultsFinal) {
        DrawScoreDigits(Score, scoreX, scoreY);
        DrawRecordLabel(scoreX, scoreY);
      }
    }

    hud::DrawAt(livesX, livesY, hud::kLifeIcon);
    if (Lives < 0) SetColourMultiply(255, 90, 0);
    DrawSmallNumber(std::max(Lives, 0), livesX + 16, livesY);
    SetColourMultiply(255, 255, 255);
    SetBlend(BlendNone, 0);
  }
  if (state >= ResultsFinal) DrawFinalScore();
  if (state < ResultsLeaving && ghostCountAlpha > 0) {
    SetBlend(BlendAlpha, ghostCountAlpha * hudAlpha / 255);
    hud::DrawAt(kGhostIconX, kGhostY, PowerMode ? hud::kFrightenedGhostIcon : hud::kGhostIcon);
    DrawSmallNumber(ChaserCount, kGhostCountX, kGhostY);
    SetBlend(BlendNone, 0);
  }
  if (state < ResultsLeaving && bonusRowAlpha > 0) DrawBonusRow();
  SetBlend(BlendNone, 0);
}
