/*
 * Runs the pause screen as three phases dispatched from Update. Each phase change sets
 * frameCounter to 0, so after the shared increment the phase's first own update sees n = 1.
 * FrozenUpdate takes input only while Paused is set. The menu ends in one of two ways: it sets
 * PauseResumeRequest and marks itself dead, or it reaches full black and sets RequestedScene
 * without ending itself.
 */
#include "screens/pause_menu.h"

#include "platform/platform.h"
#include "shell/input.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/text.h"

namespace {

constexpr int32_t kPauseLayer = 4;
constexpr int kResumeAlphaStep = 20;
constexpr int kLeaveAlphaStep = 8;
constexpr int kItemCount = 2;
constexpr int kCursorFrames = 7;
constexpr int kCursorFrameUpdates = 4;
constexpr int kCursorSize = 16;
constexpr int kCursorSrcY = 64;
constexpr int kCursorX = 136;
constexpr int kCursorY = 106;
constexpr int kItemStep = 16;

}  // namespace

GrompPauseMenuTask::GrompPauseMenuTask() : Character(-1, 0, 0) {
  graph = TitleSheet;
  drawLayer = kPauseLayer;
  CharRegist(GroupGeneral);
  // Backspace held in play does not hide the menu that opens.
  BeginScreenInput();
}

void GrompPauseMenuTask::UpdateActive(int32_t n) {
  if (n == 0) {
    // The press that opened the pause is not read again here, so it cannot
    // close the menu at once.
    PauseBgm();
    PlaySe(SeFruits);
    return;
  }
  if (ButtonPressed(PauseButtonMask)) {
    state = PauseResuming;
    frameCounter = 0;
  }
  if (ButtonPressed(ConfirmButtonMask)) {
    // Confirm is read after the pause button, so on a frame with both presses the item under the
    // cursor decides the phase.
    state = cursor == PauseReturn ? PauseResuming : PauseLeaving;
    frameCounter = 0;
    return;
  }
  if (ButtonPressed(ButtonUp) || ButtonPressed(ButtonDown)) {
    // With two items, up and down both toggle between 0 and 1.
    cursor = (cursor + 1) % kItemCount;
    PlaySe(SeDots);
  }
  // Seven 16-pixel frames, each held for four updates: n = 13 gives frame 3, source x 48.
  cursorFrameX = ((n / kCursorFrameUpdates) % kCursorFrames) * kCursorSize;
}

void GrompPauseMenuTask::UpdateResuming(int32_t n) {
  if (n == 1) PlaySe(SeFruits);
  // From the opening 160 in steps of 20, the overlay is clear on the eighth update.
  overlayAlpha -= kResumeAlphaStep;
  if (overlayAlpha > 0) return;
  overlayAlpha = 0;
  // The music comes back at the full music volume, whatever fade level it
  // had; the frame loop resumes it where the pause stopped it.
  RestoreBgmLevel();
  PauseResumeRequest = true;
  dead = true;
}

void GrompPauseMenuTask::UpdateLeaving(int32_t n) {
  if (n == 1) {
    StopAllSe();
    PlaySe(SeFruits);
  }
  // From 160 in steps of 8, the overlay reaches 256 on the twelfth update and is clamped to 255.
  // The task stays alive, so every later update stops the music and requests the title again.
  overlayAlpha += kLeaveAlphaStep;
  if (overlayAlpha < 255) return;
  overlayAlpha = 255;
  StopBgm();
  RequestedScene = SceneTitle;
}

void GrompPauseMenuTask::Update() {
  const int32_t n = frameCounter;
  switch (state) {
    case PauseActive:
      UpdateActive(n);
      break;
    case PauseResuming:
      UpdateResuming(n);
      break;
    case PauseLeaving:
      UpdateLeaving(n);
      break;
    default:
      break;
  }
  ++frameCounter;
  // Reset on every update, so that FrozenUpdate repeats the visibility of the last real update.
  enteredDrawLayer = false;
  if (!ScreenKeyHeld(kScanBackspace) && !dead) {
    EnterDrawList();
    enteredDrawLayer = true;
  }
}

void GrompPauseMenuTask::FrozenUpdate() {
  if (Paused) {
    Update();
  } else if (enteredDrawLayer) {
    EnterDrawList();
  }
}

void GrompPauseMenuTask::Draw() {
  SetBlend(BlendAlpha, overlayAlpha);
  DrawRectangle(0, 0, kLogicalWidth, kLogicalHeight, MakeColour(0, 0, 0), true);
  SetBlend(BlendNone, 0);
  if (state == PauseLeaving) return;
  DrawBitmapTextWide(u"PAUSE", 140, 80, Font16, 0);
  DrawBitmapTextWide(u"RETURN TO GAME", 156, 112, Font8, 0);
  DrawBitmapTextWide(u"EXIT TO TITLE", 156, 128, Font8, 0);
  if (state == PauseActive)
    DrawPart(kCursorX, kCursorY + kItemStep * cursor, cursorFrameX, kCursorSrcY, kCursorSize,
             kCursorSize, graph, true, false, false);
}

void OpenPauseMenu() { new GrompPauseMenuTask(); }

void EndPauseMenu() {
  // Only dead is set; deletion is left to the sweep.
  for (int32_t i = 0; i < TaskCount[GroupGeneral]; ++i)
    if (auto* menu = dynamic_cast<GrompPauseMenuTask*>(TaskList[GroupGeneral][i]))
      menu->dead = true;
}
