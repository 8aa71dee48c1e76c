#include "screens/title.h"

#include <algorithm>

#include "platform/platform.h"
#include "screens/options.h"
#include "shell/input.h"
#include "shell/save.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/text.h"

namespace {

constexpr int32_t kTitleLayer = 17;
constexpr int32_t kFullAlpha = 255;
constexpr int32_t kMenuFadeInStep = 8;   // 32 updates from 0 to full
constexpr int32_t kLeaveFadeStep = 4;    // 64 updates from full to below 0
constexpr int32_t kCrossFadeStep = 15;   // 17 updates between menu and records page
constexpr int32_t kInputAlpha = 200;     // the menu takes input while the cursor is above this
constexpr int32_t kStartMinFrames = 20;  // START GAME never leaves sooner than this
constexpr int kQuitMusicFadeFrames = 60;
constexpr int32_t kEraseHoldFrames = 240;  // Delete held this long erases the hi-score
constexpr int kItemCount = 4;
constexpr int kCursorFrames = 7;  // of 4 updates each
constexpr int kBlinkPeriod = 16;  // the "new" labels show for the first half

constexpr const char* kItemTexts[kItemCount] = {"START GAME", "RECORDS", "OPTIONS", "EXIT GAME"};
constexpr char kCreditText[] = "2024 QUENDA TEAM";
constexpr char kEraseHint[] = "HOLD DELETE KEY TO RESET HI-SCORE";

// Source rectangles in the title sheet.
constexpr int kCellSize = 16;  // cursor frames at (16 k, 64)
constexpr int kCursorSrcY = 64;
constexpr int kNewLabelSrcX = 72, kNewLabelSrcY = 80, kNewLabelW = 24, kNewLabelH = 8;
constexpr int kVersionLabelSrcX = 16, kVersionLabelSrcY = 80, kVersionLabelW = 48;
constexpr int kVersionLabelH = 8;
constexpr int kMedalSrcY = 96, kMedalSize = 48;
constexpr int kLockedMedalSrcX = 0, kEarnedMedalSrcX = 48, kSixthMedalSrcX = 96;
constexpr int kCaptionSrcX = 192, kCaptionSrcY = 64, kCaptionW = 64, kCaptionH = 32;

bool AnyNewAchievement() {
  return std::any_of(std::begin(Achievements), std::end(Achievements),
                     [](int32_t a) { return a == AchievementNew; });
}

// Both alphas 0..255 (or below while leaving) combined as the screen uses them.
int32_t Combine(int32_t a, int32_t b) { return a * b / 255; }

void DrawSheetPart(int32_t sheet, int x, int y, int sx, int sy, int w, int h) {
  DrawPart(x, y, sx, sy, w, h, sheet, true, false, false);
}

}  // namespace

VexoTitleScreenTask::VexoTitleScreenTask() : Character(-1, 0, 0) {
  graph = TitleSheet;
  width = kLogicalWidth;
  height = kLogicalHeight;
  achievementsShown = Achievements[5] != AchievementLocked ? 6 : 5;
  lineColour = MakeColour(255, 255, 0);
  drawLayer = kTitleLayer;
  CharRegist(GroupGeneral);
  // A key still held from the scene before (Escape that confirmed the
  // results, say) is not taken for EXIT GAME here.
  BeginScreenInput();
}

void VexoTitleScreenTask::Update() {
  const int32_t n = frameCounter;
  switch (state) {
    case TitlePhaseMenu:
      UpdateMenu();
      break;
    case TitlePhaseStarting:
    case TitlePhaseQuitting:
      UpdateLeaving(n);
      break;
    case TitlePhaseOptions:
      UpdateOptions();
      break;
    case TitlePhaseRecords:
      UpdateRecords();
      break;
    case TitlePhaseBack:
      UpdateBack();
      break;
    default:
      break;
  }
  cursorFrameX = (n / 4) % kCursorFrames * kCellSize;
  ++frameCounter;
  EnterDrawList();
}

