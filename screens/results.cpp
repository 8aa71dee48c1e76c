// The results sequence of the status display, from the time-out to the title:
// the panels slide to the middle, the life bonus (lives x stage x 10000) is
// counted into the score in steps of 10000, then the speed bonus (10000,
// 20000, ... one step per speed level), then the final score waits for the
// confirm button and everything fades out.
#include <algorithm>

#include "platform/platform.h"
#include "screens/hud_art.h"
#include "screens/status_display.h"
#include "shell/effects.h"
#include "shell/input.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/text.h"

namespace {

constexpr int32_t kResultsLayer = 4;
constexpr int32_t kPopLayer = 3;  // the floating amounts, in front of the panels
constexpr double kPopSpeed = -2.0;

constexpr int32_t kSlideFrames = 20;
constexpr int32_t kDimmedOverlay = 160;
constexpr int32_t kOverlayStep = 8;
constexpr int32_t kGhostCountStep = 5;

constexpr int32_t kBonusUnit = 10000;
constexpr int32_t kSpeedBonusInterval = 20;

constexpr int32_t kFinalStartY = 64;
constexpr int32_t kFinalEndY = 128;
constexpr int32_t kFinalGlideFrames = 150;
constexpr int32_t kPromptAfter = 90;
constexpr int32_t kFinalFadeStep = 3;
constexpr int32_t kLeaveFadeStep = 8;
constexpr int kLeaveMusicFadeFrames = 500;

// Frames from one life-bonus step to the next, by the bonus still to be paid:
// the larger it is, the faster it is counted.
int32_t LifeBonusInterval(int32_t left) {
  // Called with the amount left after the step just paid. With Lives 3 and Stage 5 the total is
  // 150000; the first step leaves 140000 and waits 12 frames, and the last steps wait 20.
  if (left > 200000) return 4;
  if (left > 150000) return 8;
  if (left > 100000) return 12;
  if (left > 50000) return 16;
  return 20;
}

void PopAmount(int32_t x, int32_t y, int32_t amount) {
  char16_t text[16];
  FormatWide(text, u"%d", amount);
  new PopStrTask(x, y, text, kPopLayer, kPopSpeed);
}

}  // namespace

void KorbStatusDispTask::StepResults() {
  const int32_t n = frameCounter;
  switch (state) {
    case ResultsLifeBonus:
      StepLifeBonus(n);
      break;
    case ResultsSpeedBonus:
      StepSpeedBonus(n);
      break;
    case ResultsFinal:
      StepFinal(n);
      break;
    case ResultsLeaving:
      StepLeaving(n);
      break;
    default:
      // Phases outside the results only keep the display on screen.
      EnterDrawList();
      break;
  }
}

void KorbStatusDispTask::StepLifeBonus(int32_t n) {
  drawLayer = kResultsLayer;
  if (n < kSlideFrames) {
    // A straight glide over 20 updates, using integer division of the product: at n = 10 the score
    // sits at (298, 168).
    scoreX = 396 - 196 * n / kSlideFrames;
    scoreY = 272 - 208 * n / kSlideFrames;
    stageX = 96 * n / kSlideFrames;
    stageY = 272 - 144 * n / kSlideFrames;
    livesX = 64 + 112 * n / kSlideFrames;
    livesY = stageY;
    if (overlayAlpha < kDimmedOverlay)
      overlayAlpha = std::min(overlayAlpha + kOverlayStep, kDimmedOverlay);
    if (ghostCountAlpha > 0) ghostCountAlpha = std::max(ghostCountAlpha - kGhostCountStep, 0);
  }
  // The glide stops at n = 19, so the end positions are set exactly here, together with the bonus
  // total.
  if (n == kSlideFrames) {
    scoreX = 200;
    scoreY = 64;
    stageX = 96;
    stageY = 128;
    livesX = 176;
    livesY = 128;
    lifeBonusTotal = lifeBonusLeft = Lives * Stage * kBonusUnit;
    bonusRowAlpha = 255;
    recordShown = 255;
  }
  // Payment happens only on the frame held in nextBonusFrame. If nothing is left on that frame, as
  // on the first one when there are zero lives, the speed bonus starts with frameCounter 1.
  if (n == nextBonusFrame) {
    if (lifeBonusLeft <= 0) {
      state = ResultsSpeedBonus;
      frameCounter = 1;
      EnterDrawList();
      return;
    }
    lifeBonusLeft -= kBonusUnit;
    Score += kBonusUnit;
    PlaySe(SeScore);
    nextBonusFrame = n + LifeBonusInterval(lifeBonusLeft);
    PopAmount(livesX + 216, 120, kBonusUnit);
  }
  frameCounter += 1;
  EnterDrawList();
}

