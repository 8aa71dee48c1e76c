// The power and 1UP balls, the hazard strips and the fruit-row spawners:
// taking, the pounce's ball target, the strips' boxes in the collision pass,
// and the spawner's trigger rules. Tasks are made directly into the task
// groups of a running game and updated by the test.
#include <gtest/gtest.h>

#include <string>

#include "actors/actor_state.h"
#include "actors/fruit_spawner.h"
#include "actors/fruits.h"
#include "actors/hazard_strip.h"
#include "actors/power_ball.h"
#include "map/map_info.h"
#include "map/solid_rects.h"
#include "shell/collision.h"
#include "shell/effects.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "tests/actors/drawn_cell.h"
#include "tests/actors/player_fixture.h"
#include "tests/support/harness.h"

namespace {

// The player's published 48 x 48 box with its top-left corner at (x, y).
void PutPlayer(double x, double y, bool facingLeft = false, double vy = 0) {
  PlayerX = x;
  PlayerY = y;
  PlayerWidth = PlayerHeight = 48;
  PlayerFlip = facingLeft;
  PlayerVy = vy;
  PlayerHp = 1;
}

// A bare player box, w x h with its top-left at (left, top), entered into the
// player's collision group.
Character& PlayerBox(double left, double top, int w, int h) {
  Character& player = *new Character(0, 0, 0);
  player.hitX = player.hitY = 0;
  player.hitW = w;
  player.hitH = h;
  player.x = left;
  player.y = top;
  player.CharRegist(GroupPlayer);
  return player;
}

int Plays(int slot) {
  const std::string prefix = "play " + std::to_string(SeHandle[slot]) + " ";
  int n = 0;
  for (const std::string& line : inspect::SoundLog())
    if (line.rfind(prefix, 0) == 0) ++n;
  return n;
}

template <class T>
int Count(int group) {
  int n = 0;
  for (int i = 0; i < TaskCount[group]; ++i)
    if (dynamic_cast<T*>(TaskList[group][i])) ++n;
  return n;
}

class Items : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);
    CameraX = CameraY = 0;
    Lives = 2;
    Score = 0;
    TargetRange = 80;
    PowerMode = false;
    PowerBallTargetPoint[0] = PowerBallTargetPoint[1] = -200;
    PutPlayer(-1000, -1000);
    inspect::ClearSoundLog();
  }
  harness::Game game;
};

TEST_F(Items, PowerBallTurnsOnPowerMode) {
  auto& ball = *new VexoPowerBallTask(500, 80, false);
  EXPECT_EQ(ball.hitShape, ShapeCircle);
  EXPECT_EQ(ball.hitW, 14);
  EXPECT_EQ(ball.drawLayer, 15);
  ball.Update();
  EXPECT_FALSE(PowerMode);
  EXPECT_TRUE(ball.drawn);
  ball.hits[0].type = HitTaken;
  ball.Update();
  EXPECT_TRUE(PowerMode);
  EXPECT_TRUE(ball.dead);
  EXPECT_EQ(Plays(SePowerUp), 1);
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(Count<PopStrTask>(GroupGeneral), 0);
  EXPECT_EQ(PowerBallTargetPoint[0], -200);  // a taken ball is no target
}

TEST_F(Items, OneUpBallAddsALife) {
  CameraX = 100;
  auto& ball = *new VexoPowerBallTask(408, 200, true);
  EXPECT_EQ(ball.hitW, 10);
  ball.hits[0].type = HitTaken;
  ball.Update();
  EXPECT_EQ(Lives, 3);
  EXPECT_FALSE(PowerMode);
  EXPECT_EQ(Plays(SeOneUp), 1);
  EXPECT_EQ(Score, 0);
  PopStrTask* text = nullptr;
  for (int i = 0; i < TaskCount[GroupGeneral]; ++i)
    if (auto* t = dynamic_cast<PopStrTask*>(TaskList[GroupGeneral][i])) text = t;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text->text), u"1UP");
  EXPECT_EQ(text->x, 308);
  EXPECT_EQ(text->y, 192);
  EXPECT_EQ(text->drawLayer, 9);
  EXPECT_EQ(text->vy, -2.0);
}

TEST_F(Items, ATakenBallIsNeitherTargetNorDrawn) {
  for (bool oneUp : {false, true}) {
    SCOPED_TRACE(oneUp);
    PowerBallTargetPoint[0] = PowerBallTargetPoint[1] = -200;
    auto& ball = *new VexoPowerBallTask(300, 100, oneUp);
    PutPlayer(300 - 24 - 20, 100 - 24);  // in range, 20 pixels left of it
    ball.hits[0].type = HitTaken;
    ball.Update();  // its first update takes it
    EXPECT_TRUE(ball.dead);
    EXPECT_EQ(PowerBallTargetPoint[0], -200);
    EXPECT_FALSE(ball.drawn);
  }
}

