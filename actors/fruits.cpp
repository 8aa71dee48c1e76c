#include "actors/fruits.h"

#include <algorithm>
#include <cmath>

#include "actors/actor_state.h"
#include "platform/platform.h"
#include "shell/effects.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"

namespace {

constexpr int kItemSpacing = 32;
constexpr double kEatRadius = 28.0;
constexpr int kDrawLayer = 15;
constexpr int kPointsLayer = 9;
constexpr double kPointsSpeed = -2.0;
constexpr int kSheetRow = 432;        // dots and fruits: 16 x 32 cells
constexpr int kSpecialRow = 464;      // special items: 24 x 24 cells
constexpr int kTrainSlowTimer = 120;  // frames a train-slow item slows the train
constexpr int kTargetAhead = 8;       // an item this far behind the centre still counts as ahead

// The player's centre, the halves rounded towards zero as the player keeps
// its size in whole pixels.
double CentreX() { return PlayerX + PlayerWidth / 2; }
double CentreY() { return PlayerY + PlayerHeight / 2; }

// Distance from the player's centre as the pounce weighs it: a point below
// the centre counts one and a half times as far down.
double TargetDistance(double px, double py) {
  const double cx = CentreX(), cy = CentreY();
  double dy = py - cy;
  if (py > cy) dy *= 1.5;
  return std::sqrt((px - cx) * (px - cx) + dy * dy);
}

// Where item i of a row stands; false for a layout that places nothing.
bool ItemPosition(int layout, int x, int y, int bend, int i, int32_t* ix, int32_t* iy) {
  switch (layout) {
    case RowLayoutRow:
      *ix = x + kItemSpacing * i;
      *iy = y;
      return true;
    case RowLayoutDiagonal:
      *ix = x + kItemSpacing * i;
      *iy = y - kItemSpacing / 2 * i;
      return true;
    case RowLayoutColumn:
      *ix = x;
      *iy = y - kItemSpacing * i;
      return true;
    case RowLayoutRowThenUp:
      *ix = x + kItemSpacing * std::min(i, bend);
      *iy = y - kItemSpacing * std::max(i - bend, 0);
      return true;
    case RowLayoutUpThenRow:
      *ix = x + kItemSpacing * std::max(i - bend, 0);
      *iy = y - kItemSpacing * std::min(i, bend);
      return true;
    default:
      return false;
  }
}

}  // namespace

VexoFruitsTask::VexoFruitsTask(int x0, int y0, int fruitArg, int layoutArg, int countArg,
                               int* refillFlag, int bendArg)
    : Character(-1, x0, y0) {
  graph = CommonSheet;
  width = 16;
  height = 32;
  layout = layoutArg;
  fruit = fruitArg;
  // No caller asks for more than ten items; a larger count keeps to the
  // slots there are rather than writing past them.
  count = std::min(countArg, kSlots);
  lastItem = -1;
  if (fruit >= 100) {
    fruit -= 100;
    lastItem = FruitItemSpeedUp;
  }
  srcX = 16 * fruit;
  srcY = kSheetRow;
  bend = bendArg;
  refill = refillFlag;
  for (int i = 0; i < count; ++i) {
    if (ItemPosition(layout, x0, y0, bend, i, &itemX[i], &itemY[i])) items[i] = FruitItemDot;
  }
  if (fruit > 0 && count > 0 && items[0] != FruitItemTaken) items[0] = FruitItemFruit;
  dotPoints = 10 * Stage;
  fruitPoints = 100 * Stage;
  itemPoints = 100 * Stage;
  chain = 0;
  drawLayer = kDrawLayer;
  CharRegist(GroupGeneral);
}

