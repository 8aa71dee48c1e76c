// A row of dots and fruits with a special item at its end: the player eats an
// item by coming within 28 pixels of it. A row starts with a fruit; eating a
// fruit turns the next dot into a fruit, and the chain ends in a speed-up or
// train-slow item in the row's last slot. Every frame the row also offers its
// nearest live item ahead of the player as the pounce's fruit target.
#pragma once

#include <cstdint>

#include "shell/task.h"

enum FruitItem : int32_t {
  FruitItemTaken = 0,
  FruitItemDot = 1,
  FruitItemFruit = 2,
  FruitItemSpeedUp = 3,
  FruitItemTrainSlow = 4,
};

enum RowLayout : int32_t {
  RowLayoutRow = 0,        // (x + 32 i, y)
  RowLayoutDiagonal = 1,   // (x + 32 i, y - 16 i)
  RowLayoutColumn = 2,     // (x, y - 32 i)
  RowLayoutRowThenUp = 3,  // along, then up from index `bend`
  RowLayoutUpThenRow = 4,  // up, then along from index `bend`
};

class VexoFruitsTask : public Character {
 public:
  static constexpr int kSlots = 32;

  // A row from (x, y): fruit picture 1..6 (100 more makes the goal row, whose
  // chain ends in a speed-up item), `count` items placed by `layout`. refill
  // is the refill flag of the spawner that made the row (null for the fixed
  // rows of a chunk). Group 8, draw layer 15.
  VexoFruitsTask(int x, int y, int fruit, int layout, int count, int* refill, int bend);

  void Update() override;
  void Draw() override;

  int32_t fruit = 0;
  int32_t layout = 0;
  int32_t count = 0;
  int32_t itemX[kSlots] = {};
  int32_t itemY[kSlots] = {};
  int32_t items[kSlots] = {};
  int32_t bend = 0;
  int32_t lastItem = -1;  // -1: the last slot takes NextBonusItem
  int* refill = nullptr;
  int32_t dotPoints = 0;
  int32_t fruitPoints = 0;
  int32_t itemPoints = 0;
  int32_t chain = 0;  // fruits and special items eaten from this row

 private:
  void Eat(int i);
  void OfferTarget() const;
};
