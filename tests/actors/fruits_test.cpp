// Dot and fruit rows: where the layouts place the items, eating by coming
// close, the fruit chain and its scores, the special items and their effects,
// the refill, the end of a fixed row, and the fruit target offered to the
// pounce. Rows are made and updated directly, with the player's published
// values set by the test; the task lists own them as in the game.
#include "actors/fruits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actor_state.h"
#include "platform/probe.h"
#include "shell/effects.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "tests/actors/drawn_cell.h"
#include "tests/support/harness.h"

namespace {

// The player's published box is 48 x 48: its centre is 24 pixels in.
void PutPlayerCentre(double cx, double cy, bool facingLeft = false) {
  PlayerX = cx - 24;
  PlayerY = cy - 24;
  PlayerWidth = PlayerHeight = 48;
  PlayerFlip = facingLeft;
  PlayerHp = 1;
}

class Rows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);
    Stage = 1;
    Score = 0;
    CameraX = CameraY = 0;
    NextBonusItem = FruitItemSpeedUp;
    TrainSlowTimer = 0;
    SpeedUpRequest = 0;
    TargetRange = 80;
    PutPlayerCentre(-1000, -1000);
    inspect::ClearSoundLog();
  }
  void TearDown() override { ResetFruitTarget(); }

  static void ResetFruitTarget() { FruitTargetPoint[0] = FruitTargetPoint[1] = -200; }

  // Puts the player on item i and runs one update; returns the points scored.
  static int32_t EatAt(VexoFruitsTask& row, int i) {
    PutPlayerCentre(row.itemX[i], row.itemY[i]);
    const int32_t before = Score;
    row.Update();
    return Score - before;
  }

  // The sound slots played since the last call, in order, as "slot slot ...".
  static std::string SoundsPlayed() {
    std::string played;
    for (const std::string& line : inspect::SoundLog())
      for (int slot = 0; slot < kSeSlotCount; ++slot)
        if (line.rfind("play " + std::to_string(SeHandle[slot]) + " ", 0) == 0)
          played += (played.empty() ? "" : " ") + std::to_string(slot);
    inspect::ClearSoundLog();
    return played;
  }

  // The newest floating text.
  static PopStrTask* LastText() {
    PopStrTask* text = nullptr;
    for (int i = 0; i < TaskCount[GroupGeneral]; ++i)
      if (auto* t = dynamic_cast<PopStrTask*>(TaskList[GroupGeneral][i])) text = t;
    return text;
  }

  harness::Game game;
};

std::string Slots(std::initializer_list<int> slots) {
  std::string s;
  for (int slot : slots) s += (s.empty() ? "" : " ") + std::to_string(slot);
  return s;
}

