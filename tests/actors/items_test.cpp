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
#include "shell/collision.h"
#include "shell/effects.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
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
  ball.Update();
  EXPECT_FALSE(PowerMode);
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

TEST_F(Items, BallsBlinkEveryFourFrames) {
  auto& power = *new VexoPowerBallTask(300, 100, false);
  auto& oneUp = *new VexoPowerBallTask(300, 200, true);
  std::string cells;
  for (int f = 0; f < 9; ++f) {
    power.Update();
    oneUp.Update();
    cells += std::to_string(power.srcY) + "/" + std::to_string(oneUp.srcX) + " ";
  }
  EXPECT_EQ(cells,
            "448/240 448/240 448/240 448/240 480/264 480/264 480/264 480/264 448/240 ");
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
    Character& player = *new Character(0, 0, 0);
    player.hitX = player.hitY = 0;
    player.hitW = 20;
    player.hitH = 28;
    player.x = c.left;
    player.y = c.top;
    player.CharRegist(GroupPlayer);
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

TEST_F(Spawner, WhatBlocksATrigger) {
  struct Case {
    const char* name;
    double vy;
    bool power;
    int hp;
    bool fires;
  };
  for (const Case& c : {Case{"falling", 0.5, false, 1, true}, Case{"standing", 0, false, 1, true},
                        Case{"barely rising", -0.19, false, 1, true},
                        Case{"rising", -0.2, false, 1, false},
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
  };
  for (const Case& c : {Case{1, true, 5, true}, Case{31, true, 1, true}, Case{47, true, 9, true},
                        Case{2, true, 5, false}, Case{1, false, 5, false},
                        Case{1, true, 0, false}, Case{1, true, 10, false}}) {
    SCOPED_TRACE(std::to_string(c.tile) + (c.left ? " left " : " right ") + std::to_string(c.dx));
    CameraX = map.scrollX;
    auto& s = Make();
    s.Update();
    PutPlayer(200 + c.dx, 170, c.left);
    const int col = (static_cast<int>(PlayerX) - CameraX + deco.scrollX) / 16;
    const int row = (170 + deco.scrollY) / 16;
    const uint8_t old = deco.tiles[row * deco.widthTiles + col];
    deco.tiles[row * deco.widthTiles + col] = static_cast<uint8_t>(c.tile);
    s.Update();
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
