// Two small effect tasks: the floating text that rises from where points were
// earned and fades out, and the black cover that fades away when a stage
// scene starts. Both run the same whether the world is frozen or not.
#pragma once

#include <cstdint>

#include "shell/task.h"

enum PopStrPhase : int32_t {
  PopStrRising = 0,  // moving by vy, slowing down
  PopStrFading = 1,  // standing still, alpha falling
};

// A short text (points, "1UP") centred on x with its top at y, in screen
// pixels. It rises by vy (slowed by 0.925 each frame) until |vy| < 0.2, then
// fades by 8 per frame and ends. Drawn with Font8 in white, then the Font8Edge
// outline in black over it. Registered in GroupGeneral.
class PopStrTask : public Character {
 public:
  static constexpr int kTextCapacity = 32;  // 31 characters and a terminator

  // Texts longer than 31 characters keep their first 31.
  PopStrTask(int32_t x, int32_t y, const char16_t* text, int32_t layer, double speed);
  void Update() override;
  void Draw() override;
  void FrozenUpdate() override;

  char16_t text[kTextCapacity] = {};
  int32_t font;
  int32_t edgeFont;
  int32_t alpha = 255;
  int32_t colour[3] = {255, 255, 255};
  int32_t edgeColour[3] = {0, 0, 0};
};

// The black cover over the whole 512 x 288 screen at the start of a stage
// scene: alpha falls from 255 by 8 per frame (first drawn at 247), and the
// task ends once it reaches 0. Draw layer 5; registered in GroupGeneral.
class BlackOutOffTask : public Character {
 public:
  BlackOutOffTask();
  void Update() override;
  void Draw() override;
  void FrozenUpdate() override;

  int32_t alpha = 255;
  int32_t step = 8;
};
