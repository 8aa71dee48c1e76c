// The player's pounce: the choice among the offered target points, the dash
// and its speed by the speed level, the arrival and the hovering after it,
// pouncing again, the jump that ends a pounce and wins over the next one, the
// chain after an eaten ghost (also before any pounce), the gear it leaves, the
// target range and the aim beam, also at points off the screen, and neither
// beam nor pounce when no point is offered. Every case runs unscrolled and
// scrolled.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "shell/sheets.h"
#include "tests/actors/player_fixture.h"

namespace player_test {
namespace {

using harness::KeyX;
using harness::KeyZ;

void Flat(Terrain& t) { t.Floor(); }

class PlayerPounce : public ::testing::TestWithParam<View> {
 protected:
  // Offers a point of the given kind at a local position, as the ghosts, rows
  // and balls do after the player's update.
  static void Offer(PlayerWorld& w, int32_t* point, double localX, double localY) {
    point[0] = static_cast<int32_t>(localX) + w.OffX();
    point[1] = static_cast<int32_t>(localY) + w.OffY();
  }
  // The player's centre in local coordinates.
  static double CentreX(PlayerWorld& w) { return w.LocalX() + 24; }
  static double CentreY(PlayerWorld& w) { return w.LocalY() + 24; }
  // A pounce at a fruit ahead and above, three frames into its flight.
  static void StartFlight(PlayerWorld& w) {
    w.Frame();
    Offer(w, FruitTargetPoint, CentreX(w) + 160, CentreY(w) - 60);
    w.Press(KeyX);
    w.Release(KeyX);
    w.Frames(3);
  }
  // What `draw` puts on a black 512 x 288 target, without the alpha channel.
  static std::vector<uint32_t> OnBlack(const std::function<void()>& draw) {
    const int32_t before = inspect::CurrentDrawTarget();
    const int32_t target = MakeOffscreen(512, 288, false);
    EXPECT_GE(target, 0);
    SetDrawTarget(target);
    ClearDrawTarget();
    draw();
    SetDrawTarget(before);
    std::vector<uint32_t> px;
    if (const plat::Surface* s = inspect::GraphPixels(target))
      for (const uint32_t c : s->px) px.push_back(c & 0xFFFFFF);
    ReleaseHandle(target);
    return px;
  }
  // The player as its Draw should show it: with `beam`, eight additive (80)
  // white segments from the sprite's middle to 80 %, 70 %, ... 10 % of the
  // way to the target, 1 to 15 pixels thick; then the sprite over them.
  static void DrawExpected(const GrompPlayerKorbTask& p, bool beam) {
    const int sx = static_cast<int>(std::trunc(p.x)) - CameraX;
    const int sy = static_cast<int>(std::trunc(p.y)) - CameraY;
    const double cx = p.x + 24, cy = p.y + 24;
    if (beam) {
      SetBlend(BlendAdd, 80);
      for (int k = 8; k >= 1; --k) {
        const int toX = static_cast<int>(std::trunc(cx + (p.targetX - cx) * k / 10)) - CameraX;
        const int toY = static_cast<int>(std::trunc(cy + (p.targetY - cy) * k / 10)) - CameraY;
        DrawSegment(sx + 24, sy + 24, toX, toY, MakeColour(255, 255, 255), 17 - 2 * k);
      }
      SetBlend(BlendNone, 0);
    }
    DrawPart(sx, sy, p.srcX, p.srcY, 48, 48, CommonSheet, true, p.flip, false);
  }
  static int Differing(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    if (got.size() != want.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < got.size(); ++i) n += got[i] != want[i];
    return n;
  }
  // Pixels of the beam alone on black (80 in every channel), and pixels drawn at all.
  static int Counted(const std::vector<uint32_t>& px, bool beamOnly) {
    int n = 0;
    for (const uint32_t c : px) n += beamOnly ? c == 0x505050u : c != 0;
    return n;
  }
  static void ExpectNoTarget(const GrompPlayerKorbTask& p) {
    EXPECT_EQ(p.targetKind, TargetNone);
    EXPECT_EQ(p.targetX, -200);
    EXPECT_EQ(p.targetY, -200);
    EXPECT_FALSE(p.showBeam);
    for (const int32_t* point : {ChaserTargetPoint, FruitTargetPoint, PowerBallTargetPoint}) {
      EXPECT_EQ(point[0], -200);
      EXPECT_EQ(point[1], -200);
    }
  }
};
INSTANTIATE_TEST_SUITE_P(Player, PlayerPounce, ::testing::ValuesIn(kViews), ViewName);

TEST_P(PlayerPounce, AGhostBeatsANearerFruitAndAFruitABall) {
  struct Case {
    bool chaser, fruit, ball;
    int32_t kind;
  };
  for (const Case& c :
       {Case{true, true, true, TargetChaser}, Case{false, true, true, TargetFruit},
        Case{false, false, true, TargetPowerBall}, Case{false, false, false, TargetNone}}) {
    PlayerWorld w(GetParam(), Flat);
    w.Frame();
    if (c.chaser) Offer(w, ChaserTargetPoint, 300, 100);
    if (c.fruit) Offer(w, FruitTargetPoint, 150, 150);
    if (c.ball) Offer(w, PowerBallTargetPoint, 140, 160);
    w.Frame();
    EXPECT_EQ(w.P().targetKind, c.kind);
    EXPECT_EQ(w.P().showBeam, c.kind != TargetNone);
    // Every offer is used up by the search.
    for (const int32_t* point : {ChaserTargetPoint, FruitTargetPoint, PowerBallTargetPoint}) {
      EXPECT_EQ(point[0], -200);
      EXPECT_EQ(point[1], -200);
    }
  }
}

TEST_P(PlayerPounce, OnlyPointsInsideTheViewAndAMarginCount) {
  struct Case {
    int dx, dy;  // from the view's top-left corner
    bool counts;
  };
  const Case cases[] = {{527, 100, true}, {528, 100, false}, {-15, 100, true}, {-16, 100, false},
                        {200, -15, true}, {200, -16, false}, {200, 303, true}, {200, 304, false}};
  PlayerWorld w(GetParam(), Flat);
  w.Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    FruitTargetPoint[0] = CameraX + c.dx;
    FruitTargetPoint[1] = CameraY + c.dy;
    w.Frame();
    EXPECT_EQ(w.P().targetKind, c.counts ? TargetFruit : TargetNone);
  }
  // Without a target an action press does nothing.
  w.Press(KeyX);
  EXPECT_EQ(w.P().state, PhaseRun);
}

TEST_P(PlayerPounce, HundredPixelsAtSpeedLevelTwo) {
  PlayerWorld w(GetParam(), Flat);
  w.Frame();
  GrompPlayerKorbTask& p = w.P();
  const double startX = w.LocalX(), startY = w.LocalY();
  Offer(w, FruitTargetPoint, CentreX(w) + 100, CentreY(w));
  w.Press(KeyX);  // frame 0 of the pounce
  w.Release(KeyX);
  EXPECT_EQ(p.state, PhasePounce);
  EXPECT_EQ(p.pounceFrames, 12);
  EXPECT_EQ(p.pounceKind, TargetFruit);
  EXPECT_DOUBLE_EQ(p.vx, 8.0);
  EXPECT_EQ(w.LocalX(), startX + 8);
  EXPECT_FALSE(PounceArrived);
  for (int f = 1; f <= 11; ++f) {
    w.Frame();
    EXPECT_FALSE(PounceArrived) << "frame " << f;  // the target ghost waits for the arrival
  }
  EXPECT_EQ(w.LocalX(), startX + 96);  // 8 pixels in each of frames 0 to 11
  w.Frame();                           // frame 12: the remaining 4 pixels at once
  EXPECT_EQ(w.LocalX(), startX + 100);
  EXPECT_EQ(w.LocalY(), startY);
  EXPECT_TRUE(PounceArrived);
  for (int f = 13; f <= 27; ++f) {
    w.Frame();
    ASSERT_EQ(p.state, PhasePounce) << f;
    ASSERT_EQ(w.LocalY(), startY) << f;  // hovering: no gravity
  }
  w.Frame();  // frame 28
  EXPECT_EQ(p.state, PhaseRun);
  // The pounce ahead left the player one gear up.
  EXPECT_EQ(p.gear, 1);
  // The run goes on afresh: off the ground in frame 29 (no step, no jump),
  // the landing in 30, steps from 31; the speed of gear 1 is kept for 19
  // frames with right up, counted from the end of the pounce.
  w.Press(KeyZ);  // frame 29
  w.Release(KeyZ);
  EXPECT_FALSE(p.onGround);
  EXPECT_GE(p.vy, 0.0);
  EXPECT_EQ(p.runFrames, 0);
  w.Frame();  // 30
  EXPECT_TRUE(p.onGround);
  EXPECT_EQ(p.runFrames, 0);
  for (int f = 31; f <= 47; ++f) {
    w.Frame();
    ASSERT_EQ(p.runFrames, f - 30) << "frame " << f;
    ASSERT_EQ(p.speed, 1.5) << "frame " << f;
  }
  w.Frame();  // 48
  EXPECT_NEAR(p.speed, 1.3, 1e-9);
}

TEST_P(PlayerPounce, GearAndFacingAfterThePounce) {
  struct Case {
    const char* name;
    bool facingLeft;
    int gear;
    double dx, dy;  // the target from the player's centre
    int wantGear;
    double wantSpeed;
    bool wantLeft;
  };
  const Case cases[] = {
      {"ahead at gear 5", false, 5, 60, 0, 6, 5.0, false},
      {"behind", false, 5, -60, 0, -1, -1.5, true},
      {"behind, facing left", true, -3, 60, 0, 1, 1.5, false},
      {"straight above", false, 3, 0.5, -60, 4, 4.2, false},
      {"ahead at the top gear", false, 8, 60, -10, 8, 5.8000000000000016, false},
      {"ahead, facing left at the top gear", true, -8, -60, 10, -8, -5.8000000000000016, true},
      {"ahead, facing left", true, -3, -60, 0, -4, -4.2, true},
      {"on the centre itself", false, 2, 0, 0, 3, 3.6000000000000001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    p.speedLevel = 8;
    w.Frame();
    p.gear = c.gear;
    p.speed = c.gear < 0 ? -p.speedTable[-c.gear] : p.speedTable[c.gear];
    p.flip = c.facingLeft;
    const double x0 = w.LocalX(), y0 = w.LocalY();
    Offer(w, FruitTargetPoint, CentreX(w) + c.dx, CentreY(w) + c.dy);
    w.Press(KeyX);
    EXPECT_EQ(p.gear, c.wantGear);
    EXPECT_DOUBLE_EQ(p.speed, c.wantSpeed);
    EXPECT_EQ(p.flip, c.wantLeft);
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
    if (c.dx == 0 && c.dy == 0) {
      // Straight down at the pounce speed, but it arrives at once where it
      // stands; the press that started it also ends it, as a press in the
      // hover without a new target does.
      EXPECT_EQ(p.pounceFrames, 0);
      EXPECT_EQ(w.LocalX(), x0);
      EXPECT_EQ(w.LocalY(), y0);
      EXPECT_EQ(p.state, PhaseRun);
      EXPECT_EQ(p.airJumpFrames, 19);
    } else {
      EXPECT_EQ(p.state, PhasePounce);
    }
  }
}

// The pounce speed is the speed table's entry for the speed level, at least
// 8, whatever gear the player runs in: a target 100 pixels ahead is reached
// in trunc(100 / v) frames.
TEST_P(PlayerPounce, SpeedOfThePounceByTheSpeedLevelNotTheGear) {
  struct Case {
    int speedLevel, gear;
    double v;
    int frames;
  };
  const Case cases[] = {{2, 0, 8.0, 12},   {13, 13, 8.0, 12}, {14, 1, 8.2, 12},
                        {15, 15, 8.6, 11}, {16, 3, 9.0, 11},  {17, 17, 9.2, 10},
                        {18, 0, 9.4, 10},  {19, 8, 9.6, 10},  {20, 1, 9.8, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed level " << c.speedLevel << " gear " << c.gear);
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    p.speedLevel = c.speedLevel;
    w.Frame();
    p.gear = c.gear;
    p.speed = p.speedTable[c.gear];
    const double x0 = w.LocalX();
    Offer(w, FruitTargetPoint, CentreX(w) + 100, CentreY(w));
    w.Press(KeyX);
    w.Release(KeyX);
    EXPECT_DOUBLE_EQ(p.vx, c.v);
    EXPECT_EQ(p.vy, 0.0);
    EXPECT_EQ(p.pounceFrames, c.frames);
    EXPECT_DOUBLE_EQ(w.LocalX(), x0 + c.v);  // the first frame's step
  }
}

// A jump buffered by a jump press that ended a pounce wins over an action
// press in the next frame: the player jumps and does not pounce.
TEST_P(PlayerPounce, ABufferedJumpIsTakenBeforeAPounce) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  StartFlight(w);
  w.Press(KeyZ);  // ends the flight with a buffered jump
  w.Release(KeyZ);
  ASSERT_EQ(p.state, PhaseRun);
  ASSERT_TRUE(p.bufferedJump);
  w.ClearSounds();
  Offer(w, FruitTargetPoint, CentreX(w) + 60, CentreY(w));
  w.Press(KeyX);
  w.Release(KeyX);
  EXPECT_EQ(p.state, PhaseRun);
  EXPECT_EQ(w.SePlays(SePounce), 0);
  EXPECT_EQ(w.SePlays(SeJump), 1);
  EXPECT_LT(p.vy, 0.0);
  EXPECT_FALSE(p.bufferedJump);
}

// A ghost eaten before this player ever pounced: the hover it starts has no
// end of its own; a press of action into nothing or of jump ends it.
TEST_P(PlayerPounce, AChainBeforeAnyPounceHoversUntilAPress) {
  for (const int key : {KeyX, KeyZ}) {
    SCOPED_TRACE(key == KeyX ? "action" : "jump");
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Frames(3);
    GhostJustEaten = true;
    w.Frame();
    ASSERT_EQ(p.state, PhasePounce);
    const double x0 = w.LocalX(), y0 = w.LocalY();
    w.Frames(100);
    EXPECT_EQ(p.state, PhasePounce);
    EXPECT_TRUE(PounceArrived);
    EXPECT_EQ(w.LocalX(), x0);
    EXPECT_EQ(w.LocalY(), y0);  // no gravity while hovering
    w.ClearSounds();
    w.Press(key);
    w.Release(key);
    EXPECT_EQ(p.state, PhaseRun);
    if (key == KeyX) {
      EXPECT_EQ(p.airJumpFrames, 19);  // a jump in the air may follow
    } else {
      w.Frame();  // the buffered jump, from where it hovered
      EXPECT_EQ(w.SePlays(SeJump), 1);
      EXPECT_LT(p.vy, 0.0);
    }
  }
}

TEST_P(PlayerPounce, PouncingAgainFromTheHover) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  Offer(w, FruitTargetPoint, CentreX(w) + 40, CentreY(w) - 40);
  w.Press(KeyX);
  w.Release(KeyX);
  w.Frames(8);  // arrived (frames 0 to 6 of flight, the arrival in 7) and hovering
  ASSERT_TRUE(PounceArrived);
  // A press with a target: the next frame is the first of a new pounce.
  Offer(w, ChaserTargetPoint, CentreX(w) + 50, CentreY(w));
  w.Press(KeyX);
  w.Release(KeyX);
  EXPECT_EQ(p.state, PhasePounce);
  EXPECT_EQ(p.frameCounter, 0);
  const double x0 = w.LocalX();
  w.Frame();
  EXPECT_EQ(p.pounceKind, TargetChaser);
  EXPECT_DOUBLE_EQ(w.LocalX(), x0 + 8);
  // A press without a target ends the pounce with 19 frames for a jump in the air.
  w.Frames(10);
  ASSERT_TRUE(PounceArrived);
  w.Press(KeyX);
  w.Release(KeyX);
  EXPECT_EQ(p.state, PhaseRun);
  w.Frames(5);
  const double yBefore = p.vy;
  w.Press(KeyZ);
  EXPECT_LT(p.vy, 0.0);
  EXPECT_GT(yBefore, 0.0);  // falling before the jump
}

// After a press in the hover with no target a jump is taken in the air in
// the next 19 frames, not in the 20th.
TEST_P(PlayerPounce, AirJumpWithinNineteenFramesOfAPressIntoNothing) {
  for (int wait : {19, 20}) {
    SCOPED_TRACE(wait);
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    Offer(w, FruitTargetPoint, CentreX(w), CentreY(w) - 100);
    w.Press(KeyX);
    w.Release(KeyX);
    w.Frames(13);  // arrived 100 pixels up and hovering
    ASSERT_TRUE(PounceArrived);
    w.Press(KeyX);
    w.Release(KeyX);
    ASSERT_EQ(p.state, PhaseRun);
    w.Frames(wait - 1);
    ASSERT_FALSE(p.onGround);
    w.ClearSounds();
    w.Press(KeyZ);
    EXPECT_EQ(w.SePlays(SeJump), wait <= 19 ? 1 : 0);
    EXPECT_EQ(p.vy < 0, wait <= 19);
  }
}

TEST_P(PlayerPounce, AJumpPressEndsTheFlight) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  StartFlight(w);
  const double x0 = w.LocalX(), y0 = w.LocalY();
  w.Press(KeyZ);  // moves once more, then hands over to the run
  EXPECT_EQ(p.state, PhaseRun);
  EXPECT_TRUE(p.bufferedJump);
  const double x1 = w.LocalX(), y1 = w.LocalY();
  EXPECT_GT(x1, x0);
  EXPECT_LT(y1, y0);
  w.Frame();  // the jump starts in the air
  EXPECT_FALSE(p.bufferedJump);
  EXPECT_LT(p.vy, 0.0);
}