void KorbStatusDispTask::StepSpeedBonus(int32_t n) {
  // Steps fall on n = 20, 40, 60 and so on, each paying 10000 more than the one before. With speed
  // level 3, three steps pay, and at n = 80 the level is 0, so the final phase starts.
  if (n >= kSpeedBonusInterval && (n - kSpeedBonusInterval) % kSpeedBonusInterval == 0) {
    if (SpeedLevel <= 0) {
      // The final glide starts from the score panel's place; after this only y moves.
      x = scoreX;
      y = scoreY;
      state = ResultsFinal;
      frameCounter = 1;
      EnterDrawList();
      return;
    }
    SpeedLevel -= 1;
    speedBonusStep += kBonusUnit;
    Score += speedBonusStep;
    PlaySe(SeScore);
    PopAmount(256, 184, speedBonusStep);
  }
  frameCounter += 1;
  EnterDrawList();
}

void KorbStatusDispTask::StepFinal(int32_t n) {
  // y goes from 64 to 128 over 150 updates: n = 75 gives 96.
  y = n < kFinalGlideFrames ? kFinalStartY + (kFinalEndY - kFinalStartY) * n / kFinalGlideFrames
                            : kFinalEndY;
  // At 3 per update, the bar takes 85 updates to vanish from 255, and the overlay takes 32 to go
  // from 160 to black.
  hudAlpha = std::max(hudAlpha - kFinalFadeStep, 0);
  if (overlayAlpha < 255) overlayAlpha = std::min(overlayAlpha + kFinalFadeStep, 255);
  if (n > kPromptAfter) {
    showPrompt = true;
    if (ButtonPressed(ConfirmButtonMask)) {
      // Full again, so the leaving fade starts from opaque.
      hudAlpha = 255;
      showPrompt = false;
      state = ResultsLeaving;
      frameCounter = 1;
      EnterDrawList();
      return;
    }
  }
  frameCounter += 1;
  EnterDrawList();
}

void KorbStatusDispTask::StepLeaving(int32_t n) {
  if (n == 1) {
    PlaySe(SeFruits);
    StartBgmFade(kLeaveMusicFadeFrames);
  }
  // From 255 in steps of 8, the fade ends on the 32nd update and is clamped. The task stays alive,
  // so every later update repeats the stop and the request.
  hudAlpha -= kLeaveFadeStep;
  if (hudAlpha <= 0) {
    hudAlpha = 0;
    StopBgm();
    RequestedScene = SceneTitle;
  }
  frameCounter += 1;
  EnterDrawList();
}

void KorbStatusDispTask::DrawRecordLabel(int px, int py) const {
  // While the row is shown, the label blinks eight frames on and eight frames off.
  if (recordShown > 0 && NewRecordFlag && frameCounter % 16 < 8)
    hud::DrawAt(px + 64, py + 18, hud::kNewRecordLabel);
}

void KorbStatusDispTask::DrawFinalScore() const {
  const int px = static_cast<int>(x);
  const int py = static_cast<int>(y);
  // It fades in while the bar fades out, and out with everything when leaving.
  SetBlend(BlendAlpha, state == ResultsFinal ? 255 - hudAlpha : hudAlpha);
  SetColourMultiply(255, 90, 0);
  DrawBitmapTextWide(u"FINAL SCORE", 212, py - 16, Font8, 0);
  SetColourMultiply(255, 255, 255);
  if (RandomMode == 1) hud::DrawAt(212, py - 27, hud::kRandomLabel);
  // In the final phase the digits themselves are drawn opaque; while leaving they keep the fading
  // blend.
  if (state == ResultsFinal) SetBlend(BlendNone, 0);
  DrawScoreDigits(Score, px, py);
  DrawRecordLabel(px, py);
  if (showPrompt) {
    DrawBitmapTextWide(u"PRESS", 144, 272, Font8, 0);
    DrawBitmapTextWide(u"Z", 192, 264, Font16, 0);
    DrawBitmapTextWide(u"KEY TO RETURN TITLE", 216, 272, Font8, 0);
  }
}

void KorbStatusDispTask::DrawBonusRow() const {
  // The row fades with the bar: bonusRowAlpha 255 and hudAlpha 128 give 128.
  SetBlend(BlendAlpha, bonusRowAlpha * hudAlpha / 255);
  DrawBitmapTextWide(u"*", stageX + 56, stageY, Font16, -2);
  DrawBitmapTextWide(u"*", livesX + 48, livesY, Font16, -2);
  DrawPaddedNumber(kBonusUnit, 5, livesX + 72, livesY, '0', Font16, -2);
  DrawBitmapTextWide(u"=", livesX + 152, livesY, Font16, -2);
  // One width for both amounts, taken from the total: 150000 gives 6 digits, 1200000 gives 7.
  const uint8_t w = lifeBonusTotal >= 1000000 ? 7 : (lifeBonusTotal >= 100000 ? 6 : 5);
  SetColourMultiply(120, 120, 120);
  DrawPaddedNumber(lifeBonusTotal, w, livesX + 176, livesY, ' ', Font16, -2);
  SetColourMultiply(255, 255, 255);
  // The amount still to pay is drawn in the same field over the grey total, right-aligned with it.
  DrawPaddedNumber(lifeBonusLeft, w, livesX + 176, livesY, ' ', Font16, -2);
  SetBlend(BlendNone, 0);
}
