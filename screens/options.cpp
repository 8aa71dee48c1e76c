#include "screens/options.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "shell/input.h"
#include "shell/screen_override.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/text.h"

namespace {

constexpr int32_t kOptionsLayer = 16;  // in front of the title's 17
constexpr int32_t kFullAlpha = 255;
constexpr int32_t kFadeStep = 15;  // 17 updates either way

constexpr int kRowX = 136;
constexpr int kFirstRowY = 80;
constexpr int kRowStep = 22;
constexpr int kValueCentreX = 328;
constexpr int kOnOffLeft = 228, kOnOffRight = 428;
constexpr int kVolumeStepPercent = 10;
constexpr double kDefaultBgmVolume = 0.8;
constexpr int kFullSeTenths = 10;
constexpr int32_t kEmptyRow = 6;

constexpr const char16_t* kRowLabels[kOptionRows] = {
    u"BGM VOLUME",  u"SE VOLUME",
    u"SCREEN MODE", u"USE UP TO JUMP",
    u"RANDOM MODE", u"RESTORE DEFAULT SETTINGS",
    nullptr,        u"EXIT TO TITLE SCREEN",
};
constexpr const char16_t* kScreenNames[kScreenChoices] = {u"FULL SCREEN", u"1X WINDOWED",
                                                          u"2X WINDOWED", u"3X WINDOWED"};

// Source rectangles in the title sheet.
constexpr int kCursorSrcY = 64, kCursorSize = 16, kCursorFrames = 7;
constexpr int kCursorX = 116, kCursorY = 74;
constexpr int kArrowSrcY = 80, kArrowSize = 8;
constexpr int kLeftArrowSrcX = 0, kRightArrowSrcX = 8;
constexpr int kLeftArrowX = 272, kRightArrowX = 376;
constexpr int kHintSrcX = 0, kHintSrcY = 88, kHintW = 88, kHintH = 8;
constexpr int kHintX = 284, kHintY = 132;

int RowY(int row) { return kFirstRowY + kRowStep * row; }

int DigitCount(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

int TextLength(const char16_t* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

void DrawTitlePart(int x, int y, int sx, int sy, int w, int h) {
  DrawPart(x, y, sx, sy, w, h, TitleSheet, true, false, false);
}

void DrawVolume(int value, int row) {
  const int digits = DigitCount(value);
  DrawPaddedNumber(value, static_cast<uint8_t>(digits), kValueCentreX - 4 * digits, RowY(row), ' ',
                   Font8, 0);
}

void DrawOnOff(bool on, int row) {
  DrawCenteredText(on ? u"ON" : u"OFF", kOnOffLeft, kOnOffRight, RowY(row), Font8, 0);
}

}  // namespace

int BgmVolumePercent() {
  // Rounded like the save file: 0.29 x 100 is 28.999999999999996, which
  // truncated would show 28 and step to 0.18 and 0.38 instead of 0.19 and 0.39.
  return static_cast<int>(std::lround(BgmVolume * 100.0));
}

int32_t ScreenChoiceInForce() {
  if (FullScreen) return ScreenFull;
  // The menu indexes its names by the choice, so only the four modes may come
  // out whatever the scale holds; the save file's reader makes an unknown
  // scale 2 as well. A window made smaller to fit the display counts as the
  // scale asked for.
  const int scale = AskedWindowScale();
  return scale >= ScreenWindowed1 && scale <= ScreenWindowed3 ? scale : ScreenWindowed2;
}

void ApplyScreenChoice(int32_t choice) {
  ForgetScreenModeOverride();  // the player's choice is saved, not the command line's
  FullScreen = choice == ScreenFull;
  WindowScale = FullScreen ? ScreenWindowed2 : choice;
  FitWindowScale();  // a window too big for the display opens smaller
  SetScreenMode(kLogicalWidth * WindowScale, kLogicalHeight * WindowScale, 32, 60);
  SetTransparentColour(0, 255, 0);
  if (FullScreen) {
    SetFullScreenScaling(1, 0);
    WindowScale = ScreenWindowed2;
    ChangeWindowMode(false);
  } else {
    SetFullScreenScaling(0, 0);
    ChangeWindowMode(true);
  }
  // SetScreenMode has discarded every picture: the handles still held in
  // Offscreen and the sheet globals are stale. The stale Offscreen is released
  // here, the stale sheets by ReloadSheets and LoadFontSheets after the new
  // off-screen target exists. That is safe because handles are never reused:
  // a stale handle can never name the new target or a new sheet, and its
  // release simply fails.
  if (Offscreen != 0) ReleaseHandle(Offscreen);
  Offscreen = MakeOffscreen(kLogicalWidth, kLogicalHeight, false);
  SetDrawTarget(Offscreen);
  SetClipRect(0, 0, kLogicalWidth, kLogicalHeight);
  ReloadSheets();
  LoadFontSheets();
}

OptionSettingTask::OptionSettingTask(int32_t* done) : Character(-1, 0, 0) {
  width = kLogicalWidth;
  height = kLogicalHeight;
  doneFlag = done;
  overlayAlpha = textAlpha = 0;
  cursor = OptionBgmVolume;
  cursorFrameX = 0;
  randomChoice = RandomMode == 1;
  screenChoice = ScreenChoiceInForce();
  drawLayer = kOptionsLayer;
  CharRegist(GroupGeneral);
}

void OptionSettingTask::Update() {
  switch (state) {
    case OptionOpening:
      overlayAlpha = std::min(overlayAlpha + kFadeStep, kFullAlpha);
      textAlpha = std::min(textAlpha + kFadeStep, kFullAlpha);
      if (overlayAlpha == kFullAlpha && textAlpha == kFullAlpha) {
        state = OptionActive;
        frameCounter = 0;
      }
      break;
    case OptionActive:
      UpdateActive(frameCounter);
      break;
    case OptionClosing:
      overlayAlpha = std::max(overlayAlpha - kFadeStep, 0);
      textAlpha = std::max(textAlpha - kFadeStep, 0);
      if (overlayAlpha == 0 && textAlpha == 0) {
        if ((randomChoice ? 1 : 0) != RandomMode) {
          RandomMode = randomChoice ? 1 : 0;
          NewRecordFlag = false;
        }
        SaveRequest = true;
        if (doneFlag != nullptr) *doneFlag = 1;
        dead = true;
      }
      break;
    default:
      break;
  }
  ++frameCounter;
  if (!dead) EnterDrawList();
}

void OptionSettingTask::UpdateActive(int32_t n) {
  // The unlock chord UP+DOWN+ACTION on EXIT TO TITLE SCREEN. Up and down
  // pressed together move the cursor up, so the way there is to press both on
  // BGM VOLUME and then the action button.
  if (!RandomModeUnlocked && cursor == OptionExit && ButtonPressed(ButtonAction) &&
      ButtonHeld(ButtonUp) && ButtonHeld(ButtonDown)) {
    RandomModeUnlocked = true;
    PlaySe(SeOneUp);
  }

  const bool changeable = cursor <= OptionRandomMode;
  // Escape as the title left it: the title takes a fresh hold for EXIT GAME,
  // so the menu opens with Escape up or still waiting for its release.
  if (ScreenKeyHeld(kScanEscape)) {
    cursor = OptionExit;
    Confirm();
  } else if (ButtonPressed(ConfirmButtonMask) || ButtonPressed(StartButtonMask)) {
    Confirm();
  } else if (ButtonPressed(ButtonLeft) && changeable) {
    Change(-1);
  } else if (ButtonPressed(ButtonRight) && changeable) {
    Change(+1);
  } else {
    if (ButtonPressed(ButtonUp)) {
      MoveCursor(-1);
    } else if (ButtonPressed(ButtonDown)) {
      MoveCursor(+1);
    }
    cursorFrameX = (n / 4) % kCursorFrames * kCursorSize;
  }
}

void OptionSettingTask::Confirm() {
  switch (cursor) {
    case OptionScreenMode:
      PlaySe(SeFruits);
      ApplyScreenChoice(screenChoice);  // also when it is the mode in force
      break;
    case OptionRestoreDefaults:
      PlaySe(SeFruits);
      BgmVolume = kDefaultBgmVolume;
      SetSeVolume(kFullSeTenths);
      UpJumps = false;
      screenChoice = ScreenWindowed2;  // shown, applied only when confirmed on its row
      randomChoice = false;            // applied when the menu closes
      break;
    case OptionExit:
      PlaySe(SeFruits);
      state = OptionClosing;
      break;
    default:
      break;
  }
}

void OptionSettingTask::Change(int step) {
  PlaySe(SeCursor);
  switch (cursor) {
    case OptionBgmVolume:
      // A real division: the integer one would give 0 for every step.
      BgmVolume = std::clamp((BgmVolumePercent() + step * kVolumeStepPercent) / 100.0, 0.0, 1.0);
      break;
    case OptionSeVolume:
      // The tenths in single precision: in double 0.7f x 10 truncates to 6,
      // and a right press at 7 tenths would stay at 7.
      SetSeVolume(SeVolumeTenths() + step);
      break;
    case OptionScreenMode:
      screenChoice = (screenChoice + step + kScreenChoices) % kScreenChoices;
      break;
    case OptionUpJumps:
      UpJumps = !UpJumps;
      break;
    case OptionRandomMode:
      randomChoice = !randomChoice;
      break;
    default:
      break;
  }
}

void OptionSettingTask::MoveCursor(int step) {
  cursor = (cursor + step + kOptionRows) % kOptionRows;
  PlaySe(SeDots);
  if (!RandomModeUnlocked && cursor == OptionRandomMode) {
    cursor += step;
  } else if (cursor == kEmptyRow) {
    cursor += step;
  }
}

void OptionSettingTask::Draw() {
  if (overlayAlpha >= 1) {
    SetBlend(BlendAlpha, overlayAlpha);
    DrawRectangle(0, 0, kLogicalWidth, kLogicalHeight, MakeColour(0, 0, 0), true);
  }
  if (textAlpha < 1) {
    SetBlend(BlendNone, 0);
    return;
  }
  SetBlend(BlendAlpha, textAlpha);
  DrawBitmapTextWide(u"OPTION SETTINGS", kRowX, 32, Font16, 0);
  for (int row = 0; row < kOptionRows; ++row) {
    if (kRowLabels[row] == nullptr) continue;
    if (row == OptionRandomMode && !RandomModeUnlocked) continue;
    DrawBitmapTextWide(kRowLabels[row], kRowX, RowY(row), Font8, 0);
  }

  DrawVolume(BgmVolumePercent(), OptionBgmVolume);
  DrawVolume(SeVolumeTenths() * 10, OptionSeVolume);

  if (cursor <= OptionRandomMode) {
    const int a = (frameCounter / 4) % 4;
    DrawTitlePart(kLeftArrowX - a, RowY(cursor), kLeftArrowSrcX, kArrowSrcY, kArrowSize,
                  kArrowSize);
    DrawTitlePart(kRightArrowX + a, RowY(cursor), kRightArrowSrcX, kArrowSrcY, kArrowSize,
                  kArrowSize);
  }

  DrawOnOff(UpJumps, OptionUpJumps);
  if (RandomModeUnlocked) DrawOnOff(randomChoice, OptionRandomMode);

  // A choice that differs from the mode in force waits for a confirm: its name
  // is orange, with the hint on the row under the cursor.
  const int32_t inForce = FullScreen ? static_cast<int32_t>(ScreenFull) : AskedWindowScale();
  if (screenChoice != inForce) {
    if (cursor == OptionScreenMode)
      DrawTitlePart(kHintX, kHintY, kHintSrcX, kHintSrcY, kHintW, kHintH);
    SetColourMultiply(255, 90, 0);
  }
  const char16_t* name = kScreenNames[screenChoice];
  DrawBitmapTextWide(name, kValueCentreX - 4 * TextLength(name), RowY(OptionScreenMode), Font8, 0);
  SetColourMultiply(255, 255, 255);

  SetBlend(BlendNone, 0);
  if (state == OptionActive)
    DrawTitlePart(kCursorX, kCursorY + kRowStep * cursor, cursorFrameX, kCursorSrcY, kCursorSize,
                  kCursorSize);
}