void VexoTitleScreenTask::UpdateMenu() {
  menuAlpha += kMenuFadeInStep;
  if (menuAlpha > kFullAlpha) {
    menuAlpha = kFullAlpha;
    cursorAlpha = kFullAlpha;
  }
  if (cursorAlpha <= kInputAlpha) return;

  const bool escape = ScreenKeyHeld(kScanEscape);
  if (!escape && !ButtonPressed(ConfirmButtonMask) && !ButtonPressed(StartButtonMask)) {
    if (ButtonPressed(ButtonUp)) {
      cursor += kItemCount - 1;
      PlaySe(SeDots);
    } else if (ButtonPressed(ButtonDown)) {
      cursor += 1;
      PlaySe(SeDots);
    }
    cursor %= kItemCount;
    return;
  }

  const int32_t item = escape ? TitleExit : cursor;
  if (item == TitleOptions) {
    // The option menu sets optionsDone to 1 when it has closed.
    cursorAlpha = 0;
    frameCounter = 0;
    new OptionSettingTask(&optionsDone);
    PlaySe(SeFruits);
    state = TitlePhaseOptions;
    return;
  }
  cursor = item;
  cursorAlpha = 0;
  frameCounter = 0;
  switch (item) {
    case TitleStart:
      StopBgm();
      PlayBgm(BgmStart);
      state = TitlePhaseStarting;
      break;
    case TitleRecords:
      PlaySe(SeFruits);
      state = TitlePhaseRecords;
      BeginScreenInput();  // Delete held while choosing does not erase
      break;
    default:  // TitleExit
      PlaySe(SeFruits);
      state = TitlePhaseQuitting;
      break;
  }
}

void VexoTitleScreenTask::UpdateLeaving(int32_t n) {
  if (n == 1 && state == TitlePhaseQuitting) StartBgmFade(kQuitMusicFadeFrames);
  menuAlpha -= kLeaveFadeStep;
  if (menuAlpha > 0) return;
  if (state == TitlePhaseStarting) {
    if (n > kStartMinFrames) RequestedScene = SceneNewGame;
  } else {
    RequestedScene = SceneQuit;
  }
}

void VexoTitleScreenTask::UpdateOptions() {
  if (optionsDone == 1) {
    optionsDone = 0;
    cursorAlpha = kFullAlpha;
    frameCounter = 0;
    state = TitlePhaseMenu;
    // The Escape that closed the option menu may still be held: it is not
    // taken for EXIT GAME.
    BeginScreenInput();
  }
  // The option menu may have reloaded the sheets after a screen-mode change.
  graph = TitleSheet;
}

void VexoTitleScreenTask::UpdateRecords() {
  if (menuAlpha > 0) menuAlpha = std::max(menuAlpha - kCrossFadeStep, 0);
  recordsAlpha = std::min(recordsAlpha + kCrossFadeStep, kFullAlpha);
  if (recordsAlpha < kFullAlpha || menuAlpha > 0) return;

  // The erase works on the record of the mode now selected. A release before
  // the end starts the count again but leaves the hint up while the score
  // stands.
  HiScoreRecord& record = HiScores[RandomMode];
  if (record.score > 0 && ScreenKeyHeld(kScanDelete)) {
    deleting = true;
    if (++deleteHoldFrames == kEraseHoldFrames) {
      record.score = 0;
      PlaySe(SeMiss3);
    }
  } else {
    deleteHoldFrames = 0;
    if (record.score <= 0) deleting = false;
  }

  if (!ButtonPressed(ConfirmButtonMask) && !ButtonPressed(StartButtonMask)) return;
  // The page has shown every new achievement: they become seen, and only
  // that is worth a save.
  for (int32_t& achievement : Achievements) {
    if (achievement == AchievementNew) {
      achievement = AchievementSeen;
      SaveRequest = true;
    }
  }
  PlaySe(SeFruits);
  deleteHoldFrames = 0;
  deleting = false;
  state = TitlePhaseBack;
  frameCounter = 0;
}

void VexoTitleScreenTask::UpdateBack() {
  if (menuAlpha < kFullAlpha) menuAlpha = std::min(menuAlpha + kCrossFadeStep, kFullAlpha);
  if (recordsAlpha > 0) recordsAlpha = std::max(recordsAlpha - kCrossFadeStep, 0);
  if (menuAlpha == kFullAlpha && recordsAlpha == 0) {
    state = TitlePhaseMenu;
    frameCounter = 0;
    // Escape is also the start button that leaves the records page.
    BeginScreenInput();
  }
}

void VexoTitleScreenTask::Draw() {
  DrawMenu();
  if (recordsAlpha >= 1) DrawRecords();
  SetBlend(BlendNone, 0);
}

