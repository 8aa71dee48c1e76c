#include "screens/speedometer.h"

#include <cmath>
#include <cstdlib>

#include "actors/actor_state.h"
#include "actors/player.h"
#include "platform/platform.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"

bool SpeedometerAlive = false;

namespace {

static_assert(KorbSpeedometerTask::kGears == kGearCount, "the gauge has a bar for every gear");

constexpr int32_t kBehindActorsLayer = 18;
constexpr int32_t kFrontLayer = 4;      // its first updates: in front of the stage's actors
constexpr int32_t kAboveFadeLayer = 3;  // above the status display's fade to black
constexpr int32_t kHiddenLayer = 0;     // never drawn
constexpr int32_t kFrontUpdates = 40;
constexpr int32_t kGlideUpdates = 20;
constexpr int kBlinkPeriod = 4;  // the top-gear sprite: two frames on, two off

constexpr double kPixelsPerSpeed = 20.0;  // bar pixels per pixel-per-frame of speed
constexpr int kCentreLeft = 254;          // the fill grows outwards from the gap 254 .. 258
constexpr int kCentreRight = 258;

// Source rectangles in the common sheet; the frame pieces are offset by srcX
// (0 in play, 176 after the time-out).
constexpr int kPieceH = 16;
constexpr int kFrameSrcY = 480;
constexpr int kFrameW = 16;   // (s, 480): first piece; (s + 16, 480): the repeated one
constexpr int kEndSrcX = 32;  // (s + 32, 480) 20 x 16: the ends
constexpr int kEndW = 20;
constexpr int kTickSrcX = 56;  // (s + 56, 480) 4 x 16: a gear's tick
constexpr int kTickW = 4;
constexpr int kCentreSrcY = 464;  // (s, 464) 32 x 16: the centre piece
constexpr int kCentreW = 32;
constexpr int kTopGearSrcY = 496;  // (0, 496) 48 x 16: the top-gear sprite
constexpr int kTopGearW = 48;

void Piece(int x, int y, int sx, int sy, int w, int32_t sheet, bool mirror) {
  DrawPart(x, y, sx, sy, w, kPieceH, sheet, true, mirror, false);
}

}  // namespace

KorbSpeedometerTask::KorbSpeedometerTask() : Character(-1, 0, kStartY) {
  SpeedometerAlive = true;
  graph = CommonSheet;
  // The player's own table, so that the bar and the player's gears agree.
  BuildSpeedTable(speedTable);
  for (int i = 0; i < kGears; ++i)
    halfWidths[i] = static_cast<int32_t>(speedTable[i] * kPixelsPerSpeed);
  startY = kStartY;
  srcX = 0;
  fillColour = MakeColour(255, 255, 0);
  rangeColour = MakeColour(66, 0, 189);
  drawLayer = kBehindActorsLayer;
  CharRegist(GroupGeneral);
}

KorbSpeedometerTask::~KorbSpeedometerTask() { SpeedometerAlive = false; }

void KorbSpeedometerTask::Update() {
  if (dead) return;
  if (GoalProgress >= GoalClosed) {
    drawLayer = kAboveFadeLayer;
  } else {
    drawLayer = frameCounter < kFrontUpdates ? kFrontLayer : kBehindActorsLayer;
  }
  ++frameCounter;
  EnterDrawList();
}

void KorbSpeedometerTask::FrozenUpdate() {
  if (dead) return;
  // The results run once the time is up; a pause then holds the gauge still.
  if (TimeLeft <= 0 && !Paused) {
    if (state == SpeedometerInPlay) {
      drawLayer = kAboveFadeLayer;
      srcX = kTimeUpSrcX;
      frameCounter = 0;
      state = SpeedometerTimeUp;
    }
    const int32_t n = frameCounter;
    y = n < kGlideUpdates ? startY + (kResultsY - startY) * n / kGlideUpdates : kResultsY;
    if (SpeedLevel <= 0) drawLayer = kHiddenLayer;
    ++frameCounter;
  }
  EnterDrawList();
}

void KorbSpeedometerTask::Draw() {
  const int level = std::abs(SpeedLevel);
  const int w = halfWidths[level];
  // A screen picture, yet the camera's y is taken off like an actor's: that
  // is right only because the view never scrolls vertically. Every stage map
  // is 18 rows (288 pixels, the screen's height), so CameraY stays 0; the
  // stage maps must keep that height.
  const int top = static_cast<int>(std::trunc(y)) - CameraY;
  const int s = srcX;

  if (state == SpeedometerInPlay) {
    DrawRectangle(kCentreLeft - w, top + 1, kCentreRight + w, top + 15, rangeColour, true);
    const double v = PlayerSpeed;
    if (v > 0) {
      DrawRectangle(kCentreRight, top + 1, kCentreRight + static_cast<int>(kPixelsPerSpeed * v),
                    top + 15, fillColour, true);
    } else if (v < 0) {
      DrawRectangle(kCentreLeft - static_cast<int>(kPixelsPerSpeed * -v), top + 1, kCentreLeft,
                    top + 15, fillColour, true);
    }
  }

  Piece(258, top, s, kFrameSrcY, kFrameW, graph, false);
  Piece(238, top, s, kFrameSrcY, kFrameW, graph, true);
  for (int o = kFrameW; o < w - kFrameW; o += kFrameW) {
    Piece(258 + o, top, s + kFrameW, kFrameSrcY, kFrameW, graph, false);
    Piece(238 - o, top, s + kFrameW, kFrameSrcY, kFrameW, graph, false);
  }

  Piece(w + 242, top, s + kEndSrcX, kFrameSrcY, kEndW, graph, false);
  Piece(250 - w, top, s + kEndSrcX, kFrameSrcY, kEndW, graph, true);

  Piece(240, top, s, kCentreSrcY, kCentreW, graph, false);

  for (int i = 1; i < level; ++i) {
    Piece(256 + halfWidths[i], top, s + kTickSrcX, kFrameSrcY, kTickW, graph, false);
    Piece(252 - halfWidths[i], top, s + kTickSrcX, kFrameSrcY, kTickW, graph, false);
  }

  if (state == SpeedometerInPlay && frameCounter % kBlinkPeriod < kBlinkPeriod / 2 &&
      std::abs(PlayerGear) >= level) {
    Piece(PlayerGear > 0 ? w + 259 : 205 - w, top, 0, kTopGearSrcY, kTopGearW, graph, false);
  }
}

void EnsureSpeedometer() {
  if (!SpeedometerAlive) new KorbSpeedometerTask();
}

void ResetSpeedometerState() { SpeedometerAlive = false; }
