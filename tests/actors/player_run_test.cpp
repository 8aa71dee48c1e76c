// The player on the flat: construction, the speed table, gears and speed
// rules, facing, the run animation, the speed-level raise, the published
// values, the drawing, and a scripted run through the generated stage 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "shell/sheets.h"
#include "tests/actors/player_fixture.h"

namespace player_test {
namespace {

using harness::KeyLeft;
using harness::KeyRight;
using harness::KeyZ;

// The speed table to the last bit of each double, residues included.
constexpr double kSpeeds[kGearCount] = {
    0.0,
    1.5,
    2.7000000000000002,
    3.6000000000000001,
    4.2000000000000002,
    4.6000000000000005,
    5.0000000000000009,
    5.4000000000000012,
    5.8000000000000016,
    6.200000000000002,
    6.6000000000000023,
    7.0000000000000027,
    7.400000000000003,
    7.8000000000000034,
    8.2000000000000028,
    8.6000000000000032,
    9.0000000000000036,
    9.2000000000000028,
    9.4000000000000021,
    9.6000000000000014,
    9.8000000000000007,
};

void Flat(Terrain& t) { t.Floor(); }

TEST(PlayerRunSpeedTable, HoldsTheComputedDoublesWithTheirResidues) {
  const double rounded[kGearCount] = {0.0, 1.5, 2.7, 3.6, 4.2, 4.6, 5.0, 5.4, 5.8, 6.2, 6.6,
                                      7.0, 7.4, 7.8, 8.2, 8.6, 9.0, 9.2, 9.4, 9.6, 9.8};
  double table[kGearCount];
  BuildSpeedTable(table);
  for (int g = 0; g < kGearCount; ++g) {
    EXPECT_EQ(table[g], kSpeeds[g]) << "gear " << g;
    EXPECT_NEAR(table[g], rounded[g], 1e-12) << "gear " << g;
  }
  // The residues matter: the literal 4.6 lies below gear 5's speed.
  EXPECT_LT(4.6, table[5]);
  EXPECT_EQ(table[20], 9.8);
}

TEST(PlayerRunGearFromSpeed, GivesTheLargestGearNotFasterThanTheSpeed) {
  PlayerWorld w(kViews[0], Flat);
  const GrompPlayerKorbTask& p = w.P();
  for (int g = 0; g < kGearCount; ++g) EXPECT_EQ(p.speedTable[g], kSpeeds[g]);
  const struct {
    double speed;
    int gear;
  } cases[] = {{0, 0},    {1.49, 0},       {1.5, 1},   {4.3, 4}, {-4.3, -4},
               {9.8, 20}, {12, 20},        {-12, -20}, {4.6, 4}, {kSpeeds[5], 5},
               {5.0, 5},  {kSpeeds[6], 6}, {-1.5, -1}, {0.2, 0}, {-0.3, 0}};
  for (const auto& c : cases) EXPECT_EQ(p.GearFromSpeed(c.speed), c.gear) << c.speed;
}

TEST(PlayerRunStart, WithoutStartPointsStartsAtTheOrigin) {
  PlayerWorld w(kViews[1], Flat);
  MapInfo& map = LiveMap();
  const uint8_t count = map.startPointCount;
  map.startPointCount = 0;
  Character* other = CreatePlayerTask();
  map.startPointCount = count;
  EXPECT_EQ(other->x, 0.0);
  EXPECT_EQ(other->y, 0.0);
  other->dead = true;
}

class PlayerRun : public ::testing::TestWithParam<View> {};
INSTANTIATE_TEST_SUITE_P(Player, PlayerRun, ::testing::ValuesIn(kViews), ViewName);

TEST_P(PlayerRun, StartsAtTheStartPointAndPublishesEveryUpdate) {
  PlayerHp = 1;
  PlayerWorld w(GetParam(), Flat, 120, kStandY);
  GrompPlayerKorbTask& p = w.P();
  EXPECT_EQ(p.speedLevel, SpeedLevel);
  EXPECT_EQ(p.hp, 1);
  EXPECT_EQ(p.state, PhaseStart);
  EXPECT_EQ(w.LocalX(), 120);
  EXPECT_EQ(w.LocalY(), kStandY);
  EXPECT_EQ(p.group, GroupPlayer);
  EXPECT_EQ(p.drawLayer, 11);
  EXPECT_EQ(p.graph, CommonSheet);
  EXPECT_EQ(p.width, 48);
  EXPECT_EQ(p.height, 48);
  EXPECT_EQ(p.hitShape, ShapeBox);
  EXPECT_EQ((std::array{p.hitX, p.hitY, p.hitW, p.hitH}), (std::array{14, 10, 20, 28}));
  EXPECT_EQ((std::array{p.subHitX, p.subHitY, p.subHitW, p.subHitH}), (std::array{10, 8, 28, 40}));
  EXPECT_TRUE(p.onGround);
  EXPECT_FALSE(p.holdEnded);
  p.speedLevel = 7;
  EXPECT_EQ(p.targetX, -200);
  EXPECT_EQ(p.targetY, -200);
  EXPECT_EQ(p.targetKind, TargetNone);
  EXPECT_EQ(p.pounceKind, TargetNone);
  EXPECT_EQ(p.missScale, 1.0);
  EXPECT_EQ(p.puffCounter, 100);
  EXPECT_EQ(p.beamColour, MakeColour(255, 255, 255));

  w.Frame();
  EXPECT_EQ(p.state, PhaseRun);
  EXPECT_EQ(p.frameCounter, 1);
  EXPECT_EQ(w.LocalY(), kStandY);  // it stands on the floor
  EXPECT_TRUE(p.onGround);
  w.Frames(3);
  EXPECT_EQ(PlayerX, p.x);
  EXPECT_EQ(PlayerY, p.y);
  EXPECT_EQ(PlayerWidth, 48);
  EXPECT_EQ(PlayerHeight, 48);
  EXPECT_EQ((std::array{PlayerSubHitX, PlayerSubHitY, PlayerSubHitW, PlayerSubHitH}),
            (std::array{10, 8, 28, 40}));
  EXPECT_EQ(PlayerVx, 0.0);
  EXPECT_EQ(PlayerVy, 0.0);
  EXPECT_EQ(PlayerState, PhaseRun);
  EXPECT_EQ(PlayerHp, 1);
  EXPECT_EQ(SpeedLevel, 7);
  EXPECT_EQ(PlayerTopSpeed, kSpeeds[7]);
  EXPECT_EQ(PlayerTargetKind, TargetNone);

  w.ShiftTo(2);
  EXPECT_EQ(PlayerGear, 2);
  EXPECT_EQ(PlayerSpeed, kSpeeds[2]);
  EXPECT_NEAR(PlayerVx, kSpeeds[2], 1e-9);  // the motion made, from the map collision
  EXPECT_FALSE(PlayerFlip);
}

TEST_P(PlayerRun, CrawlsUpToGearOneWhileHeldWithoutAPress) {
  for (int dir : {1, -1}) {
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    w.ClearSounds();
    w.HoldWithoutPress(dir > 0 ? KeyRight : KeyLeft);
    const double speeds[] = {0.3, 0.6, 0.9, 1.2, 1.5, 1.5, 1.5};
    const int gears[] = {0, 0, 0, 0, 1, 1, 1};
    for (int f = 0; f < 7; ++f) {
      w.Frame();
      EXPECT_NEAR(p.speed, dir * speeds[f], 1e-12) << "frame " << f + 1 << " dir " << dir;
      EXPECT_EQ(p.gear, dir * gears[f]) << "frame " << f + 1 << " dir " << dir;
    }
    EXPECT_EQ(p.speed, dir * kSpeeds[1]);
    EXPECT_EQ(p.flip, dir < 0);
    EXPECT_EQ(w.SePlays(SeRun), 0);
  }
}

TEST_P(PlayerRun, EachPressShiftsOneGearUpToTheSpeedLevel) {
  for (int dir : {1, -1}) {
    PlayerWorld w(GetParam(), Flat, dir > 0 ? 40 : 420);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    p.speedLevel = 5;
    w.ClearSounds();
    const int key = dir > 0 ? KeyRight : KeyLeft;
    for (int press = 1; press <= 6; ++press) {
      w.Press(key);
      const int gear = press < 5 ? press : 5;
      EXPECT_EQ(p.gear, dir * gear) << "press " << press;
      EXPECT_EQ(p.speed, dir * kSpeeds[gear]) << "press " << press;
      EXPECT_EQ(w.SePlays(SeRun), gear) << "press " << press;  // the sixth is silent
      w.Release(key);
      w.Frame();
      EXPECT_EQ(p.speed, dir * kSpeeds[gear]);
    }
  }
}

// The largest gear whose table speed is not above |speed|, signed like it.
int TableGear(double speed) {
  int g = 0;
  while (g < 20 && kSpeeds[g + 1] <= std::fabs(speed)) ++g;
  return speed < 0 ? -g : g;
}

TEST_P(PlayerRun, KeepsItsSpeedNineteenFramesAfterAReleaseThenDecays) {
  for (int dir : {1, -1}) {
    SCOPED_TRACE(dir > 0 ? "right" : "left");
    const int key = dir > 0 ? KeyRight : KeyLeft;
    PlayerWorld w(GetParam(), Flat, dir > 0 ? 20 : 1000);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    p.speedLevel = 5;
    w.ShiftTo(5, key);
    w.Release(key);
    for (int f = 1; f <= 19; ++f) {
      w.Frame();
      ASSERT_EQ(p.speed, dir * kSpeeds[5]) << "frame " << f;
      ASSERT_EQ(p.gear, dir * 5) << "frame " << f;
    }
    double last = p.speed;
    for (int f = 20; f <= 42; ++f) {
      w.Frame();
      EXPECT_NEAR(dir * (last - p.speed), f < 42 ? 0.2 : dir * last, 1e-9) << "frame " << f;
      EXPECT_EQ(p.gear, TableGear(p.speed)) << "frame " << f;
      if (f == 20) {
        EXPECT_NEAR(p.speed, dir * 4.4, 1e-9);
      } else if (f == 21) {
        EXPECT_EQ(p.gear, dir * 4);  // 4.2 is still gear 4
      } else if (f == 22) {
        EXPECT_EQ(p.gear, dir * 3);
      }
      last = p.speed;
    }
    EXPECT_EQ(p.speed, 0.0);
    EXPECT_EQ(p.gear, 0);
    EXPECT_EQ(p.flip, dir < 0);
  }
}

// A crawl let go below gear 1 keeps its speed for 19 frames as well, whatever
// the other direction did long before.
TEST_P(PlayerRun, ACrawlLetGoKeepsItsSpeedNineteenFrames) {
  for (int dir : {1, -1}) {
    SCOPED_TRACE(dir > 0 ? "right" : "left");
    const int key = dir > 0 ? KeyRight : KeyLeft;
    PlayerWorld w(GetParam(), Flat, 300);
    GrompPlayerKorbTask& p = w.P();
    w.Frames(30);
    w.HoldWithoutPress(key);
    w.Frame();
    // 0.3 is above 0.2: it faces the crawl and counts a step.
    EXPECT_NEAR(p.speed, dir * 0.3, 1e-12);
    EXPECT_EQ(p.flip, dir < 0);
    EXPECT_EQ(p.runFrames, 1);
    w.Frame();
    w.Release(key);
    for (int f = 1; f <= 19; ++f) {
      w.Frame();
      ASSERT_NEAR(p.speed, dir * 0.6, 1e-12) << "frame " << f;
    }
    w.Frame();
    EXPECT_NEAR(p.speed, dir * 0.4, 1e-12);
  }
}

TEST_P(PlayerRun, BrakesWhileTheOtherDirectionIsHeld) {
  for (int dir : {1, -1}) {
    SCOPED_TRACE(dir > 0 ? "moving right" : "moving left");
    PlayerWorld w(GetParam(), Flat, dir > 0 ? 20 : 1000);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    p.speedLevel = 5;
    w.ShiftTo(5, dir > 0 ? KeyRight : KeyLeft);
    w.Release(dir > 0 ? KeyRight : KeyLeft);
    w.ClearSounds();
    w.HoldWithoutPress(dir > 0 ? KeyLeft : KeyRight);
    const struct {
      double speed;
      int gear;
    } frames[] = {{4.2, 4}, {3.8, 3}, {3.4, 2}, {3.0, 2}, {2.6, 1}, {2.2, 1},  {1.8, 1},
                  {1.4, 0}, {1.0, 0}, {0.6, 0}, {0.2, 0}, {0.0, 0}, {-0.3, 0}, {-0.6, 0}};
    for (const auto& f : frames) {
      w.Frame();
      EXPECT_NEAR(p.speed, dir * f.speed, 1e-9);
      EXPECT_EQ(p.gear, dir * f.gear) << f.speed;
    }
    EXPECT_EQ(p.flip, dir > 0);
    EXPECT_EQ(w.SePlays(SeRun), 0);  // braking shifts silently
  }
}

// A left press while moving right: one gear down and the brake in the same
// frame once right is up; while right stays held, right wins the held test
// and the player does not brake.
TEST_P(PlayerRun, PressingTheOtherWayShiftsDownAndBrakesOnlyWithRightUp) {
  for (bool rightStillHeld : {false, true}) {
    PlayerWorld w(GetParam(), Flat, 20);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    p.speedLevel = 5;
    w.ShiftTo(5);
    if (!rightStillHeld) {
      w.Release(KeyRight);
      w.Frame();
    }
    w.ClearSounds();
    w.Press(KeyLeft);
    EXPECT_EQ(w.SePlays(SeRun), 1);
    if (rightStillHeld) {
      EXPECT_EQ(p.gear, 4);
      EXPECT_EQ(p.speed, kSpeeds[4]);
      w.Frame();
      EXPECT_EQ(p.speed, kSpeeds[4]);
      w.Release(KeyRight);
      w.Frame();
      EXPECT_NEAR(p.speed, 3.8, 1e-9);
    } else {
      EXPECT_EQ(p.gear, 3);
      EXPECT_NEAR(p.speed, 3.8, 1e-9);
      w.Frame();
      EXPECT_NEAR(p.speed, 3.4, 1e-9);
    }
  }
}

TEST_P(PlayerRun, RightWinsWhenBothArePressedTogether) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  w.ClearSounds();
  w.Hold(KeyLeft);
  w.Press(KeyRight);
  EXPECT_EQ(p.gear, 1);
  EXPECT_EQ(p.speed, kSpeeds[1]);
  EXPECT_EQ(w.SePlays(SeRun), 1);
  EXPECT_FALSE(p.flip);
  w.Frames(5);  // both held: right is the held direction, no braking
  EXPECT_EQ(p.speed, kSpeeds[1]);