void VexoTitleScreenTask::DrawMenu() const {
  // menuAlpha falls below 0 on the last update of a fade-out; the platform
  // takes a negative blend parameter as 0, so that frame shows nothing.
  SetBlend(BlendAlpha, Combine(logoAlpha, menuAlpha));
  DrawSheetPart(graph, 136, 64, 0, 0, 240, 64);

  SetBlend(BlendAlpha, Combine(itemsAlpha, menuAlpha));
  for (int i = 0; i < kItemCount; ++i) DrawBitmapText(kItemTexts[i], 216, 176 + 16 * i, Font8, 0);
  if (frameCounter % kBlinkPeriod < kBlinkPeriod / 2 && AnyNewAchievement())
    DrawSheetPart(graph, 272, 192, kNewLabelSrcX, kNewLabelSrcY, kNewLabelW, kNewLabelH);
  DrawSheetPart(graph, 8, 268, kVersionLabelSrcX, kVersionLabelSrcY, kVersionLabelW,
                kVersionLabelH);
  DrawBitmapText(kVersionText, 8, 276, Font8, 0);
  DrawBitmapText(kCreditText, 384, 276, Font8, 0);

  SetBlend(BlendAlpha, Combine(cursorAlpha, menuAlpha));
  DrawSheetPart(graph, 196, 170 + 16 * cursor, cursorFrameX, kCursorSrcY, kCellSize, kCellSize);
}

void VexoTitleScreenTask::DrawRecords() const {
  SetBlend(BlendAlpha, recordsAlpha);
  SetColourMultiply(255, 255, 0);
  if (RandomMode == 1) DrawBitmapText("RANDOM MODE", 256 - 4 * 11, 19, Font8, 0);
  DrawBitmapText("HI-SCORE", 255 - 7 * 8, 28, Font16, -2);
  DrawBitmapText("ACHIEVEMENTS", 255 - 7 * 12, 116, Font16, -2);
  DrawSheetPart(graph, 392, 60, kVersionLabelSrcX, kVersionLabelSrcY, kVersionLabelW,
                kVersionLabelH);
  DrawSegment(64, 82, 448, 82, lineColour, 1);

  // Grey leading zeros under white significant digits.
  const HiScoreRecord& record = HiScores[RandomMode];
  SetColourMultiply(120, 120, 120);
  DrawPaddedNumber(record.score, 8, 167, 52, '0', Font24, -2);
  SetColourMultiply(255, 255, 255);
  DrawPaddedNumber(record.score, 8, 167, 52, ' ', Font24, -2);

  if (deleting) {
    // The hint turns orange from the left, one pixel per frame held.
    DrawBitmapText(kEraseHint, 140, 90, Font8, -1);
    SetColourMultiply(255, 90, 0);
    SetClipRect(140, 88, 140 + deleteHoldFrames, 100);
    DrawBitmapText(kEraseHint, 140, 90, Font8, -1);
    SetColourMultiply(255, 255, 255);
    ResetClipRect();
  }

  DrawBitmapText(VersionTextOf(record).c_str(), 392, 68, Font8, 0);

  const bool blinkOn = frameCounter % kBlinkPeriod < kBlinkPeriod / 2;
  const int x0 = (528 - 64 * achievementsShown) / 2;
  for (int i = 0; i < achievementsShown; ++i) {
    const int x = x0 + 64 * i;
    const int32_t achievement = Achievements[i];
    const int medalX = achievement == AchievementLocked ? kLockedMedalSrcX
                       : i == 5                         ? kSixthMedalSrcX
                                                        : kEarnedMedalSrcX;
    DrawSheetPart(graph, x, 144, medalX, kMedalSrcY, kMedalSize, kMedalSize);
    if (achievement == AchievementNew && blinkOn)
      DrawSheetPart(graph, x + 24, 136, kNewLabelSrcX, kNewLabelSrcY, kNewLabelW, kNewLabelH);
    DrawSheetPart(graph, x - 8, 199, kCaptionSrcX, kCaptionSrcY + kCaptionH * i, kCaptionW,
                  kCaptionH);
  }

  DrawBitmapText("PRESS", 144, 272, Font8, 0);
  DrawBitmapText("Z", 192, 264, Font16, 0);
  DrawBitmapText("KEY TO RETURN TITLE", 216, 272, Font8, 0);
}

void CreateTitleScreenTask() { new VexoTitleScreenTask(); }