TEST_P(PlayerPounce, AnEatenGhostIsNotSnappedTo) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  const double tx = CentreX(w) + 76, ty = CentreY(w) - 4;
  Offer(w, ChaserTargetPoint, tx, ty);
  w.Press(KeyX);
  w.Release(KeyX);
  ASSERT_EQ(p.pounceFrames, 9);
  w.Frames(5);
  GhostJustEaten = true;  // the ghost came to the player during the flight
  w.Frames(4);            // frame 9: the arrival
  EXPECT_FALSE(GhostJustEaten);
  EXPECT_NE(CentreX(w), tx);  // left where the flight took it
  EXPECT_TRUE(PounceArrived);
  // While running, an eaten ghost starts the hover at once, after an earlier
  // pounce for 16 frames.
  w.Frames(16);
  ASSERT_EQ(p.state, PhaseRun);
  w.Frames(3);
  const double y0 = w.LocalY();
  GhostJustEaten = true;
  w.Frame();
  EXPECT_EQ(p.state, PhasePounce);
  EXPECT_FALSE(GhostJustEaten);
  EXPECT_EQ(w.LocalY(), y0);
  w.Frames(15);
  EXPECT_EQ(p.state, PhasePounce);
  w.Frame();
  EXPECT_EQ(p.state, PhaseRun);
}