  // Moving left, both held without a press: right is held, so it brakes.
  PlayerWorld left(GetParam(), Flat, 1000);
  GrompPlayerKorbTask& q = left.P();
  left.Frame();
  left.ShiftTo(2, KeyLeft);
  left.Release(KeyLeft);
  left.Frame();
  left.Hold(KeyLeft);
  left.HoldWithoutPress(KeyRight);
  for (double want : {-2.3, -1.9, -1.5}) {
    left.Frame();
    EXPECT_NEAR(q.speed, want, 1e-9);
  }
}

TEST_P(PlayerRun, ASpeedUpShiftsUpAtTheOldTopGear) {
  const struct {
    const char* what;
    int key;
    bool holdOn;
    int startGear, level, request;
    int wantLevel, wantGear, wantSounds;
  } cases[] = {
      {"right held at the top gear", KeyRight, true, 5, 5, 1, 6, 6, 1},
      {"right let go at the top gear", KeyRight, false, 5, 5, 1, 6, 5, 0},
      {"right held below the top gear", KeyRight, true, 4, 5, 1, 6, 4, 0},
      {"left held at the top gear", KeyLeft, true, 5, 5, 1, 6, -6, 1},
      {"left held below the top gear", KeyLeft, true, 4, 5, 1, 6, -4, 0},
      // Only a player at the old top gear shifts: the level jumps beyond gear 6.
      {"a request beyond 20", KeyRight, true, 5, 5, 30, 20, 5, 0},
  };
  for (const auto& c : cases) {
    PlayerWorld w(GetParam(), Flat, c.key == KeyRight ? 40 : 420);
    GrompPlayerKorbTask& p = w.P();
    p.speedLevel = c.level;
    w.Frame();
    w.ShiftTo(c.startGear, c.key);
    if (!c.holdOn) {
      w.Release(c.key);
      w.Frame();
    }
    w.ClearSounds();
    SpeedUpRequest = c.request;
    w.Frame();
    EXPECT_EQ(SpeedUpRequest, 0) << c.what;
    EXPECT_EQ(SpeedLevel, c.wantLevel) << c.what;
    EXPECT_EQ(p.speedLevel, c.wantLevel) << c.what;
    EXPECT_EQ(PlayerTopSpeed, kSpeeds[c.wantLevel]) << c.what;
    EXPECT_EQ(p.gear, c.wantGear) << c.what;
    EXPECT_EQ(std::fabs(p.speed), kSpeeds[std::abs(c.wantGear)]) << c.what;
    EXPECT_EQ(w.SePlays(SeRun), c.wantSounds) << c.what;
  }
}

TEST_P(PlayerRun, FacesItsMotionAboveASpeedOfPointTwo) {
  PlayerWorld w(GetParam(), Flat, 300);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  w.Press(KeyLeft);
  EXPECT_TRUE(p.flip);
  w.Release(KeyLeft);
  // The decay from -1.5 passes -0.1 and 0: the facing stays, the steps stop.
  for (int f = 0; f < 60 && p.speed < -0.15; ++f) w.Frame();
  EXPECT_NEAR(p.speed, -0.1, 1e-9);
  EXPECT_TRUE(p.flip);
  EXPECT_EQ(p.runFrames, 0);
  w.Frame();
  EXPECT_EQ(p.speed, 0.0);
  EXPECT_TRUE(p.flip);
  w.Press(KeyRight);
  EXPECT_FALSE(p.flip);
  EXPECT_EQ(p.runFrames, 1);
}

TEST_P(PlayerRun, RunCellsStepFasterInHigherGears) {
  PlayerWorld w(GetParam(), Flat, 20);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  EXPECT_EQ(p.srcX, 0);
  EXPECT_EQ(p.srcY, 0);
  // Gear 1: nine frames per cell.
  w.Press(KeyRight);
  const int cellAt[] = {0, 0, 0, 0, 0, 0, 0, 0, 48, 48, 48, 48, 48, 48, 48, 48, 48, 96};
  for (int n = 1; n <= 18; ++n) {
    if (n > 1) w.Frame();
    EXPECT_EQ(p.runFrames, n);
    EXPECT_EQ(p.srcX, cellAt[n - 1]) << "run frame " << n;
    EXPECT_EQ(p.srcY, 0);
  }
  w.Frames(18);
  EXPECT_EQ(p.srcX, 0);  // run frame 36: the cycle starts again
  // Gear 9 and up: a new cell every frame.
  p.speedLevel = 20;
  p.gear = 10;
  p.speed = kSpeeds[10];
  for (int cell : {48, 96, 144, 0}) {  // run frames 37 to 40
    w.Frame();
    EXPECT_EQ(p.srcX, cell);
  }
  // At the top gear on the flat it runs on at 9.8 pixels a frame.
  p.gear = 20;
  p.speed = kSpeeds[20];
  for (int f = 0; f < 4; ++f) {
    const double x0 = p.x;
    w.Frame();
    ASSERT_EQ(p.state, PhaseRun);
    ASSERT_NEAR(p.x - x0, kSpeeds[20], 1e-9);
  }
  // The first step of a run at gear 9 already shows the next cell.
  p.runFrames = 0;
  p.gear = 9;
  p.speed = kSpeeds[9];
  w.Frame();
  EXPECT_EQ(p.runFrames, 1);
  EXPECT_EQ(p.srcX, 48);
  // In the air the steps are not counted: the air cell, and the count goes
  // on where it was after the landing.
  w.Press(KeyZ);
  w.Release(KeyZ);
  const int stepsAtTakeOff = p.runFrames;
  for (int f = 0; f < 60 && !p.onGround; ++f) {
    EXPECT_EQ(p.runFrames, stepsAtTakeOff);
    EXPECT_EQ(p.srcX, 0);
    EXPECT_EQ(p.srcY, 48);
    w.Frame();
  }
  ASSERT_TRUE(p.onGround);  // the landing frame counted nothing either
  EXPECT_EQ(p.runFrames, stepsAtTakeOff);
  w.Frame();
  EXPECT_EQ(p.runFrames, stepsAtTakeOff + 1);
}

// ---------------------------------------------------------------------------
// Drawing

// Opaque pixels of the 48 x 48 sheet cell (sx, sy) that the screen does not
// show at (x, y); -1 when the cell has no opaque pixel.
int CellMismatches(const harness::Game& game, int x, int y, int sx, int sy, bool mirror) {
  const plat::Surface* sheet = inspect::GraphPixels(CommonSheet);
  if (sheet == nullptr) return -1;
  int opaque = 0, wrong = 0;
  for (int j = 0; j < 48; ++j) {
    for (int i = 0; i < 48; ++i) {
      const uint32_t s = sheet->Row(sy + j)[sx + (mirror ? 47 - i : i)];
      if ((s >> 24) != 255) continue;
      ++opaque;
      if ((game.ScreenPixel(x + i, y + j) & 0xFFFFFF) != (s & 0xFFFFFF)) ++wrong;
    }
  }
  return opaque == 0 ? -1 : wrong;
}

class PlayerDraw : public ::testing::TestWithParam<View> {};
INSTANTIATE_TEST_SUITE_P(Player, PlayerDraw, ::testing::ValuesIn(kViews), ViewName);

// Screen position of the sprite.
int ScreenX(const GrompPlayerKorbTask& p) { return static_cast<int>(std::trunc(p.x)) - CameraX; }
int ScreenY(const GrompPlayerKorbTask& p) { return static_cast<int>(std::trunc(p.y)) - CameraY; }

TEST_P(PlayerDraw, DrawsItsCellAtItsPlaceInTheView) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Place(150.75, kStandY);  // drawn at the truncated position
  w.Frames(40);              // past the fade-in
  EXPECT_EQ(CellMismatches(w.game, ScreenX(p), ScreenY(p), 0, 0, false), 0);
  EXPECT_GT(CellMismatches(w.game, ScreenX(p), ScreenY(p), 48, 0, false), 0);
  w.game.SaveScreen(std::string("player_standing_") + GetParam().name);