TEST_F(Items, ATouchDuringAMissIsForgotten) {
  auto& ball = *new VexoPowerBallTask(408, 200, true);
  PlayerHp = 0;
  ball.hits[0].type = HitTaken;
  ball.Update();
  EXPECT_FALSE(ball.dead);
  EXPECT_EQ(ball.hits[0].type, HitNone);
  PlayerHp = 1;
  ball.Update();  // no new touch: still there
  EXPECT_FALSE(ball.dead);
  EXPECT_EQ(Lives, 2);
}

TEST_F(Items, BallsOfferTheNearestAsPounceTarget) {
  auto& near = *new VexoPowerBallTask(300, 100, true);
  auto& far = *new VexoPowerBallTask(350, 100, false);
  PutPlayer(300 - 24 - 60, 100 - 24);  // centre 60 left of the near ball
  far.Update();
  EXPECT_EQ(PowerBallTargetPoint[0], -200);  // 110 away: beyond the range of 80
  near.Update();
  EXPECT_EQ(PowerBallTargetPoint[0], 300);
  TargetRange = 128;
  far.Update();
  EXPECT_EQ(PowerBallTargetPoint[0], 300);  // the nearer one stays
}

TEST_F(Items, BallTargetMeasuresFromThePlayersCentre) {
  // A ball at (300, 100); the player's box is 48 x 48, so its centre lies 24
  // pixels right of and below its corner. Range 80.
  struct Case {
    const char* name;
    double dx, dy;               // the player's centre from the ball
    std::pair<int, int> before;  // what was offered already
    bool offered;
  };
  const Case cases[] = {
      {"up-left, exactly 80 away", -48, -64, {-200, -200}, true},
      {"down-right, exactly 80 away", 48, 64, {-200, -200}, true},
      {"81 away", -48.6, -64.8, {-200, -200}, false},
      {"an offer as near stays", -48, -64, {204, -28}, false},  // 80 from the centre too
      {"a farther offer gives way", -48, -64, {203, -28}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& ball = *new VexoPowerBallTask(300, 100, false);
    PowerBallTargetPoint[0] = c.before.first;
    PowerBallTargetPoint[1] = c.before.second;
    PutPlayer(300 + c.dx - 24, 100 + c.dy - 24);
    ball.Update();
    EXPECT_EQ(PowerBallTargetPoint[0] == 300 && PowerBallTargetPoint[1] == 100, c.offered);
    ball.dead = true;
  }
}

TEST_F(Items, BallHitCirclesInTheCollisionPass) {
  // Power ball at (300, 100), radius 14, against a 20 x 20 box: touching the
  // circle is not an overlap.
  struct Case {
    double left, top;
    bool hit;
  };
  for (const Case& c : {Case{266, 90, false}, Case{267, 90, true}, Case{290, 114, false},
                        Case{290, 113, true}, Case{314, 90, false}, Case{313, 90, true}}) {
    SCOPED_TRACE(std::to_string(c.left) + ", " + std::to_string(c.top));
    DeleteAllTasks();
    auto& ball = *new VexoPowerBallTask(300, 100, false);
    PlayerBox(c.left, c.top, 20, 20);
    RunCollisionPass();
    EXPECT_EQ(ball.hits[0].type == HitTaken, c.hit);
  }
}

TEST_F(Items, BallsDrawTheirBlinkingCellsCentredOnThemselves) {
  CameraX = 100;
  CameraY = 30;
  auto& power = *new VexoPowerBallTask(300, 100, false);
  auto& oneUp = *new VexoPowerBallTask(400, 200, true);
  std::string seen;
  for (int f = 0; f < 9; ++f) {
    SCOPED_TRACE(f);
    power.Update();
    oneUp.Update();
    drawn_cell::ClearBackBuffer();
    power.Draw();
    oneUp.Draw();
    // The power ball 64 x 32 around (200, 70), the 1UP ball 24 x 24 around (300, 170).
    const bool power1 = drawn_cell::CellMismatches(CommonSheet, 168, 54, 288, 448, 64, 32) == 0;
    const bool power2 = drawn_cell::CellMismatches(CommonSheet, 168, 54, 288, 480, 64, 32) == 0;
    const bool oneUp1 = drawn_cell::CellMismatches(CommonSheet, 288, 158, 240, 488, 24, 24) == 0;
    const bool oneUp2 = drawn_cell::CellMismatches(CommonSheet, 288, 158, 264, 488, 24, 24) == 0;
    // Nothing around them: a frame of ground one pixel wide.
    EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 167, 53, -1, 0, 66, 1), 0);
    EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 167, 86, -1, 0, 66, 1), 0);
    EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 167, 53, -1, 0, 1, 34), 0);
    EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 232, 53, -1, 0, 1, 34), 0);
    EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 287, 157, -1, 0, 26, 1), 0);
    EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 287, 182, -1, 0, 26, 1), 0);
    EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 287, 157, -1, 0, 1, 26), 0);
    EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 312, 157, -1, 0, 1, 26), 0);
    seen += power1 && !power2 ? "a" : power2 && !power1 ? "b" : "?";
    seen += oneUp1 && !oneUp2 ? "a " : oneUp2 && !oneUp1 ? "b " : "? ";
  }
  EXPECT_EQ(seen, "aa aa aa aa bb bb bb bb aa ");
  inspect::SavePng(harness::OutputDir() + "/balls_drawn.png", inspect::BackBufferPixels());
}

