// The speed gauge: its bar widths, what it draws at a speed level and a speed,
// its layers in play, the glide and shrink after the time-out, and the gauge
// of a real new game. Most tests run one gauge alone in an emptied title scene
// and draw it from a test sheet whose pictures are one-colour lines, so that
// every piece can be told by its colour.
#include "screens/speedometer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "actors/actor_state.h"
#include "actors/player.h"
#include "map/map_info.h"
#include "screens/status_display.h"
#include "screens/title.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/harness.h"

namespace {

using harness::FindTask;
using harness::Game;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kPurple = 0xFF4200BDu;  // the range, (66, 0, 189)
constexpr uint32_t kYellow = 0xFFFFFF00u;  // the fill

// The test sheet: each picture of the gauge is transparent but for its top
// row, which is one colour (in play, and after the time-out).
constexpr uint32_t kFrame = 0xFF102030u, kRepeat = 0xFF203040u, kEnd = 0xFF3040F0u;
constexpr uint32_t kTick = 0xFFF0F0F0u, kCentre = 0xFF50A050u, kTopGear = 0xFFF05010u;
constexpr uint32_t kTimeUpEnd = 0xFF803030u, kTimeUpTick = 0xFF804040u, kTimeUpCentre = 0xFF805050u;
constexpr uint32_t kMark = 0xFF10F0A0u, kOutside = 0xFFFF00FFu;

int32_t MakeTestSheet() {
  constexpr int kSize = 512;
  std::vector<uint32_t> px(kSize * kSize, 0);
  auto line = [&](int x, int y, int w, uint32_t c) {
    for (int i = 0; i < w; ++i) px[static_cast<size_t>(y * kSize + x + i)] = c;
  };
  line(0, 480, 16, kFrame);
  line(16, 480, 16, kRepeat);
  line(32, 480, 20, kEnd);
  line(56, 480, 4, kTick);
  line(0, 464, 32, kCentre);
  line(0, 496, 48, kTopGear);
  line(176, 480, 32, kFrame);
  line(208, 480, 20, kTimeUpEnd);
  line(232, 480, 4, kTimeUpTick);
  line(176, 464, 32, kTimeUpCentre);
  // Row 15 of each picture: a mark in its first column, so that a mirrored
  // picture shows it in its last.
  for (int x : {0, 16, 32, 56, 176, 192, 208, 232}) line(x, 495, 1, kMark);
  line(0, 479, 1, kMark);
  line(176, 479, 1, kMark);
  line(0, 511, 1, kMark);
  // Beside each picture, a colour no drawing may show.
  for (int x : {52, 60, 228, 236}) line(x, 480, 4, kOutside);
  line(32, 464, 4, kOutside);
  line(208, 464, 4, kOutside);
  line(48, 496, 4, kOutside);
  return inspect::MakeGraphFromPixels(kSize, kSize, px);
}

// Columns of a screen row that hold the colour.
std::vector<int> ColumnsOf(const Game& game, int y, uint32_t colour) {
  std::vector<int> xs;
  for (int x = 0; x < kLogicalWidth; ++x)
    if (game.ScreenPixel(x, y) == colour) xs.push_back(x);
  return xs;
}

// The left columns of the runs of a colour on a row.
std::vector<int> RunStarts(const Game& game, int y, uint32_t colour) {
  std::vector<int> starts;
  for (int x = 0; x < kLogicalWidth; ++x)
    if (game.ScreenPixel(x, y) == colour && game.ScreenPixel(x - 1, y) != colour)
      starts.push_back(x);
  return starts;
}

// One gauge alone in the title scene (the title task is gone), drawn from the
// test sheet, with the player's mirrors at rest.
class Gauge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);
    FindTask<VexoTitleScreenTask>()->dead = true;
    game.Frame();
    EnsureSpeedometer();
    gauge = FindTask<KorbSpeedometerTask>();
    ASSERT_NE(gauge, nullptr);
    gauge->graph = MakeTestSheet();
    PlayerSpeed = 0.0;
    PlayerGear = 0;
  }
  // The top row of the bar and a row inside it, as drawn now.
  int Top() const { return static_cast<int>(gauge->y) - CameraY; }
  Game game;
  KorbSpeedometerTask* gauge = nullptr;
};