  w.Press(KeyLeft);  // facing left: mirrored
  EXPECT_TRUE(p.flip);
  EXPECT_EQ(CellMismatches(w.game, ScreenX(p), ScreenY(p), p.srcX, p.srcY, true), 0);

  w.Press(KeyZ);  // in the air: the air cell
  EXPECT_EQ(p.srcY, 48);
  EXPECT_EQ(CellMismatches(w.game, ScreenX(p), ScreenY(p), 0, 48, true), 0);
  w.game.SaveScreen(std::string("player_jumping_left_") + GetParam().name);
  // Frozen (a pause or a miss elsewhere): it stays visible.
  FreezeFlag = true;
  w.Frame();
  EXPECT_EQ(CellMismatches(w.game, ScreenX(p), ScreenY(p), 0, 48, true), 0);
}

TEST_P(PlayerDraw, LightsUpEveryOtherThreeFramesWhileInvincible) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frames(40);
  const plat::Surface* sheet = inspect::GraphPixels(CommonSheet);
  ASSERT_NE(sheet, nullptr);
  // A pixel opaque in the plain cell and in its lit copy: the body's middle.
  const int cx = 14, cy = 24;
  const uint32_t plain = sheet->Row(cy)[cx], lit = sheet->Row(96 + cy)[cx];
  ASSERT_EQ(plain >> 24, 255u);
  ASSERT_EQ(lit >> 24, 255u);
  uint32_t litSum = 0xFF000000u;
  for (int shift : {0, 8, 16})
    litSum |= std::min<uint32_t>(255, ((plain >> shift) & 255) + ((lit >> shift) & 255)) << shift;
  p.invincibleFrames = 60;
  for (int f = 0; f < 12; ++f) {
    w.Frame();
    const bool lightOn = p.frameCounter % 6 < 3;
    EXPECT_EQ(w.game.ScreenPixel(ScreenX(p) + cx, ScreenY(p) + cy), lightOn ? litSum : plain)
        << "frame counter " << p.frameCounter;
    if (f == 1) w.game.SaveScreen(std::string("player_lit_") + GetParam().name);
  }
}

