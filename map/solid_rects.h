// Moving solids that are not part of any layer: the flying ghosts' platforms.
#pragma once

#include <cstdint>

struct SolidRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;   // first column outside
  int32_t bottom = 0;  // first row outside
  double vx = 0;       // movement of this frame
  double vy = 0;
  int32_t state = -1;  // 16 in use, 0 freed, -1 never used
};

constexpr int kSolidRects = 80;
extern SolidRect SolidRects[kSolidRects + 1];  // entry 0 is never handed out
extern int SolidRectCount;

// 1..80, or -1 when all are in use.
int AddSolidRect(int left, int top, int right, int bottom);
// The highest-numbered active entry containing the map point, or -1.
int FindSolidRect(double x, double y);
// Every entry back to its program-start value (tests).
void ResetSolidRects();