TEST(SpeedGauge, HalfWidthsOfTheGearsInDoubleArithmetic) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  EnsureSpeedometer();
  const KorbSpeedometerTask& gauge = *FindTask<KorbSpeedometerTask>();
  const int32_t expected[21] = {0,   30,  54,  72,  84,  92,  100, 108, 116, 124, 132,
                                140, 148, 156, 164, 172, 180, 184, 188, 192, 196};
  double player[kGearCount];
  BuildSpeedTable(player);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(gauge.halfWidths[i], expected[i]) << "gear " << i;
    EXPECT_EQ(gauge.speedTable[i], player[i]) << "gear " << i;  // the player's very speeds
  }
  EXPECT_EQ(gauge.y, 256);
  EXPECT_EQ(gauge.drawLayer, 18);
  EXPECT_EQ(gauge.group, GroupGeneral);
}

TEST_F(Gauge, OnlyOneGaugeAtATimeAndTheTeardownEndsIt) {
  EnsureSpeedometer();
  EnsureSpeedometer();
  int gauges = 0;
  for (int i = 0; i < TaskCount[GroupGeneral]; ++i)
    if (dynamic_cast<KorbSpeedometerTask*>(TaskList[GroupGeneral][i])) ++gauges;
  EXPECT_EQ(gauges, 1);
  EXPECT_TRUE(SpeedometerAlive);
  RequestedScene = SceneTitle;
  game.Frame();
  EXPECT_FALSE(SpeedometerAlive);
  EXPECT_EQ(FindTask<KorbSpeedometerTask>(), nullptr);
}

TEST_F(Gauge, RangeEndsAndTicksFollowTheSpeedLevel) {
  struct Case {
    int level;
    int rangeLeft, rangeRight;  // half-open
    std::vector<int> ticks;     // where the tick pictures start
  };
  std::vector<int> ticks20;
  const int widths[] = {30,  54,  72,  84,  92,  100, 108, 116, 124, 132,
                        140, 148, 156, 164, 172, 180, 184, 188, 192};
  for (int i = 18; i >= 0; --i) ticks20.push_back(252 - widths[i]);
  for (int w : widths) ticks20.push_back(256 + w);
  const Case cases[] = {
      {2, 200, 312, {222, 286}},
      {1, 224, 288, {}},
      {20, 58, 454, ticks20},
      {0, 254, 258, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SpeedLevel = c.level;
    game.Frame();
    const int inside = Top() + 8;
    EXPECT_EQ(ColumnsOf(game, inside, kPurple).front(), c.rangeLeft);
    EXPECT_EQ(ColumnsOf(game, inside, kPurple).back(), c.rangeRight - 1);
    EXPECT_EQ(ColumnsOf(game, inside, kPurple).size(),
              static_cast<size_t>(c.rangeRight - c.rangeLeft));
    // Four pixels per tick, at exactly the expected places.
    EXPECT_EQ(ColumnsOf(game, Top(), kTick).size(), 4 * c.ticks.size());
    for (int x : c.ticks)
      for (int dx = 0; dx < 4; ++dx) EXPECT_EQ(game.ScreenPixel(x + dx, Top()), kTick) << x;
    // The centre piece stands over the middle; the ends close the bar 4
    // pixels beyond the range. (At level 0 the centre covers the ends, and
    // the top-gear sprite, shown at every gear, half the centre.)
    if (c.level > 0) {
      EXPECT_EQ(ColumnsOf(game, Top(), kCentre).size(), 32u);
      EXPECT_EQ(game.ScreenPixel(240, Top()), kCentre);
      const int w = gauge->halfWidths[c.level];
      EXPECT_EQ(game.ScreenPixel(w + 261, Top()), kEnd);
      EXPECT_EQ(game.ScreenPixel(w + 262, Top()), kBlack);
      EXPECT_EQ(game.ScreenPixel(250 - w, Top()), kEnd);
      EXPECT_EQ(game.ScreenPixel(249 - w, Top()), kBlack);
    }
  }
}

TEST_F(Gauge, TheFillGrowsFromTheMiddleTowardsTheRunningSide) {
  struct Case {
    double speed;
    int from, to;  // half-open; from == to: no fill
  };
  const Case cases[] = {{2.7, 258, 312}, {-2.7, 200, 254}, {0.0, 0, 0},     {0.04, 0, 0},
                        {1.5, 258, 288}, {0.5, 258, 268},  {-0.5, 244, 254}};
  SpeedLevel = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    PlayerSpeed = c.speed;
    game.Frame();
    const std::vector<int> yellow = ColumnsOf(game, Top() + 8, kYellow);
    ASSERT_EQ(yellow.size(), static_cast<size_t>(c.to - c.from));
    if (!yellow.empty()) {
      EXPECT_EQ(yellow.front(), c.from);
      EXPECT_EQ(yellow.back(), c.to - 1);
    }
    EXPECT_EQ(ColumnsOf(game, Top(), kYellow).size(), 0u);  // rows 1 to 14 only
    EXPECT_EQ(ColumnsOf(game, Top() + 15, kYellow).size(), 0u);
    EXPECT_EQ(ColumnsOf(game, Top() + 14, kYellow).size(), yellow.size());
    EXPECT_EQ(ColumnsOf(game, Top() + 1, kYellow), yellow);
    EXPECT_EQ(ColumnsOf(game, Top() - 1, kYellow).size(), 0u);
  }
}