TEST_F(Items, BallsBlinkEveryFourFrames) {
  auto& power = *new VexoPowerBallTask(300, 100, false);
  auto& oneUp = *new VexoPowerBallTask(300, 200, true);
  std::string cells;
  for (int f = 0; f < 9; ++f) {
    power.Update();
    oneUp.Update();
    cells += std::to_string(power.srcY) + "/" + std::to_string(oneUp.srcX) + " ";
  }
  EXPECT_EQ(cells, "448/240 448/240 448/240 448/240 480/264 480/264 480/264 480/264 448/240 ");
}

TEST_F(Items, HazardStripBoxesInTheCollisionPass) {
  // A player box against a strip from x 1000 to 1320, y 226 to 240: touching
  // its edge is not an overlap.
  struct Case {
    double left, top;
    bool hit;
  };
  for (const Case& c : {Case{990, 210, true}, Case{1300, 230, true}, Case{980, 210, false},
                        Case{1320, 210, false}, Case{1100, 198, false}, Case{1100, 199, true}}) {
    SCOPED_TRACE(std::to_string(c.left) + ", " + std::to_string(c.top));
    DeleteAllTasks();
    auto& strip = *new OnlyCollisionTask(1000, 320);
    EXPECT_EQ(strip.drawLayer, 0);
    Character& player = PlayerBox(c.left, c.top, 20, 28);
    RunCollisionPass();
    EXPECT_EQ(player.hits[0].type == HitHazard, c.hit);
  }
}

class Spawner : public Items {
 protected:
  // A trigger at (200, 160) for a row of 3 at (260, 120).
  VexoCactusFruitsSetTask& Make() {
    return *new VexoCactusFruitsSetTask(200, 160, 260, 120, 2, RowLayoutRow, 3, 0);
  }
  static void Touch(VexoCactusFruitsSetTask& s) { s.hits[0].type = HitTaken; }
};

TEST_F(Spawner, CoolDownOf121Updates) {
  auto& s = Make();
  Touch(s);
  s.Update();  // the first update does not trigger
  EXPECT_EQ(s.spawned, 0);
  int triggers = 0;
  std::vector<int> at;
  for (int u = 2; u <= 300; ++u) {
    Touch(s);
    s.Update();
    if (s.spawned > triggers) {
      triggers = s.spawned;
      at.push_back(u);
    }
  }
  EXPECT_EQ(at, (std::vector<int>{2, 123, 244}));
  EXPECT_EQ(Count<VexoFruitsTask>(GroupGeneral), 1);  // one row, refilled after
  EXPECT_EQ(s.refillFlag, 1);
}

TEST_F(Spawner, TheFirstTriggerMakesTheRowAndTheNextRefillsIt) {
  auto& s = Make();
  s.Update();
  Touch(s);
  s.Update();
  ASSERT_EQ(Count<VexoFruitsTask>(GroupGeneral), 1);
  EXPECT_EQ(s.refillFlag, 0);
  const VexoFruitsTask* row = nullptr;
  for (int i = 0; i < TaskCount[GroupGeneral]; ++i)
    if (auto* t = dynamic_cast<VexoFruitsTask*>(TaskList[GroupGeneral][i])) row = t;
  EXPECT_EQ(row->itemX[0], 260);
  EXPECT_EQ(row->itemY[0], 120);
  EXPECT_EQ(row->count, 3);
  EXPECT_EQ(row->refill, &s.refillFlag);
  for (int u = 0; u < 121; ++u) {
    Touch(s);
    s.Update();
  }
  EXPECT_EQ(Count<VexoFruitsTask>(GroupGeneral), 1);
  EXPECT_EQ(s.refillFlag, 1);
}