TEST_P(PlayerDraw, PowerModeTrailsTheOverlayBehindThePlayer) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frames(40);
  EXPECT_GT(CellMismatches(w.game, ScreenX(p) - 16, ScreenY(p), 0, 192, false), 0);
  PowerMode = true;
  w.Frame();
  EXPECT_EQ(p.puffSrcX, 0);
  EXPECT_EQ(p.invincibleFrames, 1);  // 2 through power mode, one taken off at the end
  EXPECT_EQ(CellMismatches(w.game, ScreenX(p) - 16, ScreenY(p), 0, 192, false), 0);
  // After a jump the cells 1, 2 and 3 show for 8 frames each.
  w.Press(KeyZ);
  for (int n = 0; n < 30; ++n) {
    if (n > 0) w.Frame();
    EXPECT_EQ(p.puffSrcX, n < 24 ? 48 * (n / 8 + 1) : 0) << "frame " << n;
    if (n == 9) w.game.SaveScreen(std::string("player_power_") + GetParam().name);
  }
  w.Release(KeyZ);
  w.Press(KeyLeft);  // facing left the overlay trails on the right, mirrored
  w.Frames(5);
  EXPECT_EQ(CellMismatches(w.game, ScreenX(p) + 16, ScreenY(p), p.puffSrcX, 192, true), 0);
  // When the power ends, invincibility ends with the next update.
  PowerMode = false;
  w.Frame();
  EXPECT_EQ(p.invincibleFrames, 0);

  // The overlay counts only in power mode: a jump long before it began still
  // shows the first cells when it begins.
  w.Release(KeyLeft);
  w.Frames(60);
  ASSERT_TRUE(p.onGround);
  w.Press(KeyZ);
  w.Release(KeyZ);
  ASSERT_LT(p.vy, 0.0);
  w.Frames(60);
  PowerMode = true;
  w.Frame();
  EXPECT_EQ(p.puffSrcX, 48);
  PowerMode = false;
}