TEST_F(Gauge, TheTopGearSpriteBlinksOnTheRunningSide) {
  struct Case {
    int level, gear;
    int x;  // -1: not shown
  };
  const Case cases[] = {{2, 2, 313},   {2, -2, 151}, {2, 0, -1}, {2, 1, -1}, {0, 0, 205},
                        {20, 20, 455}, {20, -20, 9}, {3, 2, -1}, {1, 1, 289}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level * 100 + c.gear);
    SpeedLevel = c.level;
    PlayerGear = c.gear;
    int shown = 0;
    std::vector<bool> seen;
    for (int frame = 0; frame < 8; ++frame) {
      game.Frame();
      const bool on = gauge->frameCounter % 4 < 2;
      const std::vector<int> top = RunStarts(game, Top(), kTopGear);
      seen.push_back(!top.empty());
      if (c.x < 0 || !on) {
        EXPECT_TRUE(top.empty()) << frame;
      } else {
        EXPECT_EQ(top, std::vector<int>{c.x}) << frame;
        ++shown;
      }
    }
    EXPECT_EQ(shown, c.x < 0 ? 0 : 4);  // two frames on, two off
    if (c.x >= 0) {
      for (size_t i = 0; i + 2 < seen.size(); ++i) EXPECT_NE(seen[i], seen[i + 2]) << i;
    }
  }
}

TEST_F(Gauge, LayerFourForItsFirst40UpdatesThenBehindTheActorsAndAboveTheGoalFade) {
  for (int update = 1; update <= 45; ++update) {
    game.Frame();
    EXPECT_EQ(gauge->drawLayer, update <= 40 ? 4 : 18) << update;
  }
  GoalProgress = GoalInside;
  game.Frame();
  EXPECT_EQ(gauge->drawLayer, 18);
  GoalProgress = GoalClosed;
  game.Frame();
  EXPECT_EQ(gauge->drawLayer, 3);
  GoalProgress = GoalNone;
}

TEST_F(Gauge, OtherFreezesHoldItAsItIsBlinkIncluded) {
  SpeedLevel = 2;
  PlayerGear = 2;
  game.Frames(3);
  const int32_t frames = gauge->frameCounter;
  const std::vector<int> top = RunStarts(game, Top(), kTopGear);
  struct Case {
    int32_t timeLeft;
    bool paused;
  };
  // The ready prompt or a miss, a pause, and a pause after the time-out.
  for (const Case c : {Case{5000, false}, Case{1, false}, Case{5000, true}, Case{0, true}}) {
    FreezeFlag = true;
    Paused = c.paused;
    TimeLeft = c.timeLeft;
    game.Frames(6);
    EXPECT_EQ(gauge->state, SpeedometerInPlay);
    EXPECT_EQ(gauge->frameCounter, frames);
    EXPECT_EQ(gauge->y, 256);
    EXPECT_EQ(RunStarts(game, Top(), kTopGear), top);
    EXPECT_EQ(ColumnsOf(game, Top() + 8, kPurple).size(), 112u);
  }
}