TEST_P(PlayerPounce, TargetRangeGrowsWithTheSpeedLevel) {
  PlayerWorld w(GetParam(), Flat);
  for (const auto& [level, range] :
       {std::pair{2, 80}, {10, 112}, {13, 124}, {14, 128}, {20, 128}}) {
    w.P().speedLevel = level;
    w.Frame();
    EXPECT_EQ(TargetRange, range) << level;
  }
}

TEST_P(PlayerPounce, TheBeamPointsAtTheTarget) {
  PlayerWorld w(GetParam(), Flat);
  w.Frames(40);  // past the fade-in
  Offer(w, FruitTargetPoint, CentreX(w) + 120, CentreY(w));
  w.Frame();
  ASSERT_TRUE(w.P().showBeam);
  // Along the line to the target the additive white lifts the background;
  // beyond 80 % of the way nothing is drawn.
  const int sx = static_cast<int>(std::trunc(w.P().x)) - CameraX + 24;
  const int sy = static_cast<int>(std::trunc(w.P().y)) - CameraY + 24;
  Offer(w, FruitTargetPoint, CentreX(w) + 120, CentreY(w));
  w.Frame();
  const uint32_t lit = w.game.ScreenPixel(sx + 60, sy);
  const uint32_t past = w.game.ScreenPixel(sx + 110, sy);
  auto sum = [](uint32_t c) { return ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255); };
  EXPECT_GT(sum(lit), sum(past) + 60);
  w.game.SaveScreen("pounce_beam_" + std::string(GetParam().name));
}