TEST_P(PlayerDraw, DrawsTheMissCellTurnedAndScaled) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frames(40);
  p.state = PhaseMiss;
  w.Frame();
  EXPECT_EQ(CellMismatches(w.game, ScreenX(p), ScreenY(p), 48, 48, false), 0);
  p.missScale = 0;  // shrunk to nothing: only the sky behind it
  w.Frame();
  EXPECT_GT(CellMismatches(w.game, ScreenX(p), ScreenY(p), 48, 48, false), 300);
  EXPECT_EQ(w.game.ScreenPixel(ScreenX(p) + 24, ScreenY(p) + 24) & 0xFFFFFF, 0u);
}

// Every pass of the drawing over a grey ground, compared pixel by pixel with
// the sheet's cells put there by hand: the cell (transparent, mirrored when
// facing left), its lit copy 96 rows lower added on top while invincible in
// the first 3 of every 6 frames, the power-mode overlay 16 pixels behind
// drawn plainly, and the miss cell turned and scaled.
TEST_P(PlayerDraw, EveryPassAsTheSheetSays) {
  struct Case {
    const char* name;
    int invincible, frame;
    bool left, power, miss;
    bool lit;  // what the case expects
  };
  const Case cases[] = {
      {"plain", 0, 0, false, false, false, false},
      {"last invincible frame, lit", 1, 2, true, false, false, true},
      {"invincible, the plain half", 1, 3, false, false, false, false},
      {"power mode, lit", 1, 1, false, true, false, true},
      {"power mode facing left, lit", 1, 6, true, true, false, true},
      {"power mode facing left, plain", 1, 5, true, true, false, false},
      {"miss", 0, 0, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Place(150.75, kStandY - 20.5);
    w.Frame();
    p.srcX = 96;
    p.srcY = 0;
    p.flip = c.left;
    p.invincibleFrames = c.invincible;
    p.frameCounter = c.frame;
    p.puffSrcX = 96;
    PowerMode = c.power;
    if (c.miss) {
      p.state = PhaseMiss;
      p.missScale = 0.75;
      p.missAngle = 0.5;
    }
    const uint32_t ground = MakeColour(90, 100, 110);
    const int32_t actual = MakeOffscreen(512, 288, false);
    const int32_t expected = MakeOffscreen(512, 288, false);
    ASSERT_GE(actual, 0);
    ASSERT_GE(expected, 0);
    SetDrawTarget(actual);
    DrawRectangle(0, 0, 512, 288, ground, true);
    p.Draw();

    SetDrawTarget(expected);
    DrawRectangle(0, 0, 512, 288, ground, true);
    const int sx = ScreenX(p), sy = ScreenY(p);
    if (c.miss) {
      DrawPartRotated(sx + 24, sy + 24, 48, 48, 48, 48, 0.75, 0.5, CommonSheet, true, true, false);
    } else {
      DrawPart(sx, sy, 96, 0, 48, 48, CommonSheet, true, c.left, false);
      if (c.lit) {
        SetBlend(BlendAdd, 255);
        DrawPart(sx, sy, 96, 96, 48, 48, CommonSheet, true, c.left, false);
        SetBlend(BlendNone, 0);
      }
      if (c.power)
        DrawPart(c.left ? sx + 16 : sx - 16, sy, 96, 192, 48, 48, CommonSheet, true, c.left, false);
    }
    SetDrawTarget(BackBuffer);
    PowerMode = false;

    const plat::Surface* got = inspect::GraphPixels(actual);
    const plat::Surface* want = inspect::GraphPixels(expected);
    ASSERT_NE(got, nullptr);
    ASSERT_NE(want, nullptr);
    int differing = 0, groundShown = 0;
    for (int y = 0; y < 288; ++y) {
      for (int x = 0; x < 512; ++x) {
        if ((got->Row(y)[x] & 0xFFFFFF) != (want->Row(y)[x] & 0xFFFFFF)) ++differing;
        if ((want->Row(y)[x] & 0xFFFFFF) == (ground & 0xFFFFFF)) ++groundShown;
      }
    }
    EXPECT_EQ(differing, 0);
    // The ground shows through the transparent parts of the cells only.
    EXPECT_GT(groundShown, 512 * 288 - 48 * 48 * 2);
    EXPECT_LT(groundShown, 512 * 288 - 200);
    ReleaseHandle(actual);
    ReleaseHandle(expected);
  }
}

// ---------------------------------------------------------------------------
// A new game on the generated stage 1: run right in gear 2 and jump every
// 50 frames (and whenever stuck), with pictures at a few moments.

TEST(PlayerRunStage1, RunsAndJumpsThroughTheGeneratedStage) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frame();
  RequestedScene = SceneNewGame;
  game.Frame();
  game.Frames(60);
  game.SaveScreen("player_stage1_ready");
  // The ready prompt lifts the freeze; the stage population then makes the player.
  if (!game.RunUntil([] { return !FreezeFlag; }, 300)) {
    ADD_FAILURE() << "the ready prompt never lifted the freeze";
    FreezeFlag = false;
  }
  game.Frames(2);
  ASSERT_EQ(TaskCount[GroupPlayer], 1) << "the stage population made no player";
  auto* p = static_cast<GrompPlayerKorbTask*>(TaskList[GroupPlayer][0]);
  const MapStartPoint& start = LiveMap().startPoints[0];
  EXPECT_EQ(p->state, PhaseRun);
  EXPECT_TRUE(p->onGround);
  EXPECT_NEAR(p->x, start.scrollX + start.offsetX, 8.0);

  game.Tap(KeyRight);
  game.Hold(KeyRight);
  const double groundY = p->y;
  double lastX = p->x, maxY = p->y;
  int stuck = 0, jumpFrames = 0, landings = 0;
  bool wasOnGround = true, shotRun = false, shotHigh = false;
  auto shoot = [&](const std::string& name, int f) {
    game.SaveScreen("player_stage1_" + name);
    std::printf("[stage 1] %s, frame %d: x %.1f y %.1f gear %d cell (%d, %d) %s, camera (%d, %d)\n",
                name.c_str(), f, p->x, p->y, p->gear, p->srcX, p->srcY,
                p->onGround ? "on the ground" : "in the air", CameraX, CameraY);
  };
  int f = 1;
  for (; f <= 900 && p->x < MapPixelWidth - 600; ++f) {
    stuck = p->x - lastX < 0.5 ? stuck + 1 : 0;
    lastX = p->x;
    if (jumpFrames == 0 && p->onGround && (f % 50 == 0 || stuck >= 8)) jumpFrames = 14;
    if (jumpFrames > 0) {
      game.Hold(KeyZ);
      --jumpFrames;
    } else {
      game.Release(KeyZ);
    }
    // The stage's ghosts and hazard strips are not what this run is about.
    p->invincibleFrames = 2;
    game.Frame();
    ASSERT_EQ(p->state, PhaseRun) << "frame " << f;
    maxY = std::max(maxY, p->y);
    if (p->onGround && !wasOnGround) ++landings;
    wasOnGround = p->onGround;
    if (f == 30) shoot("jump", f);
    if (!shotRun && f > 100 && p->onGround && p->srcX == 96) {
      shoot("run", f);
      shotRun = true;
    }
    if (!shotHigh && p->onGround && p->y < groundY - 30) {
      shoot("high", f);
      shotHigh = true;
    }
  }
  shoot("end", f);
  EXPECT_EQ(p->gear, 2);
  EXPECT_GT(p->x - (start.scrollX + start.offsetX), 1500.0);
  EXPECT_LT(maxY + 48, MapPixelHeight);  // never fell out of the map
  EXPECT_GT(landings, 5);
}

}  // namespace
}  // namespace player_test