TEST_F(Gauge, AfterTheTimeOutItGlidesUpAndShrinksWithTheSpeedBonus) {
  SpeedLevel = 3;
  PlayerSpeed = 3.0;
  PlayerGear = 3;
  game.Frames(50);
  // What the time-out leaves for the results: no time, the world frozen.
  TimeLeft = 0;
  FreezeFlag = true;
  const int glide[] = {256, 253, 250, 247, 244, 240, 237, 234, 231, 228, 224,
                       221, 218, 215, 212, 208, 205, 202, 199, 196, 192, 192};
  for (int i = 0; i < 22; ++i) {
    game.Frame();
    EXPECT_EQ(gauge->y, glide[i]) << i;
    EXPECT_EQ(gauge->state, SpeedometerTimeUp);
    EXPECT_EQ(gauge->srcX, 176);
    EXPECT_EQ(gauge->drawLayer, 3);
  }
  // Only the frame pictures of the time-up: no range, fill or top-gear sprite.
  EXPECT_EQ(ColumnsOf(game, 200, kPurple).size(), 0u);
  EXPECT_EQ(ColumnsOf(game, 200, kYellow).size(), 0u);
  EXPECT_EQ(RunStarts(game, 192, kTopGear).size(), 0u);
  EXPECT_EQ(game.ScreenPixel(240, 192), kTimeUpCentre);
  // A pause in the results holds it.
  Paused = true;
  game.Frames(3);
  EXPECT_EQ(gauge->frameCounter, 22);
  Paused = false;
  // Each step of the speed bonus takes one tick pair away; at 0 it is gone.
  for (int level = 3; level >= 1; --level) {
    SpeedLevel = level;
    game.Frame();
    EXPECT_EQ(RunStarts(game, 192, kTimeUpTick).size(), static_cast<size_t>(2 * (level - 1)));
    EXPECT_EQ(gauge->drawLayer, 3);
  }
  SpeedLevel = 0;
  game.Frame();
  EXPECT_EQ(gauge->drawLayer, 0);
  for (int x = 0; x < kLogicalWidth; ++x) ASSERT_EQ(game.ScreenPixel(x, 192), kBlack) << x;
}

TEST(SpeedGaugeInAGame, MadeByTheNewGameBeforeTheStatusDisplayAndShownInPlay) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  RequestedScene = SceneNewGame;
  game.Frame();
  KorbSpeedometerTask* gauge = FindTask<KorbSpeedometerTask>();
  ASSERT_NE(gauge, nullptr);
  EXPECT_TRUE(SpeedometerAlive);
  ASSERT_NE(FindTask<KorbStatusDispTask>(), nullptr);
  EXPECT_LT(gauge->groupIndex, FindTask<KorbStatusDispTask>()->groupIndex);
  // It waits in layer 18 while the ready prompt keeps the world frozen.
  ASSERT_TRUE(game.RunUntil([] { return !FreezeFlag; }, 400));
  EXPECT_EQ(gauge->drawLayer, 18);
  EXPECT_EQ(gauge->frameCounter, 0);
  game.Frame();
  EXPECT_EQ(gauge->drawLayer, 4);
  // The gauge takes the camera's y off although it is a screen picture: right
  // because the stage maps are 18 rows, the screen's height, so the view never
  // scrolls vertically.
  EXPECT_EQ(LiveMap().heightTiles, 18);
  game.Hold(harness::KeyRight);
  for (int i = 0; i < 90; ++i) {
    game.Frame();
    ASSERT_EQ(CameraY, 0);
  }
  EXPECT_GT(PlayerSpeed, 0.0);
  game.SaveScreen("speedometer_in_play");
}

// The pictures of the gauge painted in their order onto the top row and the
// bottom row (15) of the bar, as the rules place them: each picture's colour
// across its top row, its mark in the first column of its bottom row (the
// last when mirrored), black elsewhere.
struct Rows {
  std::vector<uint32_t> top = std::vector<uint32_t>(kLogicalWidth, kBlack);
  std::vector<uint32_t> bottom = std::vector<uint32_t>(kLogicalWidth, kBlack);
  void Piece(int x, int w, uint32_t colour, bool mirrored) {
    for (int i = x; i < x + w; ++i)
      if (i >= 0 && i < kLogicalWidth) top[static_cast<size_t>(i)] = colour;
    const int mark = mirrored ? x + w - 1 : x;
    if (mark >= 0 && mark < kLogicalWidth) bottom[static_cast<size_t>(mark)] = kMark;
  }
};