TEST_P(PlayerPounce, FliesStraightAtTheTargetWhateverItsDirection) {
  struct Case {
    const char* name;
    double dx, dy;  // the target from the player's centre
    double vx, vy;  // per frame at the pounce speed 8
  };
  const Case cases[] = {{"up and ahead", 60, -80, 4.8, -6.4},
                        {"up and behind", -60, -80, -4.8, -6.4},
                        {"straight up", 0, -100, 0, -8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    const double x0 = w.LocalX(), y0 = w.LocalY();
    Offer(w, FruitTargetPoint, CentreX(w) + c.dx, CentreY(w) + c.dy);
    for (int f = 0; f < 12; ++f) {
      if (f == 0) {
        w.Press(KeyX);
        w.Release(KeyX);
        ASSERT_EQ(p.pounceFrames, 12);
      } else {
        w.Frame();
      }
      EXPECT_NEAR(w.LocalX(), x0 + c.vx * (f + 1), 1e-9) << "frame " << f;
      EXPECT_NEAR(w.LocalY(), y0 + c.vy * (f + 1), 1e-9) << "frame " << f;
    }
    w.Frame();  // the arrival: on the target
    EXPECT_EQ(w.LocalX(), x0 + c.dx);
    EXPECT_EQ(w.LocalY(), y0 + c.dy);
  }
}

// The flight and the hover show the cells 0, 48, 96, 48 of row 48 for two
// frames each; one pounce start plays the pounce sound once.
TEST_P(PlayerPounce, CellsAndSoundOfThePounce) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  w.ClearSounds();
  Offer(w, FruitTargetPoint, CentreX(w) + 100, CentreY(w));
  const int cells[4] = {0, 48, 96, 48};
  for (int f = 0; f <= 13; ++f) {
    if (f == 0) {
      w.Press(KeyX);
      w.Release(KeyX);
    } else {
      w.Frame();
    }
    ASSERT_EQ(p.state, PhasePounce);
    EXPECT_EQ(p.srcX, cells[(f / 2) % 4]) << "frame " << f;
    EXPECT_EQ(p.srcY, 48) << "frame " << f;
    EXPECT_EQ(w.SePlays(SePounce), 1) << "frame " << f;
  }
  // A press in the hover with a new target: the cell of the frame before
  // stays until the new pounce starts.
  Offer(w, FruitTargetPoint, CentreX(w) + 100, CentreY(w));
  w.Press(KeyX);
  w.Release(KeyX);
  ASSERT_EQ(p.frameCounter, 0);
  EXPECT_EQ(p.srcX, cells[(13 / 2) % 4]);
  w.Frame();
  EXPECT_EQ(p.srcX, 0);
  EXPECT_EQ(w.SePlays(SePounce), 2);
}

