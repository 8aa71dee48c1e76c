// The player's vertical motion and its contact with the map: jumps per gear,
// the hold and the buffer, gravity and touch-down with the stop rule, ledges,
// walls, being pushed and squeezed, the view's limits, the up key and the
// power-mode air jump. Every case runs unscrolled and scrolled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "map/solid_rects.h"
#include "tests/actors/player_fixture.h"

namespace player_test {
namespace {

using harness::KeyLeft;
using harness::KeyRight;
using harness::KeyUp;
using harness::KeyZ;

constexpr double kGear3Speed = 3.6000000000000001;

void Flat(Terrain& t) { t.Floor(); }

class PlayerJump : public ::testing::TestWithParam<View> {};
INSTANTIATE_TEST_SUITE_P(Player, PlayerJump, ::testing::ValuesIn(kViews), ViewName);

// Frames from a jump press (frame 1) to the touch-down, with the button held
// for holdFrames frames.
int FramesToLanding(PlayerWorld& w, int holdFrames) {
  w.Press(KeyZ);
  for (int f = 2;; ++f) {
    if (f > holdFrames) w.Release(KeyZ);
    w.Frame();
    if (w.P().onGround) return f;
    if (f > 200) return -1;
  }
}

// With the button held: the launch speed for the hold limit plus two frames,
// then 0.3 less per frame; faster gears jump higher, up to gear 4.
TEST_P(PlayerJump, RisesHigherInFasterGearsUpToGearFour) {
  const struct {
    int gear, holdLimit;
    double launch, height;
  } cases[] = {{0, 11, -3.0, 52.5},   {1, 12, -3.6, 70.2},    {2, 13, -4.08, 86.94},
               {3, 14, -4.44, 101.7}, {4, 15, -4.68, 113.76}, {6, 15, -4.68, 113.76}};
  for (const auto& c : cases) {
    PlayerWorld w(GetParam(), Flat, 10);
    GrompPlayerKorbTask& p = w.P();
    p.speedLevel = 20;
    w.Frame();
    w.ShiftTo(c.gear);
    w.Frame();
    const double speed = p.speed;
    w.ClearSounds();
    w.Hold(KeyZ);
    double lastY = w.LocalY();
    for (int f = 1; f <= c.holdLimit + 3; ++f) {
      w.Frame();
      const double rise = f <= c.holdLimit + 2 ? c.launch : c.launch + 0.3;
      EXPECT_NEAR(w.LocalY() - lastY, rise, 1e-9) << "gear " << c.gear << " frame " << f;
      lastY = w.LocalY();
    }
    EXPECT_EQ(p.holdLimit, c.holdLimit);
    EXPECT_EQ(w.SePlays(SeJump), 1);
    EXPECT_EQ(p.srcX, 0);
    EXPECT_EQ(p.srcY, 48);  // the air cell
    double top = w.LocalY();
    for (int f = 0; f < 80 && !p.onGround; ++f) {
      w.Frame();
      top = std::min(top, w.LocalY());
    }
    EXPECT_NEAR(kStandY - top, c.height, 1e-6) << "gear " << c.gear;
    EXPECT_TRUE(p.onGround) << "gear " << c.gear;
    EXPECT_EQ(w.LocalY(), kStandY);
    EXPECT_EQ(p.speed, speed);  // a jump keeps the horizontal speed
    EXPECT_EQ(p.srcY, 0);
  }
}

TEST_P(PlayerJump, PressAndReleaseGivesTwoLaunchFramesThenGravity) {
  PlayerWorld w(GetParam(), Flat);
  w.Frame();
  w.Press(KeyZ);
  w.Release(KeyZ);
  double lastY = w.LocalY();
  EXPECT_NEAR(lastY - kStandY, -3.0, 1e-9);
  for (double rise : {-3.0, -2.7, -2.4, -2.1}) {
    w.Frame();
    EXPECT_NEAR(w.LocalY() - lastY, rise, 1e-9);
    lastY = w.LocalY();
  }
}

// A press made up to 12 frames before the touch-down (or in it), still held
// there, jumps again in the frame after it.
TEST_P(PlayerJump, BuffersAPressUpToTwelveFramesBeforeTouchDown) {
  for (int before : {0, 5, 12, 13}) {
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    const int landing = FramesToLanding(w, 1);
    ASSERT_GT(landing, 20);
    w.Frames(5);
    w.Press(KeyZ);
    w.Release(KeyZ);
    for (int f = 2; f <= landing; ++f) {
      if (f == landing - before) w.Hold(KeyZ);
      w.Frame();
      EXPECT_EQ(p.onGround, f == landing) << "frame " << f;
    }
    EXPECT_EQ(p.bufferedJump, before <= 12) << before;
    w.ClearSounds();
    w.Frame();
    EXPECT_EQ(p.onGround, before > 12) << before;
    EXPECT_EQ(w.SePlays(SeJump), before <= 12 ? 1 : 0) << before;
    EXPECT_NEAR(p.vy, before <= 12 ? -3.0 : 0.0, 1e-12) << before;
  }
}

// Landing with the direction of motion up for 10 frames or more (the
// touch-down frame included) stops the player. The touch-down frame leaves vy
// at the fall it made, so the next frame touches down once more, one frame
// later after the release: 9 frames at the first touch-down stop it there.
TEST_P(PlayerJump, StopsOnLandingTenFramesAfterLettingGo) {
  const struct {
    int released;  // frames with right up at the touch-down
    bool stopsAtTouchDown, stopsNextFrame;
  } cases[] = {{8, false, false}, {9, false, true}, {10, true, true}};
  for (const auto& c : cases) {
    PlayerWorld w(GetParam(), Flat, 10);
    GrompPlayerKorbTask& p = w.P();
    p.speedLevel = 3;
    w.Frame();
    w.ShiftTo(3);
    w.Frame();
    const int landing = FramesToLanding(w, 30);
    w.Frames(3);
    w.Press(KeyZ);
    for (int f = 2; f <= landing; ++f) {
      if (f == landing - c.released + 1) w.Release(KeyRight);
      w.Frame();
    }
    ASSERT_TRUE(p.onGround);
    EXPECT_EQ(p.rightReleasedFrames, c.released);
    EXPECT_EQ(p.speed, c.stopsAtTouchDown ? 0.0 : kGear3Speed) << c.released;
    EXPECT_EQ(p.gear, c.stopsAtTouchDown ? 0 : 3) << c.released;
    ASSERT_GT(p.vy, 0.0);
    w.Frame();
    EXPECT_EQ(p.vy, 0.0);
    EXPECT_EQ(p.speed, c.stopsNextFrame ? 0.0 : kGear3Speed) << c.released;
    if (!c.stopsNextFrame) {
      // On the ground the speed holds for 19 frames from the release.
      w.Frames(19 - c.released - 1);
      EXPECT_EQ(p.speed, kGear3Speed);
      w.Frame();
      EXPECT_LT(p.speed, kGear3Speed);
    }
  }
}

// The stop on landing whatever the speed and in both directions: only the
// direction of motion counts, from its tenth frame up.
TEST_P(PlayerJump, TheStopOnLandingLooksAtTheDirectionOfMotion) {
  const struct {
    const char* name;
    double speed;
    int rightUp, leftUp;  // frames each direction has been up at the touch-down
    bool stops;
  } cases[] = {
      {"slow, right up 15 frames", 0.6, 15, 15, true},
      {"slow, right up 5 frames, left long up", 0.6, 5, 15, false},
      {"left, up 15 frames", -3.6, 15, 15, true},
      {"left, up 10 frames", -3.6, 15, 10, true},
      {"left, up 9 frames", -3.6, 15, 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w(GetParam(), Flat, 300);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    w.Place(300, kStandY - 30);
    p.onGround = false;
    p.holdEnded = true;
    p.speed = c.speed;
    p.gear = c.speed < -3 ? -3 : 0;
    for (int f = 0; f < 60 && !p.onGround; ++f) {
      p.rightReleasedFrames = c.rightUp - 1;  // counted once more before the landing
      p.leftReleasedFrames = c.leftUp - 1;
      w.Frame();
    }
    ASSERT_TRUE(p.onGround);
    EXPECT_EQ(p.speed, c.stops ? 0.0 : c.speed);
  }
}

TEST_P(PlayerJump, FallsAtMostEightPixelsAFrameAndLandsOnTheFloor) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  w.Place(100, 20);
  p.onGround = false;
  p.holdEnded = true;
  double lastY = w.LocalY();
  int atLimit = 0;
  for (int f = 1; f < 60 && !p.onGround; ++f) {
    w.Frame();
    EXPECT_LE(p.vy, 8.0);
    if (!p.onGround) {
      EXPECT_NEAR(p.vy, std::min(0.3 * f, 8.0), 1e-9) << "frame " << f;
      if (p.vy == 8.0) ++atLimit;
    } else {
      // The touch-down frame: vy is the fall actually made.
      EXPECT_EQ(w.LocalY(), kStandY);
      EXPECT_NEAR(p.vy, w.LocalY() - lastY, 1e-12);
      EXPECT_GT(p.vy, 0.0);
      EXPECT_LE(p.vy, 8.0);
    }
    lastY = w.LocalY();
  }
  EXPECT_TRUE(p.onGround);
  EXPECT_GT(atLimit, 3);
  w.Frame();
  EXPECT_EQ(p.vy, 0.0);
  EXPECT_EQ(w.LocalY(), kStandY);
}

// The ground ends at x 320: the first frame in which the three points below
// the box are all free starts the fall; the speed stays.
TEST_P(PlayerJump, WalksOffALedge) {
  for (int dir : {1, -1}) {
    PlayerWorld w(
        GetParam(),
        [dir](Terrain& t) {
          t.Floor();
          if (dir > 0)
            t.Clear(20, kFloorRow, kMapW, kMapH);
          else
            t.Clear(-40, kFloorRow, 19, kMapH);
        },
        dir > 0 ? 250 : 340);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    w.Press(dir > 0 ? KeyRight : KeyLeft);
    int frames = 0;
    double lastX = w.LocalX();
    while (p.onGround && frames < 100) {
      lastX = w.LocalX();
      w.Frame();
      ++frames;
    }
    ASSERT_FALSE(p.onGround) << dir;
    // The box's trailing edge has just left the ground.
    if (dir > 0) {
      EXPECT_GE(std::trunc(w.LocalX() + 10), 320) << dir;
      EXPECT_LT(std::trunc(lastX + 10), 320) << dir;
    } else {
      EXPECT_LT(std::trunc(w.LocalX() + 38), 320) << dir;
      EXPECT_GE(std::trunc(lastX + 38), 320) << dir;
    }
    EXPECT_TRUE(p.holdEnded);
    EXPECT_EQ(p.vy, 0.0);
    EXPECT_EQ(p.speed, dir * 1.5);
    EXPECT_EQ(w.LocalY(), kStandY);
    w.Frame();
    EXPECT_NEAR(p.vy, 0.3, 1e-12);
    EXPECT_EQ(p.speed, dir * 1.5);
  }
}

TEST_P(PlayerJump, RunsInPlaceAgainstAWallAtGearThree) {
  const struct {
    int key, startX, wallCol, stopX;
  } cases[] = {{KeyRight, 250, 24, 384 - 28 - 1 - 10}, {KeyLeft, 200, 4, 96 - 10}};
  for (const auto& c : cases) {
    PlayerWorld w(
        GetParam(),
        [&c](Terrain& t) {
          t.Floor();
          t.Fill(c.wallCol, 0, c.wallCol + 1, kFloorRow - 1);
        },
        c.startX);
    GrompPlayerKorbTask& p = w.P();
    p.speedLevel = 3;
    w.Frame();
    w.ShiftTo(3, c.key);
    w.Frames(60);
    EXPECT_EQ(w.LocalX(), c.stopX);
    const int steps = p.runFrames;
    int cellChanges = 0, lastCell = p.srcX;
    for (int f = 0; f < 20; ++f) {
      w.Frame();
      EXPECT_EQ(w.LocalX(), c.stopX);
      EXPECT_EQ(p.vx, 0.0);
      EXPECT_EQ(std::fabs(p.speed), kGear3Speed);
      EXPECT_EQ(std::abs(p.gear), 3);
      if (p.srcX != lastCell) ++cellChanges;
      lastCell = p.srcX;
    }
    EXPECT_EQ(p.runFrames, steps + 20);  // it keeps running in place
    EXPECT_GE(cellChanges, 2);
  }
}

TEST_P(PlayerJump, ARisingPlatformLiftsOrSnapsThePlayer) {
  for (int lift : {8, 10, 12}) {
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    const int top = 200 + w.OffY();
    const int k = AddSolidRect(w.OffX() + 60, top, w.OffX() + 200, top + 24);
    ASSERT_GT(k, 0);
    w.Place(100, 200 - 48);
    p.onGround = true;
    w.Frame();
    EXPECT_EQ(w.LocalY(), 152.0);  // standing on it
    SolidRects[k].top -= lift;
    SolidRects[k].bottom -= lift;
    SolidRects[k].vy = -lift;
    w.Frame();
    EXPECT_EQ(w.LocalY(), 152.0 - lift) << lift;
    EXPECT_EQ(p.vy, lift > 10 ? 0.0 : -lift) << lift;  // a big lift snaps it onto the top
    EXPECT_EQ(p.state, PhaseRun);
  }
}

// Standing on a pillar narrower than the box, touched only by the middle
// probe: the player stays on it.
TEST_P(PlayerJump, StandsOnAPillarUnderTheMiddleOfTheBox) {
  PlayerWorld w(GetParam(), [](Terrain& t) { t.Fill(20, kFloorRow, 20, kMapH); });
  GrompPlayerKorbTask& p = w.P();
  // The box runs from x + 10 to x + 38; x = 16 * 20 - 22 puts its left edge
  // and right edge beside the pillar's tile and its middle 2 pixels into it.
  w.Place(20 * kTile - 22, kStandY);
  for (int f = 0; f < 10; ++f) {
    w.Frame();
    ASSERT_TRUE(p.onGround) << "frame " << f;
    ASSERT_EQ(w.LocalY(), kStandY) << "frame " << f;
  }
}

// Standing on a platform, as on the ground: it never walks off it.
TEST_P(PlayerJump, StandsOnAPlatformFrameAfterFrame) {
  PlayerWorld w(GetParam(), [](Terrain&) {});
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  const int top = 200 + w.OffY();
  AddSolidRect(w.OffX() + 60, top, w.OffX() + 200, top + 24);
  w.Place(100, 200 - 48);
  p.onGround = true;
  p.holdEnded = true;
  for (int f = 0; f < 10; ++f) {
    w.Frame();
    ASSERT_TRUE(p.onGround) << "frame " << f;
    ASSERT_EQ(w.LocalY(), 152.0) << "frame " << f;
  }
}

// The map may carry the player 14 pixels beyond its own motion in a frame;
// further than that, the player is squeezed.
TEST_P(PlayerJump, APushOfFourteenPixelsCarriesAndFifteenSqueezes) {
  for (const int push : {14, 15}) {
    SCOPED_TRACE(push);
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    // A wall touching the box's left side, sweeping right by `push`.
    const int boxLeft = 100 + 10 + w.OffX(), boxTop = static_cast<int>(kStandY) + 8 + w.OffY();
    const int k = AddSolidRect(boxLeft - 20, boxTop, boxLeft, boxTop + 38);
    SolidRects[k].left += push;
    SolidRects[k].right += push;
    SolidRects[k].vx = push;
    w.Frame();
    SolidRects[k].state = 0;
    if (push == 14) {
      EXPECT_EQ(p.state, PhaseRun);
      EXPECT_EQ(w.LocalX(), 100.0 + push);
    } else {
      EXPECT_EQ(p.state, PhaseSqueezed);
      EXPECT_EQ(w.LocalX(), 100.0);
    }
  }
}

TEST_P(PlayerJump, ASidewaysPushIntoTheMapSqueezesThePlayer) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  // A platform sweeping right through the player's box by 20 pixels.
  const int boxLeft = 100 + 10 + w.OffX(), boxTop = static_cast<int>(kStandY) + 8 + w.OffY();
  const int k = AddSolidRect(boxLeft - 10, boxTop, boxLeft + 20, boxTop + 38);
  SolidRects[k].vx = 20;
  w.Frame();
  EXPECT_EQ(p.state, PhaseSqueezed);
  EXPECT_EQ(w.LocalX(), 100.0);
  EXPECT_EQ(w.LocalY(), kStandY);
  EXPECT_EQ(p.invincibleFrames, 1);  // 2, one taken off at the end of the update
  EXPECT_FALSE(p.onGround);
  SolidRects[k].state = 0;
  EXPECT_FALSE(p.bufferedJump);
  EXPECT_FALSE(p.holdEnded);
  // Its bottom middle point is in the floor: one step of 16 up frees it.
  w.Frame();
  EXPECT_EQ(w.LocalY(), kStandY - 16);
  EXPECT_EQ(p.state, PhaseRun);
  EXPECT_EQ(p.vy, 0.0);
  EXPECT_EQ(p.srcY, 48);
  w.Frame();  // no jump follows: it drops back to the floor
  EXPECT_GE(p.vy, 0.0);
  w.Frames(30);
  EXPECT_TRUE(p.onGround);
  EXPECT_EQ(w.LocalY(), kStandY);
}

// Pushed sideways while a platform lies under either bottom corner of the
// box: put on the platform's top; with nothing under it: squeezed.
TEST_P(PlayerJump, ASidewaysPushOverAPlatformKeepsThePlayerOnIt) {
  // kFalling: a platform 7 pixels under the box of a player falling at 6
  // pixels a frame, which the fall reaches only with gravity's next pull.
  enum Under { kLeftCorner, kRightCorner, kNothing, kFalling };
  for (Under under : {kLeftCorner, kRightCorner, kNothing, kFalling}) {
    SCOPED_TRACE(under);
    PlayerWorld w(GetParam(), [](Terrain&) {});
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    const int boxLeft = 110 + w.OffX(), boxRight = boxLeft + 28;
    const int top = 200 + w.OffY();  // the box's bottom with the player at local y 152
    if (under == kLeftCorner) AddSolidRect(boxLeft - 30, top, boxLeft + 5, top + 24);
    if (under == kRightCorner) AddSolidRect(boxRight - 5, top, boxRight + 30, top + 24);
    if (under == kFalling) AddSolidRect(boxLeft - 30, top + 7, boxLeft + 5, top + 31);
    w.Place(100, 152);
    p.onGround = under == kLeftCorner || under == kRightCorner;
    p.holdEnded = true;
    if (under == kFalling) p.vy = 6;
    const int k = AddSolidRect(boxLeft - 10, top - 40, boxLeft + 20, top - 2);
    SolidRects[k].vx = 20;
    w.Frame();
    SolidRects[k].state = 0;
    if (under == kNothing) {
      EXPECT_EQ(p.state, PhaseSqueezed);
    } else if (under == kFalling) {
      EXPECT_EQ(p.state, PhaseRun);
      EXPECT_EQ(w.LocalY(), 159.0);  // put on the platform's top
      EXPECT_EQ(w.LocalX(), 100.0);
    } else {
      EXPECT_EQ(p.state, PhaseRun);
      EXPECT_EQ(w.LocalY(), 152.0);
      EXPECT_EQ(w.LocalX(), 100.0);
      EXPECT_EQ(p.vx, 0.0);
      EXPECT_EQ(p.vy, 0.0);
    }
  }
}

// Squeezed inside a block: 16 pixels a frame up until the middle of the
// sprite's bottom edge is free, or down when the column is solid up to the
// top of the view.
TEST_P(PlayerJump, SqueezedMovesOutOfTheBlockSixteenPixelsAFrame) {
  enum Shape {
    kBlock,
    kToTheTop,
    kNarrowColumn,
    kUnderACeiling,
    kGapOverTheFloor,
    kPlatformInTheGap
  };
  const struct {
    const char* what;
    Shape shape;
    double x;
    double wantY[8];
    int frames;
  } cases[] = {
      {"up", kBlock, 340, {208, 192, 176, 160, 144, 128, 112}, 7},
      {"down", kToTheTop, 340, {240, 256}, 2},
      // Only the tile under the sprite's middle (x + 24) is solid, not the
      // one under x + 16.
      {"up a one-tile column", kNarrowColumn, 332, {208, 192, 176, 160, 144, 128, 112}, 7},
      // The first free point counts, whatever lies above it.
      {"up under a ceiling", kUnderACeiling, 340, {208, 192, 176, 160, 144, 128, 112}, 7},
      // The probe starts at the bottom edge: free one step above the floor.
      {"up into a gap over the floor", kGapOverTheFloor, 340, {208}, 1},
      // A platform in the gap is no ground to the squeezed player's probe.
      {"up into a gap with a platform in it", kPlatformInTheGap, 340, {208}, 1},
  };
  for (const auto& c : cases) {
    PlayerWorld w(GetParam(), [&c](Terrain& t) {
      t.Floor();
      switch (c.shape) {
        case kBlock:
          t.Fill(20, 11, 25, kFloorRow - 1);
          break;
        case kToTheTop:
          t.FromTop(20, 25, 18);
          t.Clear(20, 19, 25, kMapH);
          break;
        case kNarrowColumn:
          t.Fill(22, 11, 22, kFloorRow - 1);
          break;
        case kUnderACeiling:
          t.Fill(20, 11, 25, kFloorRow - 1);
          t.FromTop(20, 25, 4);
          break;
        case kGapOverTheFloor:
        case kPlatformInTheGap:
          t.FromTop(20, 25, kFloorRow - 2);
          break;
      }
    });
    GrompPlayerKorbTask& p = w.P();
    w.Frame();
    if (c.shape == kPlatformInTheGap)
      AddSolidRect(w.OffX() + 20 * kTile, w.OffY() + (kFloorRow - 1) * kTile, w.OffX() + 26 * kTile,
                   w.OffY() + kFloorRow * kTile);
    w.Place(c.x, kStandY);
    // As the push test leaves it, one frame after the entry.
    p.state = PhaseSqueezed;
    p.frameCounter = 1;
    p.onGround = false;
    p.holdEnded = false;
    for (int f = 0; f < c.frames; ++f) {
      w.Frame();
      EXPECT_EQ(w.LocalY(), c.wantY[f]) << c.what << " frame " << f + 1;
      EXPECT_EQ(p.state, f + 1 < c.frames ? PhaseSqueezed : PhaseRun) << c.what << f + 1;
      EXPECT_EQ(w.LocalX(), c.x);
    }
    EXPECT_EQ(p.vy, 0.0);
    EXPECT_FALSE(p.holdEnded);
    EXPECT_FALSE(p.onGround);
  }
}

// A column solid from the top of the map to its bottom: the player is pushed
// down to the map's bottom edge and stops there instead of leaving the map.
TEST_P(PlayerJump, SqueezedDownStopsAtTheBottomOfTheMap) {
  PlayerWorld w(GetParam(), [](Terrain& t) {
    t.Floor();
    t.FromTop(20, 25, kMapH);
  });
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  w.Place(340, kStandY);
  p.state = PhaseSqueezed;
  p.frameCounter = 1;
  p.onGround = false;
  const double bottom = kMapH * kTile - 48;  // map y of a player standing on the map's edge
  for (int f = 0; f < 200 && p.state == PhaseSqueezed; ++f) {
    w.Frame();
    ASSERT_LE(p.y, bottom) << "frame " << f;  // not even for a frame
  }
  EXPECT_EQ(p.state, PhaseRun);
  EXPECT_EQ(p.y, bottom);
  w.Frames(300);
  EXPECT_LE(p.y, bottom);  // never below the map, whatever follows
}

TEST_P(PlayerJump, StaysWithinSixteenPixelsOfTheView) {
  PlayerWorld w(GetParam(), Flat, 200);
  GrompPlayerKorbTask& p = w.P();
  w.Frame();
  const int x = static_cast<int>(p.x);
  // The view moving right pushes the player along its left edge.
  for (int step = 0; step < 3; ++step) {
    const int camera = x + 16 + 5 + 7 * step;
    w.SetView(camera, CameraY);
    ASSERT_EQ(CameraX, camera);
    w.Frame();
    EXPECT_EQ(p.x, camera - 16.0);
    EXPECT_TRUE(p.onGround);
  }
  // Exactly at the edge nothing changes.
  w.SetView(static_cast<int>(p.x) + 16, CameraY);
  const double at = p.x;
  w.Frame();
  EXPECT_EQ(p.x, at);
  // Just inside the right edge nothing changes.
  w.Place(500, kStandY);
  w.SetView(static_cast<int>(p.x) + 48 - 520, CameraY);
  const double inside = p.x;
  w.Frame();
  EXPECT_EQ(p.x, inside);
  // At the right edge.
  w.Place(500, kStandY);
  const int camera = static_cast<int>(p.x) + 48 - 528 - 3;
  w.SetView(camera, CameraY);
  w.Frame();
  EXPECT_EQ(p.x, camera + 528.0 - 48);
}

TEST_P(PlayerJump, TheUpKeyJumpsOnlyWithUpJumpsOn) {
  for (bool upJumps : {false, true}) {
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    UpJumps = upJumps;
    w.Frame();
    w.ClearSounds();
    w.Press(KeyUp);
    EXPECT_EQ(p.onGround, !upJumps);
    EXPECT_EQ(p.jumpHeld, upJumps);
    EXPECT_EQ(w.SePlays(SeJump), upJumps ? 1 : 0);
    EXPECT_NEAR(w.LocalY(), kStandY + (upJumps ? -3.0 : 0.0), 1e-12);
    UpJumps = false;
  }
}

TEST_P(PlayerJump, PowerModeJumpsAgainInTheAirOnceNotRisingFast) {
  for (bool power : {false, true}) {
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    PowerMode = power;
    w.Frame();
    w.Press(KeyZ);
    w.Release(KeyZ);
    w.Frame();
    // Rising at the launch speed: a press is not taken.
    w.Press(KeyZ);
    w.Release(KeyZ);
    EXPECT_NEAR(p.vy, -2.7, 1e-9);
    // Still rising faster than 1 pixel a frame (-1.8): not taken either.
    while (p.vy <= -2) w.Frame();
    w.Press(KeyZ);
    w.Release(KeyZ);
    EXPECT_NEAR(p.vy, -1.5, 1e-9);
    while (p.vy <= -1) w.Frame();
    const double y = p.y, vy = p.vy;
    w.ClearSounds();
    w.Press(KeyZ);
    EXPECT_EQ(w.SePlays(SeJump), power ? 1 : 0) << power;
    EXPECT_NEAR(p.vy, power ? -3.0 : vy + 0.3, 1e-9) << power;
    EXPECT_NEAR(p.y - y, p.vy, 1e-9);
    EXPECT_FALSE(p.onGround);
  }
}

}  // namespace
}  // namespace player_test
