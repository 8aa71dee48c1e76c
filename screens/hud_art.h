// Where the pictures of the status display, the results and the game-over
// screen lie in the common sheet.
#pragma once

#include "platform/platform.h"
#include "shell/sheets.h"

namespace hud {

struct SheetRect {
  int x, y, w, h;
};

constexpr SheetRect kTimeLabel = {48, 496, 24, 8};
constexpr SheetRect kStageLabel = {72, 496, 24, 8};
constexpr SheetRect kScoreLabel = {48, 504, 24, 8};
constexpr SheetRect kNewRecordLabel = {64, 488, 48, 8};
constexpr SheetRect kRandomLabel = {112, 488, 48, 8};
constexpr SheetRect kLifeIcon = {32, 464, 16, 16};
constexpr SheetRect kFrightenedGhostIcon = {96, 496, 16, 16};  // while PowerMode is set
constexpr SheetRect kGhostIcon = {112, 496, 16, 16};

// The picture with its top-left at the screen point (x, y), transparent, not
// mirrored.
inline void DrawAt(int x, int y, const SheetRect& r) {
  DrawPart(x, y, r.x, r.y, r.w, r.h, CommonSheet, true, false, false);
}

}  // namespace hud