// The beam as drawn by the player, compared pixel by pixel with eight
// additive (80) white segments from the sprite's middle to 80 %, 70 %, ...
// 10 % of the way to the target, 1 to 15 pixels thick, and the sprite over
// them.
TEST_P(PlayerPounce, TheBeamIsAWedgeOfEightSegments) {
  struct Case {
    double localX;  // the player's left edge, a fraction of a pixel off
    double dx, dy;  // the target from the player's centre, or from the view
    bool fromView;  // (dx, dy) from the view's top-left corner, the view at rest
  };
  const Case cases[] = {
      {150.75, 137, -61, false},
      {300.5, -93, -117, false},
      {200.25, 41, 50, false},
      // Points off the screen, in the window's margin: left of it with the
      // player at its left edge (at the map's left end when unscrolled), above,
      // right of and below it.
      {0.5, -15, 60, true},
      {0.5, -15, -15, true},
      {300.5, 527, 60, true},
      {200.25, 100, 303, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy) +
                 (c.fromView ? " from the view" : ""));
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Place(c.localX, kStandY);
    w.Frame();
    if (c.fromView) {
      w.Frames(40);  // the view comes to rest on the player
      FruitTargetPoint[0] = CameraX + static_cast<int32_t>(c.dx);
      FruitTargetPoint[1] = CameraY + static_cast<int32_t>(c.dy);
    } else {
      Offer(w, FruitTargetPoint, CentreX(w) + c.dx, CentreY(w) + c.dy);
    }
    const int32_t tx = FruitTargetPoint[0], ty = FruitTargetPoint[1];
    const int viewX = CameraX, viewY = CameraY;
    w.Frame();
    ASSERT_TRUE(p.showBeam);
    ASSERT_EQ(p.targetX, tx);
    ASSERT_EQ(p.targetY, ty);
    if (c.fromView) {
      ASSERT_EQ(CameraX, viewX);  // the point lies where it was offered on the screen
      ASSERT_EQ(CameraY, viewY);
    }
    ASSERT_LE(p.invincibleFrames, 0);

    const std::vector<uint32_t> want = OnBlack([&] { DrawExpected(p, true); });
    EXPECT_EQ(Differing(OnBlack([&] { p.Draw(); }), want), 0);
    EXPECT_GT(Counted(want, true), 50);  // the wedge is there, lit by 80 on black
  }
}