TEST_F(Rows, LayoutsPlaceTheItems) {
  struct Case {
    int layout, bend;
    std::vector<std::pair<int, int>> at;  // items 0..3
  };
  const Case cases[] = {
      {RowLayoutRow, 0, {{100, 150}, {132, 150}, {164, 150}, {196, 150}}},
      {RowLayoutDiagonal, 0, {{100, 150}, {132, 134}, {164, 118}, {196, 102}}},
      {RowLayoutColumn, 0, {{100, 150}, {100, 118}, {100, 86}, {100, 54}}},
      {RowLayoutRowThenUp, 2, {{100, 150}, {132, 150}, {164, 150}, {164, 118}}},
      {RowLayoutUpThenRow, 2, {{100, 150}, {100, 118}, {100, 86}, {132, 86}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    VexoFruitsTask& row = *new VexoFruitsTask(100, 150, 2, c.layout, 4, nullptr, c.bend);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(row.itemX[i], c.at[i].first) << i;
      EXPECT_EQ(row.itemY[i], c.at[i].second) << i;
    }
    EXPECT_EQ(row.items[0], FruitItemFruit);
    EXPECT_EQ(row.items[3], FruitItemDot);
    EXPECT_EQ(row.items[4], FruitItemTaken);
  }
}

TEST_F(Rows, ChainScoresAndEndsInTheBonusItem) {
  struct Case {
    int stage;
    std::vector<int32_t> points;
  };
  for (const Case& c : {Case{1, {100, 200, 300, 400, 1000}}, Case{2, {200, 300, 400, 500, 1200}}}) {
    SCOPED_TRACE(c.stage);
    Stage = c.stage;
    NextBonusItem = FruitItemSpeedUp;
    VexoFruitsTask& row = *new VexoFruitsTask(64, 160, 3, RowLayoutRow, 5, nullptr, 0);
    std::vector<int32_t> got;
    for (int i = 0; i < 5; ++i) {
      if (i == 4) {
        EXPECT_EQ(row.items[4], FruitItemSpeedUp);
      }
      got.push_back(EatAt(row, i));
    }
    EXPECT_EQ(got, c.points);
    EXPECT_EQ(SpeedUpRequest, 1);
    EXPECT_EQ(NextBonusItem, FruitItemTrainSlow);  // the next row's chain ends in a train-slow
    EXPECT_TRUE(row.dead);                         // a fixed row ends with its last item
    SpeedUpRequest = 0;
  }
}

// Every kind of item at stage 2: its points, its sounds in order, and the
// points rising as floating text from 8 pixels above the item.
TEST_F(Rows, EachKindScoresPlaysAndShowsItsPoints) {
  Stage = 2;
  CameraX = 30;
  NextBonusItem = FruitItemSpeedUp;
  VexoFruitsTask* rows[] = {
      new VexoFruitsTask(64, 160, 2, RowLayoutRow, 3, nullptr, 0),  // ends in a speed-up
      new VexoFruitsTask(64, 100, 2, RowLayoutRow, 3, nullptr, 0),  // ends in a train-slow
      new VexoFruitsTask(64, 40, 2, RowLayoutRow, 3, nullptr, 0),   // its dot eaten first
  };
  struct Step {
    int row, slot;
    int32_t points;
    std::string sounds;
    int trainSlow;  // TrainSlowTimer after the item, from 0 before it
  };
  const Step steps[] = {
      {0, 0, 200, Slots({SeFruits}), 2},
      {0, 1, 300, Slots({SeFruits}), 2},
      {0, 2, 800, Slots({SeFruits, SeSpeedUp}), 2},  // 2 x (100 x 2 + 200)
      {1, 0, 200, Slots({SeFruits}), 2},
      {1, 1, 300, Slots({SeFruits}), 2},
      {1, 2, 800, Slots({SeFruits, SeSpeedDown}), 120},
      {2, 2, 20, Slots({SeDots}), 0},
      {2, 0, 200, Slots({SeFruits}), 2},
      {2, 1, 300, Slots({SeFruits}), 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "row " << s.row << " slot " << s.slot);
    TrainSlowTimer = 0;
    SoundsPlayed();
    EXPECT_EQ(EatAt(*rows[s.row], s.slot), s.points);
    EXPECT_EQ(SoundsPlayed(), s.sounds);
    EXPECT_EQ(TrainSlowTimer, s.trainSlow);
    const PopStrTask* text = LastText();
    ASSERT_NE(text, nullptr);
    std::u16string digits;
    for (char c : std::to_string(s.points)) digits += static_cast<char16_t>(c);
    EXPECT_EQ(std::u16string(text->text), digits);
    EXPECT_EQ(text->x, 64 + 32 * s.slot - 30);
    EXPECT_EQ(text->y, rows[s.row]->itemY[s.slot] - 8);
    EXPECT_EQ(text->drawLayer, 9);
    EXPECT_EQ(text->vy, -2.0);
  }
  EXPECT_EQ(SpeedUpRequest, 1);
  EXPECT_EQ(Score, 200 + 300 + 800 + 200 + 300 + 800 + 20 + 200 + 300);
}

TEST_F(Rows, DotEatenAheadOfTheChainBreaksIt) {
  VexoFruitsTask& row = *new VexoFruitsTask(64, 160, 1, RowLayoutRow, 5, nullptr, 0);
  EXPECT_EQ(EatAt(row, 1), 10);  // a dot: 10 at stage 1
  EXPECT_EQ(EatAt(row, 0), 100);
  EXPECT_EQ(row.items[1], FruitItemTaken);
  EXPECT_EQ(row.items[2], FruitItemDot);  // the chain found no dot next to the fruit
  EXPECT_FALSE(row.dead);                 // dots are left
  EXPECT_EQ(EatAt(row, 2), 10);
  EXPECT_EQ(NextBonusItem, FruitItemSpeedUp);  // unchanged: no chain reached the end
}

TEST_F(Rows, SpecialItemsAndTheGoalRow) {
  // Two rows complete their chains: a speed-up, then a train-slow item.
  NextBonusItem = FruitItemSpeedUp;
  TrainSlowTimer = 0;
  VexoFruitsTask& first = *new VexoFruitsTask(64, 160, 2, RowLayoutRow, 2, nullptr, 0);
  EatAt(first, 0);
  EXPECT_EQ(TrainSlowTimer, 2);
  EXPECT_EQ(first.items[1], FruitItemSpeedUp);
  VexoFruitsTask& second = *new VexoFruitsTask(64, 100, 2, RowLayoutRow, 2, nullptr, 0);
  EatAt(second, 0);
  EXPECT_EQ(second.items[1], FruitItemTrainSlow);
  EXPECT_EQ(EatAt(second, 1), 400);  // 2 x (100 x 1 + 100)
  EXPECT_EQ(TrainSlowTimer, 120);
  EXPECT_EQ(EatAt(first, 1), 400);
  EXPECT_EQ(SpeedUpRequest, 1);
  EXPECT_EQ(TrainSlowTimer, 120);  // at least 2: a longer slow-down stays
  // The goal row always ends in a speed-up item and leaves the alternation alone.
  const int32_t next = NextBonusItem;
  VexoFruitsTask& goal = *new VexoFruitsTask(64, 40, 103, RowLayoutDiagonal, 2, nullptr, 0);
  EXPECT_EQ(goal.fruit, 3);
  EatAt(goal, 0);
  EXPECT_EQ(goal.items[1], FruitItemSpeedUp);
  EXPECT_EQ(NextBonusItem, next);
  // A row of one slot is only a fruit.
  VexoFruitsTask& one = *new VexoFruitsTask(64, 10, 2, RowLayoutRow, 1, nullptr, 0);
  EXPECT_EQ(EatAt(one, 0), 100);
  EXPECT_EQ(NextBonusItem, next);
}

TEST_F(Rows, EatingRulesAndTheFloatingText) {
  VexoFruitsTask& row = *new VexoFruitsTask(64, 160, 2, RowLayoutRow, 3, nullptr, 0);
  // Two items within 28 pixels: the lower index now, the other next frame.
  PutPlayerCentre(80, 160);
  row.Update();
  EXPECT_EQ(row.items[0], FruitItemTaken);
  EXPECT_EQ(row.items[1], FruitItemFruit);
  row.Update();
  EXPECT_EQ(row.items[1], FruitItemTaken);
  // The points rise from 8 pixels above the item, in screen x.
  CameraX = 40;
  PutPlayerCentre(128 + 28, 160);  // exactly 28 pixels away: in reach
  row.Update();
  EXPECT_EQ(row.items[2], FruitItemTaken);
  PopStrTask* text = nullptr;
  for (int i = 0; i < TaskCount[GroupGeneral]; ++i)
    if (auto* t = dynamic_cast<PopStrTask*>(TaskList[GroupGeneral][i])) text = t;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text->text), u"600");  // the chain's speed-up item
  EXPECT_EQ(text->x, 128 - 40);
  EXPECT_EQ(text->y, 152);
  // A player without hit points collects nothing; 28.5 pixels is out of reach.
  VexoFruitsTask& other = *new VexoFruitsTask(64, 100, 2, RowLayoutRow, 2, nullptr, 0);
  PutPlayerCentre(64, 100);
  PlayerHp = 0;
  other.Update();
  EXPECT_EQ(other.items[0], FruitItemFruit);
  PutPlayerCentre(64 + 28.5, 100);
  other.Update();
  EXPECT_EQ(other.items[0], FruitItemFruit);
}