void VexoFruitsTask::Update() {
  const double cx = CentreX(), cy = CentreY();
  // At most one item a frame: the first within reach.
  int eaten = -1;
  for (int i = 0; i < count; ++i) {
    if (items[i] <= 0) continue;
    const double dx = itemX[i] - cx, dy = itemY[i] - cy;
    if (std::sqrt(dx * dx + dy * dy) <= kEatRadius) {
      eaten = i;
      break;
    }
  }
  if (eaten >= 0 && PlayerHp > 0) Eat(eaten);

  if (refill != nullptr && *refill == 1) {
    for (int i = 0; i < count; ++i)
      if (items[i] == FruitItemTaken) items[i] = FruitItemDot;
    *refill = 0;
  }
  // A fixed row ends with its last item; a spawner's row waits for its refill.
  if (refill == nullptr && count >= 1 &&
      std::none_of(items, items + count, [](int32_t v) { return v > 0; }))
    dead = true;

  OfferTarget();
  frameCounter += 1;
  if (!dead) EnterDrawList();
}

void VexoFruitsTask::Eat(int i) {
  int32_t points = 0;
  switch (items[i]) {
    case FruitItemDot:
      PlaySe(SeDots);
      points = dotPoints;
      break;
    case FruitItemFruit:
      PlaySe(SeFruits);
      points = fruitPoints + 100 * chain;
      // The chain passes on to the next dot; the last slot becomes the row's
      // special item.
      if (i < count - 1 && items[i + 1] == FruitItemDot) {
        if (i + 1 < count - 1) {
          items[i + 1] = FruitItemFruit;
        } else if (lastItem > 0) {
          items[i + 1] = lastItem;
        } else {
          items[i + 1] = NextBonusItem;
          NextBonusItem = NextBonusItem == FruitItemSpeedUp ? FruitItemTrainSlow : FruitItemSpeedUp;
        }
      }
      TrainSlowTimer = std::max(TrainSlowTimer, 2);
      chain += 1;
      break;
    case FruitItemSpeedUp:
      PlaySe(SeFruits);
      PlaySe(SeSpeedUp);
      points = 2 * (100 * chain + itemPoints);
      SpeedUpRequest += 1;
      TrainSlowTimer = std::max(TrainSlowTimer, 2);
      chain += 1;
      break;
    case FruitItemTrainSlow:
      PlaySe(SeFruits);
      PlaySe(SeSpeedDown);
      points = 2 * (100 * chain + itemPoints);
      TrainSlowTimer = kTrainSlowTimer;
      chain += 1;
      break;
    default:
      break;
  }
  items[i] = FruitItemTaken;
  char16_t text[16];
  FormatWide(text, u"%d", points);
  new PopStrTask(itemX[i] - CameraX, itemY[i] - 8, text, kPointsLayer, kPointsSpeed);
  Score += points;
}

// The nearest live item ahead of the player within range, against what other
// rows offered since the player last looked. The scan of this row stops at
// the first fruit or special item it offers.
void VexoFruitsTask::OfferTarget() const {
  const double cx = CentreX();
  for (int i = 0; i < count; ++i) {
    if (items[i] <= 0) continue;
    const double d = TargetDistance(itemX[i], itemY[i]);
    if (d > TargetRange) continue;
    if (!(d < TargetDistance(FruitTargetPoint[0], FruitTargetPoint[1]))) continue;
    const bool ahead = PlayerFlip ? itemX[i] < cx + kTargetAhead : itemX[i] > cx - kTargetAhead;
    if (!ahead) continue;
    FruitTargetPoint[0] = itemX[i];
    FruitTargetPoint[1] = itemY[i];
    if (items[i] >= FruitItemFruit) break;
  }
}

void VexoFruitsTask::Draw() {
  const bool firstCell = frameCounter % 8 < 4;
  for (int i = 0; i < count; ++i) {
    int sx = 0, sy = kSheetRow, w = 16, h = 32;
    switch (items[i]) {
      case FruitItemDot:
        break;
      case FruitItemFruit:
        sx = 16 * fruit;
        break;
      case FruitItemSpeedUp:
        sx = firstCell ? 64 : 88;
        sy = kSpecialRow;
        w = h = 24;
        break;
      case FruitItemTrainSlow:
        sx = firstCell ? 240 : 264;
        sy = kSpecialRow;
        w = h = 24;
        break;
      default:
        continue;
    }
    DrawPartRotated(itemX[i] - CameraX, itemY[i] - CameraY, sx, sy, w, h, 1.0, 0.0, graph, true,
                    false, false);
  }
}
