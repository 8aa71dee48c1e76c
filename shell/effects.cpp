/*
 * Two short-lived GroupGeneral tasks that change alpha on each update and join the draw list only
 * while alive. FrozenUpdate just calls Update, so a frozen world does not hold them.
 */
#include "shell/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/text.h"

namespace {

constexpr double kPopStrSlowdown = 0.925;
constexpr double kPopStrStopSpeed = 0.2;
constexpr int32_t kPopStrFadeStep = 8;
constexpr int kPopStrHalfBand = 128;  // the text is centred in a band 256 px wide
constexpr int32_t kBlackOutLayer = 5;

}  // namespace

PopStrTask::PopStrTask(int32_t x, int32_t y, const char16_t* source, int32_t layer, double speed)
    : Character(-1, x, y), font(Font8), edgeFont(Font8Edge) {
  // Copies at most 31 characters so the zeroed last slot stays the terminator; a null source
  // leaves the text empty.
  for (int i = 0; source != nullptr && i < kTextCapacity - 1 && source[i] != 0; ++i)
    text[i] = source[i];
  vy = speed;
  drawLayer = layer;
  state = PopStrRising;
  CharRegist(GroupGeneral);
}

void PopStrTask::Update() {
  if (state == PopStrRising) {
    vy *= kPopStrSlowdown;
    // Starting from speed -2, vy is -2 * 0.925^n, which gets inside 0.2 after about 30 updates.
    if (vy > -kPopStrStopSpeed && vy < kPopStrStopSpeed) {
      vy = 0;
      state = PopStrFading;
      frameCounter = 0;
    }
  } else if (state == PopStrFading) {
    alpha -= kPopStrFadeStep;
    if (alpha <= 0) {
      alpha = 0;
      dead = true;
    }
  }
  // Moves after the phase step, so the update that stops the text adds no distance.
  y += vy;
  ++frameCounter;
  if (!dead) EnterDrawList();
}

void PopStrTask::Draw() {
  const int px = static_cast<int>(std::trunc(x));
  const int py = static_cast<int>(std::trunc(y));
  SetBlend(BlendAlpha, std::min(alpha, 255));
  SetColourMultiply(colour[0], colour[1], colour[2]);
  // Both passes use the same 256-pixel band, so the outline lines up over the fill.
  DrawCenteredText(text, px - kPopStrHalfBand, px + kPopStrHalfBand, py, font, 0);
  SetColourMultiply(edgeColour[0], edgeColour[1], edgeColour[2]);
  DrawCenteredText(text, px - kPopStrHalfBand, px + kPopStrHalfBand, py, edgeFont, 0);
  SetColourMultiply(255, 255, 255);
  SetBlend(BlendNone, 0);
}

void PopStrTask::FrozenUpdate() { Update(); }

BlackOutOffTask::BlackOutOffTask() : Character(-1, 0, 0) {
  drawLayer = kBlackOutLayer;
  CharRegist(GroupGeneral);
}

void BlackOutOffTask::Update() {
  // With step 8, alpha is 7 after 31 updates; the 32nd update takes it below 0, clamps it and ends
  // the task.
  alpha -= step;
  if (alpha <= 0) {
    alpha = 0;
    dead = true;
  }
  ++frameCounter;
  if (!dead) EnterDrawList();
}

void BlackOutOffTask::Draw() {
  if (alpha <= 0) return;
  SetBlend(BlendAlpha, alpha);
  DrawRectangle(0, 0, kLogicalWidth, kLogicalHeight, MakeColour(0, 0, 0), true);
  SetBlend(BlendNone, 0);
}

void BlackOutOffTask::FrozenUpdate() { Update(); }