TEST_F(Spawner, TriggerBoxInTheCollisionPass) {
  // The trigger at (200, 160) covers x 199 to 220 and y 154 to 176; a 20 x 28
  // player box touching its edge does not overlap it.
  struct Case {
    double left, top;
    bool hit;
  };
  for (const Case& c :
       {Case{179, 160, false}, Case{180, 160, true}, Case{220, 160, false}, Case{219, 160, true},
        Case{205, 126, false}, Case{205, 127, true}, Case{205, 176, false}, Case{205, 175, true}}) {
    SCOPED_TRACE(std::to_string(c.left) + ", " + std::to_string(c.top));
    DeleteAllTasks();
    auto& s = Make();
    PlayerBox(c.left, c.top, 20, 28);
    RunCollisionPass();
    EXPECT_EQ(s.hits[0].type == HitTaken, c.hit);
  }
}

TEST_F(Spawner, WhatBlocksATrigger) {
  struct Case {
    const char* name;
    double vy;
    bool power;
    int hp;
    bool fires;
  };
  for (const Case& c :
       {Case{"falling", 0.5, false, 1, true}, Case{"standing", 0, false, 1, true},
        Case{"barely rising", -0.19, false, 1, true}, Case{"rising", -0.2, false, 1, false},
        Case{"power mode", 0, true, 1, false}, Case{"miss", 0, false, 0, false}}) {
    SCOPED_TRACE(c.name);
    auto& s = Make();
    s.Update();
    PutPlayer(-1000, -1000, false, c.vy);
    PlayerHp = c.hp;
    PowerMode = c.power;
    Touch(s);
    s.Update();
    EXPECT_EQ(s.spawned > 0, c.fires);
    EXPECT_EQ(s.hits[0].type, HitNone);  // a touch is never kept
    s.dead = true;
  }
}

TEST_F(Spawner, LayerTilesUnderThePlayerCountAsATouch) {
  // A stage whose layer 1 holds the trigger tiles under the player.
  RequestedScene = SceneNewGame;
  game.Frame();
  MapInfo& map = LiveMap();
  ASSERT_GE(map.layerCount, 2);
  LayerData& deco = map.layers[1];
  struct Case {
    int tile;
    bool left;
    double dx;  // the player's left edge right of the trigger
    bool fires;
    double top = 170;  // the player's top; the trigger's is 160
    int camera = 0;    // CameraX off the map scroll
  };
  for (const Case& c : {Case{1, true, 5, true}, Case{31, true, 1, true}, Case{47, true, 9, true},
                        Case{2, true, 5, false}, Case{1, false, 5, false}, Case{1, true, 0, false},
                        Case{1, true, 10, false}, Case{1, true, 5, false, 160},
                        Case{1, true, 5, true, 160.5}, Case{31, true, 5, true, 170, 75}}) {
    SCOPED_TRACE(std::to_string(c.tile) + (c.left ? " left " : " right ") + std::to_string(c.dx) +
                 " top " + std::to_string(c.top) + " camera " + std::to_string(c.camera));
    CameraX = map.scrollX + c.camera;
    auto& s = Make();
    s.Update();
    PutPlayer(200 + c.dx, c.top, c.left);
    const int col = (static_cast<int>(PlayerX) - CameraX + deco.scrollX) / 16;
    const int row = (static_cast<int>(c.top) + deco.scrollY) / 16;
    ASSERT_GE(col, 0);
    const uint8_t old = deco.tiles[row * deco.widthTiles + col];
    deco.tiles[row * deco.widthTiles + col] = static_cast<uint8_t>(c.tile);
    // A moving platform over the spot: the tile still counts.
    ResetSolidRects();
    SolidRects[1] = SolidRect{-100000, -100000, 100000, 100000, 0, 0, 16};
    SolidRectCount = 1;
    s.Update();
    ResetSolidRects();
    deco.tiles[row * deco.widthTiles + col] = old;
    EXPECT_EQ(s.spawned > 0, c.fires);
    s.dead = true;
  }
}

TEST(SpawnerOnAOneLayerMap, HasNoLayerTest) {
  // A map that lists only its collision layer: entry 1 of its layers is the
  // stone layer, not a map layer 1. Even with a trigger value in it under the
  // player, only the trigger's own box counts.
  player_test::PlayerWorld w(player_test::kViews[0], [](player_test::Terrain& t) { t.Floor(); });
  MapInfo& map = LiveMap();
  ASSERT_EQ(map.layerCount, 1);
  auto& s = *new VexoCactusFruitsSetTask(200, 160, 260, 120, 2, RowLayoutRow, 3, 0);
  s.Update();
  PutPlayer(205, 170, true);
  CameraX = map.scrollX;
  LayerData& stones = map.layers[1];
  stones.tiles[(170 / 16) * stones.widthTiles + 205 / 16] = 1;
  s.Update();
  EXPECT_EQ(s.spawned, 0);
  s.hits[0].type = HitTaken;
  s.Update();
  EXPECT_EQ(s.spawned, 1);
}

}  // namespace