// With no point offered in the window (none at all, or only just outside it)
// the search finds nothing: the target is (-200, -200) of no kind, and only
// the sprite is drawn, no beam. An action press does not pounce: running,
// the player stays where it stands; hovering (after a pounce, or after a
// ghost eaten before any), it ends the pounce where the player hangs, with 19
// frames for a jump in the air, and a player up in the air falls.
TEST_P(PlayerPounce, WithoutAPointThereIsNoTargetNoBeamAndNoPounce) {
  enum Stage { Running, Hovering, ChainHover };
  struct Case {
    const char* name;
    Stage stage;
    bool outside;  // points offered, each just outside the window on one side
  };
  const Case cases[] = {{"running", Running, false},
                        {"running, points outside", Running, true},
                        {"hovering", Hovering, false},
                        {"hovering, points outside", Hovering, true},
                        {"hovering after an eaten ghost", ChainHover, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Frames(3);
    if (c.stage == Hovering) {
      Offer(w, FruitTargetPoint, CentreX(w) + 40, CentreY(w) - 40);
      w.Press(KeyX);
      w.Release(KeyX);
      w.Frames(8);  // arrived in frame 7, hovering 40 pixels up
    } else if (c.stage == ChainHover) {
      GhostJustEaten = true;
      w.Frame();
    }
    const int32_t wantState = c.stage == Running ? PhaseRun : PhasePounce;
    ASSERT_EQ(p.state, wantState);
    auto offerOutside = [&] {
      if (!c.outside) return;
      ChaserTargetPoint[0] = CameraX + 528;
      ChaserTargetPoint[1] = CameraY + 100;
      FruitTargetPoint[0] = CameraX + 200;
      FruitTargetPoint[1] = CameraY - 16;
      PowerBallTargetPoint[0] = CameraX - 16;
      PowerBallTargetPoint[1] = CameraY + 100;
    };
    offerOutside();
    w.Frame();
    EXPECT_EQ(p.state, wantState);
    ExpectNoTarget(p);
    ASSERT_LE(p.invincibleFrames, 0);
    const std::vector<uint32_t> want = OnBlack([&] { DrawExpected(p, false); });
    EXPECT_EQ(Differing(OnBlack([&] { p.Draw(); }), want), 0);
    EXPECT_GT(Counted(want, false), 200);  // the sprite is there

    const double x0 = w.LocalX(), y0 = w.LocalY();
    w.ClearSounds();
    offerOutside();
    w.Press(KeyX);
    w.Release(KeyX);
    ExpectNoTarget(p);
    EXPECT_EQ(p.state, PhaseRun);
    EXPECT_EQ(w.SePlays(SePounce), 0);
    EXPECT_EQ(w.LocalX(), x0);
    EXPECT_EQ(w.LocalY(), y0);
    if (c.stage == Running) {
      EXPECT_TRUE(p.onGround);
    } else {
      EXPECT_EQ(p.airJumpFrames, 19);
    }
    if (c.stage == Hovering) {
      w.Frames(3);  // no longer held up in the air
      EXPECT_GT(w.LocalY(), y0);
      EXPECT_FALSE(p.onGround);
    }
  }
}

// During the flight nothing is offered and nothing searched for: the player
// flies on at the target it chose, and no beam is drawn.
TEST_P(PlayerPounce, TheFlightShowsNoBeam) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  const int32_t tx = static_cast<int32_t>(CentreX(w) + 160) + w.OffX();
  const int32_t ty = static_cast<int32_t>(CentreY(w) - 60) + w.OffY();
  StartFlight(w);
  for (int f = 3; f <= 5; ++f) {
    SCOPED_TRACE(f);
    ASSERT_EQ(p.state, PhasePounce);
    ASSERT_LT(p.frameCounter, p.pounceFrames);
    EXPECT_EQ(p.targetX, tx);
    EXPECT_EQ(p.targetY, ty);
    EXPECT_FALSE(p.showBeam);
    const std::vector<uint32_t> want = OnBlack([&] { DrawExpected(p, false); });
    EXPECT_EQ(Differing(OnBlack([&] { p.Draw(); }), want), 0);
    const double x0 = w.LocalX();
    w.Frame();
    EXPECT_GT(w.LocalX(), x0);
  }
}

