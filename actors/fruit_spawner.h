// An invisible trigger that makes a dot and fruit row the first time the
// player touches it, and refills that row at every later touch: at least 121
// updates apart, never while the player rises, never in power mode. Besides
// its own box, certain tiles of map layer 1 under the player count as a touch.
#pragma once

#include "shell/task.h"

class VexoCactusFruitsSetTask : public Character {
 public:
  // A trigger at (x, y) for a row at (rowX, rowY) of `count` items; group 3,
  // draw layer 0.
  VexoCactusFruitsSetTask(int x, int y, int rowX, int rowY, int fruit, int layout, int count,
                          int bend);
  void Update() override;

  int rowX = 0;
  int rowY = 0;
  int rowFruit = 0;
  int rowLayout = 0;
  int rowCount = 0;
  int rowBend = 0;
  int spawned = 0;     // triggers so far; 0 while the row does not exist yet
  int refillFlag = 0;  // set to have the row refill itself; the row clears it

 private:
  bool LayerTouch() const;
};