Rows ExpectedRows(const int32_t* halfWidths, int level, bool timeUp, int gear, bool blinkOn) {
  Rows r;
  const int w = halfWidths[level];
  const uint32_t repeat = timeUp ? kFrame : kRepeat;
  const uint32_t end = timeUp ? kTimeUpEnd : kEnd, tick = timeUp ? kTimeUpTick : kTick;
  r.Piece(258, 16, kFrame, false);
  r.Piece(238, 16, kFrame, true);
  for (int o = 16; o < w - 16; o += 16) {
    r.Piece(258 + o, 16, repeat, false);
    r.Piece(238 - o, 16, repeat, false);
  }
  r.Piece(w + 242, 20, end, false);
  r.Piece(250 - w, 20, end, true);
  r.Piece(240, 32, timeUp ? kTimeUpCentre : kCentre, false);
  for (int i = 1; i < level; ++i) {
    r.Piece(256 + halfWidths[i], 4, tick, false);
    r.Piece(252 - halfWidths[i], 4, tick, false);
  }
  if (!timeUp && blinkOn && std::abs(gear) >= level)
    r.Piece(gear > 0 ? w + 259 : 205 - w, 48, kTopGear, false);
  return r;
}

// The screen row y against the expected pixels, naming the first that differs.
::testing::AssertionResult RowIs(const Game& game, int y, const std::vector<uint32_t>& want) {
  for (int x = 0; x < kLogicalWidth; ++x)
    if (game.ScreenPixel(x, y) != want[static_cast<size_t>(x)])
      return ::testing::AssertionFailure()
             << "pixel (" << x << ", " << y << ") is 0x" << std::hex << game.ScreenPixel(x, y)
             << ", expected 0x" << want[static_cast<size_t>(x)];
  return ::testing::AssertionSuccess();
}

// Every picture of the gauge in place, pixel by pixel along its top and
// bottom rows, mirrored where the rules say, 16 rows high, in play and after
// the time-out.
TEST_F(Gauge, EveryPictureStandsInPlaceAndFacesItsWay) {
  struct Case {
    int level, gear;
  } cases[] = {{1, 1}, {2, -2}, {7, 3}, {19, 0}, {20, 20}, {20, -20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level * 100 + c.gear);
    SpeedLevel = c.level;
    PlayerGear = c.gear;
    for (int frame = 0; frame < 2; ++frame) {  // the top-gear sprite on and off
      game.Frame();
      const bool on = gauge->frameCounter % 4 < 2;
      const Rows want = ExpectedRows(gauge->halfWidths, c.level, false, c.gear, on);
      EXPECT_TRUE(RowIs(game, Top(), want.top)) << frame;
      EXPECT_TRUE(RowIs(game, Top() + 15, want.bottom)) << frame;
      EXPECT_TRUE(RowIs(game, Top() + 16, std::vector<uint32_t>(kLogicalWidth, kBlack))) << frame;
      // The range fills rows 1 to 14, not the row above the bar.
      EXPECT_TRUE(RowIs(game, Top() - 1, std::vector<uint32_t>(kLogicalWidth, kBlack))) << frame;
      const size_t range = 4 + 2 * static_cast<size_t>(gauge->halfWidths[c.level]);
      EXPECT_EQ(ColumnsOf(game, Top() + 1, kPurple).size(), range) << frame;
      game.Frame();
    }
  }
  TimeLeft = 0;
  FreezeFlag = true;
  for (int level : {7, 2}) {
    SCOPED_TRACE(level);
    SpeedLevel = level;
    game.Frames(25);
    ASSERT_EQ(Top(), 192);
    const Rows want = ExpectedRows(gauge->halfWidths, level, true, 0, false);
    EXPECT_TRUE(RowIs(game, Top(), want.top));
    EXPECT_TRUE(RowIs(game, Top() + 15, want.bottom));
    EXPECT_TRUE(RowIs(game, Top() + 16, std::vector<uint32_t>(kLogicalWidth, kBlack)));
  }
}

}  // namespace