// The beam is drawn only with its flag set and a target right of x = -32 and
// below y = -32 on the map; no target, (-200, -200), is never aimed at.
TEST_P(PlayerPounce, TheBeamNeedsItsFlagAndATargetPastMinus32) {
  struct Case {
    bool flag;
    int32_t tx, ty;  // map pixels; kNear: near the player
    bool drawn;
  };
  constexpr int32_t kNear = 1 << 20;
  const Case cases[] = {{true, -31, kNear, true},   {true, -32, kNear, false},
                        {true, kNear, -31, true},   {true, kNear, -32, false},
                        {true, -200, -200, false},  {true, -200, kNear, false},
                        {true, kNear, -200, false}, {false, kNear, kNear, false}};
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  ASSERT_LE(p.invincibleFrames, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flag << " " << c.tx << ", " << c.ty);
    p.showBeam = c.flag;
    p.targetX = c.tx == kNear ? static_cast<int32_t>(p.x) + 90 : c.tx;
    p.targetY = c.ty == kNear ? static_cast<int32_t>(p.y) - 40 : c.ty;
    const std::vector<uint32_t> want = OnBlack([&] { DrawExpected(p, c.drawn); });
    EXPECT_EQ(Differing(OnBlack([&] { p.Draw(); }), want), 0);
    EXPECT_EQ(Counted(want, true) > 50, c.drawn);
  }
}

}  // namespace
}  // namespace player_test