TEST_F(Rows, RefillBringsBackDotsAndKeepsTheChain) {
  int refill = 0;
  VexoFruitsTask& row = *new VexoFruitsTask(64, 160, 2, RowLayoutRow, 3, &refill, 0);
  EatAt(row, 0);
  EatAt(row, 1);
  EatAt(row, 2);
  EXPECT_FALSE(row.dead);  // a spawner's row waits for its refill
  EXPECT_EQ(row.chain, 3);
  refill = 1;
  PutPlayerCentre(-1000, -1000);
  row.Update();
  EXPECT_EQ(refill, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(row.items[i], FruitItemDot) << i;
  EXPECT_EQ(EatAt(row, 0), 10);  // only dots now
  EXPECT_EQ(row.chain, 3);
}

TEST_F(Rows, RefillLeavesTheUneatenFruitAndSpecialItem) {
  int refill = 0;
  VexoFruitsTask& row = *new VexoFruitsTask(64, 160, 2, RowLayoutRow, 4, &refill, 0);
  EatAt(row, 0);
  EatAt(row, 1);
  EatAt(row, 2);                  // the chain has made slot 3 the special item
  row.items[1] = FruitItemFruit;  // and a fruit left standing
  refill = 1;
  PutPlayerCentre(-1000, -1000);
  row.Update();
  EXPECT_EQ(row.items[0], FruitItemDot);
  EXPECT_EQ(row.items[1], FruitItemFruit);
  EXPECT_EQ(row.items[2], FruitItemDot);
  EXPECT_EQ(row.items[3], FruitItemSpeedUp);
}

TEST_F(Rows, FruitTargetOffersTheNearestLiveItemAhead) {
  // The row's dots lie at x 100, 132, 164 on y 200. The player's centre stays
  // more than 28 pixels from them, so nothing is eaten.
  struct Case {
    const char* name;
    double cx, cy;
    bool left;
    int range;
    std::pair<int, int> before;  // what another row offered already
    std::pair<int, int> want;
  };
  const Case cases[] = {
      {"a dot 8 px behind is not ahead", 108, 160, false, 80, {-200, -200}, {132, 200}},
      {"one 7 px behind is", 107, 160, false, 80, {-200, -200}, {100, 200}},
      {"facing left", 150, 160, true, 80, {-200, -200}, {132, 200}},
      {"out of range", 300, 160, false, 80, {-200, -200}, {-200, -200}},
      {"a nearer offer stays", 90, 160, false, 80, {95, 200}, {95, 200}},
      {"an offer as near stays", 132, 160, false, 80, {132, 100}, {132, 100}},
      {"facing left, a dot 8 px behind is not ahead", 124, 160, true, 80, {-200, -200}, {100, 200}},
      {"30 px below counts as 45", 100, 170, false, 44, {-200, -200}, {-200, -200}},
      {"30 px above counts as 30", 100, 230, false, 30, {-200, -200}, {100, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VexoFruitsTask& row = *new VexoFruitsTask(100, 200, 2, RowLayoutRow, 3, nullptr, 0);
    row.items[0] = FruitItemDot;  // dots only, so the scan runs through
    TargetRange = c.range;
    FruitTargetPoint[0] = c.before.first;
    FruitTargetPoint[1] = c.before.second;
    PutPlayerCentre(c.cx, c.cy, c.left);
    row.Update();
    EXPECT_EQ(row.items[0], FruitItemDot);
    EXPECT_EQ(FruitTargetPoint[0], c.want.first);
    EXPECT_EQ(FruitTargetPoint[1], c.want.second);
  }
}

TEST_F(Rows, TargetScanStopsAtTheFirstFruitOffered) {
  VexoFruitsTask& row = *new VexoFruitsTask(100, 200, 2, RowLayoutRow, 3, nullptr, 0);
  row.items[0] = FruitItemDot;
  row.items[1] = FruitItemFruit;
  // Facing left from (170, 160): the fruit at 132 is offered, and the nearer
  // dot at 164 behind it in the scan is not looked at.
  TargetRange = 80;
  ResetFruitTarget();
  PutPlayerCentre(170, 160, true);
  row.Update();
  EXPECT_EQ(FruitTargetPoint[0], 132);
  row.items[1] = FruitItemDot;  // with a dot there, the scan goes on
  ResetFruitTarget();
  row.Update();
  EXPECT_EQ(FruitTargetPoint[0], 164);
}

// Each slot drawn centred on its item with the cell of its kind; the special
// items blink between their two cells every four frames of the row, and an
// eaten slot shows nothing.
TEST_F(Rows, DrawnItemsShowTheirCellsAndBlink) {
  CameraX = 30;
  CameraY = 20;
  VexoFruitsTask& row = *new VexoFruitsTask(100, 150, 3, RowLayoutRow, 5, nullptr, 0);
  EXPECT_EQ(row.drawLayer, 15);
  row.items[2] = FruitItemSpeedUp;
  row.items[3] = FruitItemTrainSlow;
  row.items[4] = FruitItemTaken;
  std::string blink;
  for (int frame = 0; frame <= 9; ++frame) {
    SCOPED_TRACE(frame);
    if (frame > 0) row.Update();      // the player is far away: nothing eaten
    EXPECT_EQ(row.drawn, frame > 0);  // entered into its draw layer by its update
    drawn_cell::ClearBackBuffer();
    row.Draw();
    const auto at = [&](int slot, int sx, int sy, int size) {
      const int w = size == 24 ? 24 : 16, h = size == 24 ? 24 : 32;
      return drawn_cell::CellMismatches(CommonSheet, 100 + 32 * slot - 30 - w / 2, 150 - 20 - h / 2,
                                        sx, sy, w, h);
    };
    EXPECT_EQ(at(0, 48, 432, 32), 0);  // fruit 3
    EXPECT_EQ(at(1, 0, 432, 32), 0);   // the dot
    EXPECT_EQ(at(4, -1, 0, 32), 0);    // eaten: the ground
    const bool first = at(2, 64, 464, 24) == 0 && at(3, 240, 464, 24) == 0;
    const bool second = at(2, 88, 464, 24) == 0 && at(3, 264, 464, 24) == 0;
    EXPECT_NE(first, second);
    blink += first ? "a" : second ? "b" : "?";
  }
  EXPECT_EQ(blink, "aaaabbbbaa");
  inspect::SavePng(harness::OutputDir() + "/fruit_row_drawn.png", inspect::BackBufferPixels());
}

TEST_F(Rows, CountsAndLayoutsOutsideTheTablesStayInside) {
  // More items than slots, and a layout that places nothing: nothing is
  // written or read past the 32 slots (the sanitizer build checks).
  VexoFruitsTask& many = *new VexoFruitsTask(0, 200, 2, RowLayoutRow, 40, nullptr, 0);
  EXPECT_EQ(many.count, VexoFruitsTask::kSlots);
  EXPECT_EQ(many.items[31], FruitItemDot);
  VexoFruitsTask& none = *new VexoFruitsTask(0, 200, 2, 9, 5, nullptr, 0);
  EXPECT_EQ(none.items[0], FruitItemTaken);
  PutPlayerCentre(0, 0);
  none.Update();
  EXPECT_TRUE(none.dead);
  VexoFruitsTask& far = *new VexoFruitsTask(-5000000, 90000000, 2, RowLayoutColumn, 10, nullptr, 0);
  far.Update();
  far.Draw();
  many.Update();
  many.Draw();
}

}  // namespace
