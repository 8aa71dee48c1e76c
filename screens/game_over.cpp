/*
 * Shows the game-over screen as a task: CreateGameOverScreen stops the timer and makes the task.
 * Its Update steps through fading in, waiting for the confirm button and leaving. On its first
 * frame it freezes play, ends any open pause and fades the music. The score panel glides from the
 * status display's spot to the centre. When leaving, it fades the text and panel out, blacks out
 * the screen and asks for the title scene; the destructor undoes the freeze and pause flags.
 */
#include "screens/game_over.h"

#include <algorithm>

#include "platform/platform.h"
#include "screens/hud_art.h"
#include "screens/pause_menu.h"
#include "screens/status_display.h"
#include "shell/input.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/text.h"

// True from the first fading-in frame until the task is destroyed.
bool GameOverShown = false;

namespace {

constexpr int32_t kGameOverLayer = 7;
constexpr int32_t kGlideFrames = 20;
constexpr int32_t kStartX = 396, kStartY = 272;  // where the status display draws the score
constexpr int32_t kEndX = 200, kEndY = 144;
constexpr int32_t kFadeStep = 8;
constexpr int32_t kDimmedOverlay = 160;
constexpr int kMusicFadeFrames = 180;
constexpr int kLeaveMusicFadeFrames = 500;

}  // namespace

VexoGameOverScreenTask::VexoGameOverScreenTask() : Character(-1, 0, 0) {
  graph = CommonSheet;
  panelX = kStartX;
  panelY = kStartY;
  drawLayer = kGameOverLayer;
  CharRegist(GroupGeneral);
}

VexoGameOverScreenTask::~VexoGameOverScreenTask() {
  FreezeFlag = false;
  PauseResumeRequest = false;
  StopBgm();
  GameOverShown = false;
}

void CreateGameOverScreen() {
  TimerRunning = false;
  new VexoGameOverScreenTask();
}

void VexoGameOverScreenTask::Update() {
  const int32_t n = frameCounter;
  switch (state) {
    case GameOverFadingIn:
      if (n == 1) {
        FreezeFlag = true;
        // A pause that opened at the start of this frame is ended by the frame
        // loop in the next one.
        PauseResumeRequest = true;
        Pausable = false;
        GameOverShown = true;
        StartBgmFade(kMusicFadeFrames);
        // That pause's menu would otherwise stay on top of this screen,
        // without input, until the scene ends: it goes now, and the screen
        // is ours.
        EndPauseMenu();
      }
      if (n < kGlideFrames) {
        // At n = 10, panelX = 396 - 196 * 10 / 20 = 298 and panelY = 272 - 128 * 10 / 20 = 208.
        panelX = kStartX - (kStartX - kEndX) * n / kGlideFrames;
        panelY = kStartY - (kStartY - kEndY) * n / kGlideFrames;
      } else if (n == kGlideFrames) {
        panelX = kEndX;
        panelY = kEndY;
      }
      overlayAlpha = std::min(overlayAlpha + kFadeStep, kDimmedOverlay);
      // The overlay reaches 160 in 20 steps, but the text needs 32 steps of 8 to reach 255, so the
      // text decides when waiting begins.
      textAlpha = std::min(textAlpha + kFadeStep, 255);
      if (n > kGlideFrames && textAlpha >= 255 && overlayAlpha >= kDimmedOverlay) {
        showPrompt = true;
        state = GameOverWaiting;
        // The counter is set to 0 here and then incremented below, so the next state first sees n
        // == 1, which its own first-frame checks rely on.
        frameCounter = 0;
      }
      break;
    case GameOverWaiting:
      if (ButtonPressed(ConfirmButtonMask)) {
        showPrompt = false;
        state = GameOverLeaving;
        frameCounter = 0;
      }
      break;
    case GameOverLeaving:
      if (n == 1) {
        PlaySe(SeFruits);
        StartBgmFade(kLeaveMusicFadeFrames);
      }
      textAlpha = std::max(textAlpha - kFadeStep, 0);
      // The overlay climbs from 160 to 255 in 12 steps while the text needs 32 to fade, so the
      // scene is requested once the text is gone.
      overlayAlpha = std::min(overlayAlpha + kFadeStep, 255);
      if (textAlpha == 0 && overlayAlpha >= 255) {
        StopBgm();
        RequestedScene = SceneTitle;
      }
      break;
    default:
      break;
  }
  frameCounter += 1;
  EnterDrawList();
}

// The screen sets FreezeFlag itself, so it runs the same step whether or not the game is frozen.
void VexoGameOverScreenTask::FrozenUpdate() { Update(); }

void VexoGameOverScreenTask::Draw() {
  SetBlend(BlendAlpha, overlayAlpha);
  DrawRectangle(0, 0, kLogicalWidth, kLogicalHeight, MakeColour(0, 0, 0), true);
  if (textAlpha >= 1) {
    SetBlend(BlendAlpha, textAlpha);
    DrawBitmapTextWide(u"GAME OVER", 184, 112, Font16, 0);
  }
  SetBlend(BlendNone, 0);
  if (showPrompt) {
    DrawBitmapTextWide(u"PRESS", 144, 240, Font8, 0);
    DrawBitmapTextWide(u"Z", 192, 232, Font16, 0);
    DrawBitmapTextWide(u"KEY TO RETURN TITLE", 216, 240, Font8, 0);
  }
  // The panel fades out with the text when leaving; before that it is opaque.
  if (state == GameOverLeaving) SetBlend(BlendAlpha, textAlpha);
  hud::DrawAt(panelX - 22, panelY + 8, hud::kScoreLabel);
  if (RandomMode == 1) hud::DrawAt(panelX - 50, panelY, hud::kRandomLabel);
  DrawScoreDigits(Score, panelX, panelY);
  // Blinks 8 frames on and 8 frames off.
  if (NewRecordFlag && frameCounter % 16 < 8)
    hud::DrawAt(panelX + 64, panelY + 18, hud::kNewRecordLabel);
  SetBlend(BlendNone, 0);
}
