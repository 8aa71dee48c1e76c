// The ghost train's leader: creation, waiting, the chase's speed, slow-down and
// steering, the left edge and the recentring, the miss halving, the flight
// with its wobble, brake and goal door, the car points along the trail and in
// the flight's row, and tables kept within their ends. Tables drive a train
// made and updated by hand; scenarios run the real frame loop: the stage
// population making the train and its cars, a next stage whose cars start on
// fresh points, and pictures of a chasing and a frightened train.
#include "actors/train.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "actors/actor_state.h"
#include "actors/chaser_ghost.h"
#include "actors/player.h"
#include "shell/collision.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/actors/hand_fixture.h"
#include "tests/actors/player_fixture.h"
#include "tests/support/harness.h"

namespace {

constexpr double kPi = std::numbers::pi;
using hand_test::kViewX;
using hand_test::kViewY;
constexpr double kStartX = kViewX + 48;

// Trains made and updated by hand.
class TrainTest : public hand_test::HandActorTest {
 protected:
  void SetUp() override {
    HandActorTest::SetUp();
    PlayerTopSpeed = 20;
    PlacePlayer(kViewX + 100, kViewY + 200);
  }
  // A train chasing since one update, `length` cars long.
  static VexoTrainTask* Chasing(double x, double y, int32_t length, double heading = kPi / 2) {
    VexoTrainTask* t = CreateTrainTask();
    t->mode = TrainChasing;
    t->x = x;
    t->y = y;
    t->heading = heading;
    t->frameCounter = 1;
    TrainLength = length;
    return t;
  }
  // A chasing train turned to flee by power mode; its first flee update is next.
  static VexoTrainTask* Fleeing(double x, double y, int32_t length) {
    VexoTrainTask* t = Chasing(x, y, length);
    PowerMode = true;
    t->Update();
    EXPECT_EQ(t->mode, TrainFleeing);
    EXPECT_EQ(t->frameCounter, 1);
    return t;
  }
};

TEST_F(TrainTest, MadeWaitingWithEveryPointAtItsPlaceAndClearsItsCountersAtTheEnd) {
  for (int k = 0; k < kTrainCarPoints; ++k) TrainCarX[k] = TrainCarY[k] = -999;
  TrainCarTrailIndex[0] = 9;
  TrainCarTrailIndex[5] = 77;
  GhostChain = 4;
  VexoTrainTask* t = CreateTrainTask();
  EXPECT_EQ(t->group, GroupLate);
  EXPECT_EQ(t->drawLayer, 0);
  EXPECT_EQ(t->kind, -1);
  EXPECT_EQ(t->mode, TrainWaiting);
  EXPECT_EQ(t->x, kStartX);
  EXPECT_EQ(t->y, 144.0);
  EXPECT_DOUBLE_EQ(t->heading, kPi / 2);
  EXPECT_FALSE(t->doorMade);
  for (int i = 0; i < kTrailPoints; ++i) {
    ASSERT_EQ(t->trailX[i], kStartX) << i;
    ASSERT_EQ(t->trailY[i], 144) << i;
  }
  // Every car point, not only those the first update will publish.
  for (int k = 0; k < kTrainCarPoints; ++k) {
    ASSERT_EQ(TrainCarX[k], kStartX) << k;
    ASSERT_EQ(TrainCarY[k], 144.0) << k;
  }
  EXPECT_EQ(TrainCarTrailIndex[0], 0);
  EXPECT_EQ(TrainCarTrailIndex[5], 77);  // a new train starts with the indices left
  EXPECT_EQ(GhostChain, 0);

  TrainLength = 7;
  MissCountdown = 30;
  GhostChain = 3;
  DeleteAllTasks();
  EXPECT_EQ(TrainLength, 0);
  EXPECT_EQ(MissCountdown, 0);
  EXPECT_EQ(GhostChain, 0);
}

TEST_F(TrainTest, WaitingEndsWhenThePlayerPassesTheMiddleOrTheCounterPasses120) {
  struct Case {
    const char* name;
    int passesAt;  // the update from which the player's centre is right of the middle; 0 never
    int chasesAt;  // the update that ends the waiting
  } cases[] = {
      {"player stays at the middle", 0, 122},
      {"player past the middle at once", 1, 1},
      {"player passes at update 60", 60, 60},
      {"counter passes 120 first", 130, 122},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VexoTrainTask* t = CreateTrainTask();
    // Width 49: the centre is PlayerX + 24, an integer half.
    PlayerWidth = 49;
    int chased = 0;
    for (int n = 1; n <= 200 && chased == 0; ++n) {
      const bool past = c.passesAt > 0 && n >= c.passesAt;
      PlayerX = kViewX + 256 - 24 + (past ? 1 : 0);
      t->Update();
      if (t->mode == TrainChasing) chased = n;
    }
    EXPECT_EQ(chased, c.chasesAt);
    // The update that ends the waiting does not move the leader; the chase
    // starts on the next one.
    EXPECT_EQ(t->x, kStartX);
    EXPECT_EQ(t->y, 144.0);
    EXPECT_EQ(t->frameCounter, 1);
    t->Update();
    EXPECT_DOUBLE_EQ(t->speed, 0.1);
    EXPECT_DOUBLE_EQ(t->x, kStartX + 0.1);
    DeleteAllTasks();
  }
}

TEST_F(TrainTest, TargetSpeedAndSteeringPeriodFollowTheLength) {
  struct Case {
    int32_t length;
    double target;
    int32_t period;
  } cases[] = {
      {0, 0.6, 14}, {1, 1.0, 13}, {5, 2.6, 11}, {11, 5.0, 7}, {16, 5.0, 7}, {100, 5.0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length);
    VexoTrainTask* t = Chasing(kViewX + 200, 150, c.length);
    t->Update();
    EXPECT_NEAR(t->targetSpeed, c.target, 1e-12);
    EXPECT_EQ(t->steerPeriod, c.period);
    EXPECT_DOUBLE_EQ(t->speed, 0.1);
    // 0.1 faster per update until the target.
    for (int i = 0; i < 60; ++i) t->Update();
    EXPECT_NEAR(t->speed, c.target, 1e-12);
    DeleteAllTasks();
  }
}

TEST_F(TrainTest, SlowTimerHalvesTheTargetFarOrNearThePlayer) {
  struct Case {
    int32_t timer;
    int32_t length;
    double distance;  // from the leader to the player's centre
    double target;
  } cases[] =
      {
          {3, 5, 300, 1.3},  {120, 5, 300, 1.3}, {2, 5, 95, 1.3},
          {2, 5, 96, 2.6},   {1, 5, 10, 1.3},    {1, 5, 200, 2.6},
          {0, 5, 10, 2.6},   {-7, 5, 10, 2.6},   {3, 11, 300, 2.5},  // halved, then capped
          {3, 16, 300, 3.5},  // 7.0 halved: the cap comes after the halving
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "timer " << c.timer << " length " << c.length << " distance " << c.distance);
    VexoTrainTask* t = Chasing(kViewX + 100, 150, c.length);
    PlacePlayer(kViewX + 100 + c.distance, 150);
    TrainSlowTimer = c.timer;
    t->speed = 2.6;  // a lower target brings the speed down at once
    t->Update();
    EXPECT_NEAR(t->targetSpeed, c.target, 1e-12);
    EXPECT_NEAR(t->speed, std::min(2.7, c.target), 1e-12);
    EXPECT_EQ(TrainSlowTimer, c.timer - 1);
    DeleteAllTasks();
  }
}

TEST_F(TrainTest, CountersCountDownInEveryModeButNotWhileFrozen) {
  for (int mode : {TrainWaiting, TrainChasing, TrainFleeing}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    VexoTrainTask* t = CreateTrainTask();
    t->mode = mode;
    TrainSlowTimer = 1;
    MissCountdown = 3;
    for (int i = 0; i < 3; ++i) t->FrozenUpdate();
    EXPECT_EQ(TrainSlowTimer, 1);
    EXPECT_EQ(MissCountdown, 3);
    for (int i = 0; i < 3; ++i) t->Update();
    EXPECT_EQ(TrainSlowTimer, -2);  // on below 0
    EXPECT_EQ(MissCountdown, 0);
    DeleteAllTasks();
  }
}

// One steering decision: the velocity travelled, where the player lies from
// it (clockwise positive), and the heading that results.
TEST_F(TrainTest, SteeringTurnsTowardThePlayerOrClockwise) {
  struct Case {
    const char* name;
    double vx, vy;
    double playerAngle;
    double heading;
  } cases[] = {
      {"straight ahead", 1, 0, 0, kPi / 2},
      {"a hair counter-clockwise snaps to ahead", 1, 0, -0.05, kPi / 2},
      {"22.5 degrees counter-clockwise", 1, 0, -kPi / 8, 3 * kPi / 8},
      {"45 degrees counter-clockwise", 1, 0, -kPi / 4, kPi / 4},
      {"near 45 degrees counter-clockwise", 1, 0, -0.85, kPi / 4},
      {"67.5 degrees counter-clockwise", 1, 0, -3 * kPi / 8, 5 * kPi / 8},
      {"90 degrees counter-clockwise", 1, 0, -kPi / 2, 5 * kPi / 8},
      {"behind", 1, 0, kPi, 5 * kPi / 8},
      {"just past pi/16 clockwise", 1, 0, 0.2, 5 * kPi / 8},
      {"45 degrees clockwise", 1, 0, kPi / 4, 5 * kPi / 8},
      // The heading comes from the velocity travelled, not the stored one.
      {"travelling up, player ahead", 0, -1, 0, 0},
      {"travelling down, player 45 degrees counter-clockwise", 0, 2, -kPi / 4, 3 * kPi / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VexoTrainTask* t = Chasing(kViewX + 250, 150, 0);
    t->vx = c.vx;
    t->vy = c.vy;
    t->frameCounter = 14;  // the steering period at length 0
    const double along = std::atan2(c.vy, c.vx) + c.playerAngle;
    PlacePlayer(t->x + 100 * std::cos(along), t->y + 100 * std::sin(along));
    t->Update();
    EXPECT_NEAR(t->heading, c.heading, 1e-9);
    DeleteAllTasks();
  }
  // Off the period nothing is decided, whatever the player does.
  VexoTrainTask* t = Chasing(kViewX + 250, 150, 0);
  t->vx = 1;
  t->frameCounter = 13;
  PlacePlayer(t->x - 100, t->y);
  t->Update();
  EXPECT_DOUBLE_EQ(t->heading, kPi / 2);
}

// SnapAngle16 adds pi/8 up step by step: its multiples are off by a few ulps.
TEST(TrainSteering, KeptTurnsTolerateTheRoundingOfTheSnap) {
  for (const double kept : {-kPi / 4, -kPi / 8, 0.0}) {
    SCOPED_TRACE(kept);
    EXPECT_EQ(SteeringTurn(kept), kept);
    EXPECT_EQ(SteeringTurn(std::nextafter(kept, -1.0)), kept);
    EXPECT_EQ(SteeringTurn(std::nextafter(kept, 1.0)), kept);
    EXPECT_EQ(SteeringTurn(SnapAngle16(kept)), kept);
  }
  EXPECT_EQ(SteeringTurn(SnapAngle16(-0.8)), -kPi / 4);
  EXPECT_EQ(SteeringTurn(SnapAngle16(-0.3)), -kPi / 8);
  EXPECT_EQ(SteeringTurn(SnapAngle16(-0.001)), 0.0);
  for (const double other :
       {kPi / 8, std::nextafter(kPi / 8, 0.0), std::nextafter(kPi / 8, 1.0), -3 * kPi / 8, -kPi / 2,
        kPi / 4, kPi, -kPi, SnapAngle16(-1.2), SnapAngle16(2.0)}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(SteeringTurn(other), kPi / 8);
  }
}

// A chase from its start: straight right, faster every update, until the
// first decision at frame steerPeriod of the chase.
TEST_F(TrainTest, FirstSteeringDecisionComesAtTheSteeringPeriod) {
  VexoTrainTask* t = CreateTrainTask();
  PlacePlayer(kViewX + 400, kViewY + 20);  // past the middle, above and ahead
  t->Update();
  ASSERT_EQ(t->mode, TrainChasing);
  for (int n = 1; n < 14; ++n) {
    SCOPED_TRACE(n);
    t->Update();
    EXPECT_DOUBLE_EQ(t->heading, kPi / 2);
    EXPECT_NEAR(t->vx, std::min(0.1 * n, 0.6), 1e-12);
    EXPECT_NEAR(t->vy, 0.0, 1e-12);
  }
  EXPECT_EQ(t->frameCounter, 14);
  t->Update();
  EXPECT_LT(t->heading, kPi / 2);  // turned toward the player, above
}

// The leader moves at its speed along its heading, measured clockwise from
// straight up.
TEST_F(TrainTest, ChasingLeaderMovesAlongItsHeading) {
  for (const double heading : {kPi / 2, kPi / 4, -kPi / 8, 3 * kPi / 4, -5 * kPi / 8, kPi}) {
    SCOPED_TRACE(heading);
    VexoTrainTask* t = Chasing(kViewX + 300, kViewY + 140, 1, heading);
    t->Update();  // speed 0.1 after its first step
    EXPECT_NEAR(t->vx, 0.1 * std::sin(heading), 1e-12);
    EXPECT_NEAR(t->vy, -0.1 * std::cos(heading), 1e-12);
    EXPECT_NEAR(t->x, kViewX + 300 + t->vx, 1e-9);
    EXPECT_NEAR(t->y, kViewY + 140 + t->vy, 1e-9);
    DeleteAllTasks();
  }
}

TEST_F(TrainTest, LeftEdgeHoldsTheLeader16PixelsInsideTheView) {
  // Heading left into the edge: stopped on it.
  VexoTrainTask* t = Chasing(kViewX + 16.5, 150, 1, -kPi / 2);
  t->speed = 0.9;  // 1.0 after this update
  t->Update();
  EXPECT_DOUBLE_EQ(t->vx, -0.5);
  EXPECT_DOUBLE_EQ(t->x, kViewX + 16.0);
  t->Update();
  EXPECT_DOUBLE_EQ(t->x, kViewX + 16.0);
  // A view scrolling 10 pixels per update drags the slow leader along.
  for (int i = 0; i < 40; ++i) {
    CameraX += 10;
    PlacePlayer(CameraX + 200, 150);
    t->Update();
    ASSERT_DOUBLE_EQ(t->x, CameraX + 16.0) << i;
  }
}

TEST_F(TrainTest, FarOutsideTheViewTheLeaderHeadsForItsCentre) {
  struct Case {
    int dx, dy;  // the leader from the view's top-left corner
    bool far;
  } cases[] = {
      {-81, 100, true},  {-80, 100, false}, {593, 100, true},  {592, 100, false}, {200, -81, true},
      {200, -80, false}, {200, 369, true},  {200, 368, false}, {-500, 900, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    VexoTrainTask* t = Chasing(kViewX + c.dx, kViewY + c.dy, 1);
    t->speed = 0.9;  // 1.0 after this update
    t->Update();
    if (c.far) {
      const double ux = 256 - c.dx, uy = 144 - c.dy, length = std::hypot(ux, uy);
      EXPECT_NEAR(t->vx, ux / length, 1e-12);
      EXPECT_NEAR(t->vy, uy / length, 1e-12);
    } else if (c.dx < 16) {
      EXPECT_DOUBLE_EQ(t->vx, 16.0 - c.dx);  // the left edge pushes instead
    } else {
      EXPECT_NEAR(t->vx, 1.0, 1e-12);
      EXPECT_NEAR(t->vy, 0.0, 1e-12);
    }
    EXPECT_DOUBLE_EQ(t->heading, kPi / 2);  // the heading is kept
    DeleteAllTasks();
  }
}

TEST_F(TrainTest, MissHalvesTheTrainOnlyWhenTheCountdownIs60) {
  struct Case {
    int32_t length, countdown, lengthAfter;
  } cases[] = {
      {5, 60, 2},    {3, 60, 1}, {2, 60, 1}, {1, 60, 1}, {0, 60, 1},
      {124, 60, 62}, {8, 59, 8}, {8, 61, 8}, {8, 0, 8},  {8, -30, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " cars at countdown " << c.countdown);
    VexoTrainTask* t = CreateTrainTask();
    TrainLength = c.length;
    MissCountdown = c.countdown;
    const uint32_t cutBefore = TrainCarsCut;
    t->Update();
    EXPECT_EQ(TrainLength, c.lengthAfter);
    EXPECT_EQ(MissCountdown, c.countdown - 1);
    EXPECT_EQ(TrainCarsCut - cutBefore,
              static_cast<uint32_t>(std::max(0, c.length - c.lengthAfter)));
    DeleteAllTasks();
  }
  // A miss is seen on the first update after the freeze.
  VexoTrainTask* t = CreateTrainTask();
  TrainLength = 6;
  MissCountdown = 60;
  for (int i = 0; i < 5; ++i) t->FrozenUpdate();
  EXPECT_EQ(TrainLength, 6);
  t->Update();
  EXPECT_EQ(TrainLength, 3);
  EXPECT_EQ(MissCountdown, 59);
}

TEST_F(TrainTest, FlightStartsFromTheLeftEdgeDistanceAndApproachesItsTarget) {
  struct Case {
    double fromEdge;  // the leader's x less the view's left edge + 16
    int32_t length;
    double topSpeed;
    std::vector<double> vx;  // after flee updates 1, 2, ...
  } cases[] = {
      {0, 0, 20, {-0.6, -0.6}},  // at rest on the edge: the target at once
      {0, 5, 20, {-2.6, -2.6}},
      {250, 0, 20, {-9.8, -9.6, -9.4}},  // -sqrt(0.4 x 250), then 0.2 slower per update
      {10, 0, 20, {-1.8, -1.6}},
      {10, 11, 20, {-5.0, -5.0}},
      // Never faster than the player's top speed less 0.25, from the next update.
      {0,
       11,
       3.0,
       {-5.0, -4.8, -4.6, -4.4, -4.2, -4.0, -3.8, -3.6, -3.4, -3.2, -3.0, -2.8, -2.75, -2.75}},
      {0, 11, 5.2, {-5.0, -4.95, -4.95}},
      {0, 17, 20, {-7.0, -7.0}},  // more than 16 cars are no faster
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from the edge " << c.fromEdge << ", " << c.length
                                    << " cars, top speed " << c.topSpeed);
    PlayerTopSpeed = c.topSpeed;
    VexoTrainTask* t = Fleeing(kViewX + 16 + c.fromEdge, 100, c.length);
    EXPECT_EQ(t->x, kViewX + 16 + c.fromEdge);  // the turn itself does not move
    for (const double vx : c.vx) {
      t->Update();
      EXPECT_NEAR(t->vx, vx, 1e-9);
    }
    DeleteAllTasks();
    PowerMode = false;
  }
}

TEST_F(TrainTest, FleeingLeaderComesToRestLeftOfTheMap) {
  CameraX = 0;
  VexoTrainTask* t = Fleeing(-300, 100, 3);
  for (int i = 0; i < 5; ++i) {
    t->Update();
    EXPECT_EQ(t->vx, 0.0);
    EXPECT_EQ(t->x, -300.0);
  }
}

TEST_F(TrainTest, FlightWobblesAbout128) {
  struct Case {
    double y;
    double firstVy;
  } cases[] = {{144, -3}, {128, -3}, {127.5, 3}, {100, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    VexoTrainTask* t = Fleeing(kViewX + 300, c.y, 0);
    t->Update();
    EXPECT_EQ(t->wobbleCentreY, 128);
    EXPECT_EQ(t->vy, c.firstVy);
    for (int i = 0; i < 600; ++i) {
      t->Update();
      ASSERT_LE(std::fabs(t->vy), 3.0);
      // Never more than 45 from the centre line.
      ASSERT_GE(t->y, 83 - 1e-9);
      ASSERT_LE(t->y, 173 + 1e-9);
    }
    DeleteAllTasks();
  }
  // From 144: straight up at 3 until the next step would pass 104, then a
  // turn 0.2 per update to the lowest point, 84, and back.
  VexoTrainTask* t = Fleeing(kViewX + 300, 144, 0);
  std::vector<double> ys, vys;
  for (int i = 0; i < 30; ++i) {
    t->Update();
    ys.push_back(t->y);
    vys.push_back(t->vy);
  }
  EXPECT_NEAR(ys[12], 105, 1e-9);
  EXPECT_EQ(vys[12], -3);
  EXPECT_NEAR(vys[13], -2.8, 1e-9);
  EXPECT_NEAR(ys[26], 84, 1e-9);
  EXPECT_NEAR(ys[27], 84, 1e-9);
  EXPECT_NEAR(vys[28], 0.2, 1e-9);
}

// A step that lands exactly on 24 from the centre line does not turn the
// wobble; the next one past it does, and the turn takes 0.2 an update.
TEST_F(TrainTest, WobbleTurnsOnlyPast24FromItsCentre) {
  struct Case {
    double y;        // the start: 3 an update towards a step onto 104 or 152
    double extreme;  // the lowest or highest point reached
  } cases[] = {{146, 83}, {110, 173}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    VexoTrainTask* t = Fleeing(kViewX + 300, c.y, 0);
    double lowest = c.y, highest = c.y;
    for (int i = 0; i < 40; ++i) {
      t->Update();
      lowest = std::min(lowest, t->y);
      highest = std::max(highest, t->y);
    }
    EXPECT_NEAR(c.y < 128 ? highest : lowest, c.extreme, 1e-9);
    DeleteAllTasks();
  }
}

// Two equal trains, one braked by the player's pounce: the braked one moves
// by its reduced velocity in the same update.
TEST_F(TrainTest, PounceBrakesTheFlightAfterItsFirst60Updates) {
  struct Case {
    int32_t frame;  // frameCounter at the start of the update
    int32_t length;
    bool powerMode;
    double factor;
  } cases[] = {
      {61, 5, true, 0.45}, {61, 0, true, 0.55}, {200, 12, true, 0.31},
      {61, 20, true, 0.3}, {60, 5, true, 1.0},  {61, 5, false, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << ", " << c.length << " cars");
    VexoTrainTask* braked = Fleeing(kViewX + 300, 140, c.length);
    VexoTrainTask* free = Fleeing(kViewX + 300, 140, c.length);
    while (braked->frameCounter < c.frame) {
      braked->Update();
      free->Update();
    }
    PowerMode = c.powerMode;
    const double x0 = braked->x, y0 = braked->y;
    PlayerState = PhasePounce;
    braked->Update();
    PlayerState = PhaseRun;
    free->Update();
    EXPECT_NEAR(braked->vx, free->vx * c.factor, 1e-12);
    EXPECT_NEAR(braked->vy, free->vy * c.factor, 1e-12);
    EXPECT_NE(free->vx, 0.0);
    EXPECT_NEAR(braked->x, x0 + braked->vx, 1e-9);
    EXPECT_NEAR(braked->y, y0 + braked->vy, 1e-9);
    DeleteAllTasks();
    PowerMode = false;
  }
}

TEST_F(TrainTest, GoalDoorOnceNoChaserIsCountedOrTheViewIsAtTheLeftEnd) {
  struct Case {
    int32_t chasers;
    int cameraX;
    bool made;
  } cases[] = {
      {0, 1000, true}, {-1, 1000, true}, {2, 1000, false}, {1, 1000, false},
      {2, 0, true},    {2, -16, true},   {2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chasers << " chasers, view at " << c.cameraX);
    CameraX = c.cameraX;
    ChaserCount = c.chasers;
    VexoTrainTask* t = Fleeing(c.cameraX + 200, 100, 0);
    EXPECT_FALSE(t->doorMade);  // the turn itself makes none
    t->Update();
    EXPECT_EQ(t->doorMade, c.made);
    ChaserCount = 0;
    t->Update();
    EXPECT_TRUE(t->doorMade);
    DeleteAllTasks();
    PowerMode = false;
  }
}

// Car points along a trail laid by hand: the leader stands still while
// waiting, so one update shifts the trail by one place and puts the leader at
// its front.
using TrailPoint = void (*)(int i, double* x, double* y);

TEST_F(TrainTest, CarPointsLieAtLeast36PixelsApartAlongTheTrail) {
  struct Case {
    const char* name;
    TrailPoint point;  // trail point i, relative to the leader
    int spacing;       // trail indices between cars
    int32_t length;
    int lastFound;  // the last car whose index the search sets
  } cases[] = {
      {"40 pixels every 8 points", [](int i, double* x, double* y) { *x = -5 * i, *y = 0; }, 8, 10,
       15},
      {"exactly 36 counts", [](int i, double* x, double* y) { *x = -4 * i, *y = 0; }, 9, 10, 15},
      {"diagonal", [](int i, double* x, double* y) { *x = 3 * i, *y = 4 * i; }, 8, 10, 15},
      {"straight-line distance, not the path's length",
       [](int i, double* x, double* y) { *x = -3 * i, *y = (i % 2) * 10; }, 12, 10, 15},
      {"the trail runs out", [](int i, double* x, double* y) { *x = -i, *y = 0; }, 36, 20, 16},
      {"no car of a still train", [](int, double* x, double* y) { *x = *y = 0; }, 0, 10, 0},
      {"no cars still publish points 0 to 3",
       [](int i, double* x, double* y) { *x = -5 * i, *y = 0; }, 8, 0, 15},
      {"124 cars", [](int i, double* x, double* y) { *x = -i, *y = -i; }, 26, 124, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VexoTrainTask* t = CreateTrainTask();
    for (int i = 1; i < kTrailPoints; ++i) {
      double dx, dy;
      c.point(i, &dx, &dy);
      t->trailX[i - 1] = static_cast<int32_t>(t->x + dx);
      t->trailY[i - 1] = static_cast<int32_t>(t->y + dy);
    }
    for (int k = 0; k < kTrainCarPoints; ++k) {
      TrainCarX[k] = TrainCarY[k] = -999;
      if (k > 0) TrainCarTrailIndex[k] = 5;
    }
    TrainLength = c.length;
    t->Update();
    ASSERT_EQ(t->mode, TrainWaiting);
    EXPECT_EQ(TrainCarTrailIndex[0], 0);
    for (int k = 1; k < kTrainCarPoints; ++k)
      ASSERT_EQ(TrainCarTrailIndex[k], k <= c.lastFound ? c.spacing * k : 5) << "car " << k;
    for (int k = 0; k < kTrainCarPoints; ++k) {
      if (k <= c.length + 3) {
        ASSERT_EQ(TrainCarX[k], t->trailX[TrainCarTrailIndex[k]]) << "car " << k;
        ASSERT_EQ(TrainCarY[k], t->trailY[TrainCarTrailIndex[k]]) << "car " << k;
      } else {
        ASSERT_EQ(TrainCarX[k], -999) << "car " << k;  // beyond the train: left as they were
      }
    }
    DeleteAllTasks();
  }
}

// In the flight the cars leave the path for a row 36 pixels apart ahead of
// the leader, reached after 60 updates, and then take the leader's heights of
// 12 updates per car ago.
TEST_F(TrainTest, FleeingCarsFormARowWithAWave) {
  VexoTrainTask* t = Chasing(kViewX + 400, 150, 60);
  for (int i = 0; i < 700; ++i) t->Update();  // a trail laid all along
  PowerMode = true;
  t->Update();
  ASSERT_EQ(t->mode, TrainFleeing);
  while (t->frameCounter < 30) t->Update();
  // Half-way: every car half-way from where it was, carried by the leader's
  // speed, to 36 left of the car before it and to the height of its wave.
  double x30[64], y30[64];
  std::copy(TrainCarX, TrainCarX + 64, x30);
  std::copy(TrainCarY, TrainCarY + 64, y30);
  t->Update();
  for (int k = 1; k <= 63; ++k) {
    const double a = x30[k] + t->vx, b = TrainCarX[k - 1] - 36;
    ASSERT_NEAR(TrainCarX[k], a + (b - a) * 30 / 60, 1e-9) << k;
    const double wave = t->trailY[std::min(12 * k, 600)];
    ASSERT_NEAR(TrainCarY[k], y30[k] + (wave - y30[k]) * 30 / 60, 1e-9) << k;
  }
  while (t->frameCounter < 60) t->Update();
  TrainCarX[64] = -999;
  t->Update();  // frame 60: the row is reached
  EXPECT_EQ(TrainCarX[0], std::trunc(t->x));
  EXPECT_EQ(TrainCarY[0], std::trunc(t->y));
  for (int k = 1; k <= 63; ++k) ASSERT_NEAR(TrainCarX[k], TrainCarX[k - 1] - 36, 1e-9) << k;
  EXPECT_EQ(TrainCarX[64], -999);
  double before[64];
  std::copy(TrainCarX, TrainCarX + 64, before);
  t->Update();
  for (int k = 1; k <= 63; ++k) {
    ASSERT_NEAR(TrainCarX[k], before[k] + t->vx, 1e-9) << k;
    ASSERT_EQ(TrainCarY[k], t->trailY[std::min(12 * k, 600)]) << k;
  }
}

// TrainLength is never more than 124 in the game; a train given more, or
// less than 0, still reads and writes only the 128 entries of its tables.
TEST_F(TrainTest, TablesAreKeptWithinTheirEndsWhateverTheLength) {
  for (const int32_t length : {124, 125, 500, -3}) {
    for (const bool flee : {false, true}) {
      SCOPED_TRACE(testing::Message() << "length " << length << (flee ? " fleeing" : " chasing"));
      VexoTrainTask* t = flee ? Fleeing(kViewX + 300, 140, 0) : Chasing(kViewX + 300, 140, 0);
      TrainLength = length;
      for (int i = 0; i < 100; ++i) t->Update();
      for (int k = 0; k < kTrainCarPoints; ++k) {
        ASSERT_GE(TrainCarTrailIndex[k], 0);
        ASSERT_LT(TrainCarTrailIndex[k], kTrailPoints);
      }
      DeleteAllTasks();
      PowerMode = false;
    }
  }
}

// A leader far outside the map (and the view) flies straight back to the
// view, its cars strung out behind it.
TEST_F(TrainTest, LeaderFarOutsideTheMapHeadsBackIntoTheView) {
  for (const auto& [x, y] : {std::pair{-4000.0, 3000.0}, std::pair{9000.0, -2500.0}}) {
    SCOPED_TRACE(testing::Message() << x << ", " << y);
    VexoTrainTask* t = Chasing(x, y, 16);
    const auto farOutside = [t] {
      return t->x < kViewX - 80 || t->x > kViewX + 592 || t->y < kViewY - 80 || t->y > kViewY + 368;
    };
    double distance = std::hypot(kViewX + 256 - x, kViewY + 144 - y);
    int updates = 0;
    for (; updates < 5000 && farOutside(); ++updates) {
      t->Update();
      const double now = std::hypot(kViewX + 256 - t->x, kViewY + 144 - t->y);
      ASSERT_LT(now, distance) << updates;
      distance = now;
    }
    EXPECT_FALSE(farOutside()) << updates;
    for (int i = 0; i < 200; ++i) t->Update();
    for (int k = 0; k < TrainLength + 4; ++k) {
      EXPECT_GE(TrainCarTrailIndex[k], 0);
      EXPECT_LT(TrainCarTrailIndex[k], kTrailPoints);
    }
    DeleteAllTasks();
  }
}

// ---- the train in the real frame loop ----

template <class T>
std::vector<T*> AllTasks(int group) {
  std::vector<T*> found;
  for (int i = 0; i < TaskCount[group]; ++i)
    if (T* task = dynamic_cast<T*>(TaskList[group][i])) found.push_back(task);
  return found;
}

// Nothing harms the player for the rest of the scene (the train would halve
// itself at a miss).
void KeepThePlayerAlive() {
  GrompPlayerKorbTask* player = harness::FindTask<GrompPlayerKorbTask>();
  ASSERT_NE(player, nullptr);
  player->invincibleFrames = 1000000;
}

// Builds a next stage scene from the title at the given speed level; the
// population has not run when this returns.
void EnterNextStage(harness::Game& game, int32_t speedLevel) {
  SpeedLevel = speedLevel;
  RequestedScene = SceneNextStage;
  game.Frame();
  ASSERT_EQ(RequestedScene, SceneStay);
}

TEST(TrainScene, PopulationMakesTheTrainThenItsFirstCars) {
  struct Case {
    int32_t speedLevel;
    int cars;
  } cases[] = {{10, 9}, {2, 1}, {1, 1}, {20, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed level " << c.speedLevel);
    harness::Game game;
    ASSERT_EQ(game.Start(), 0);
    EnterNextStage(game, c.speedLevel);
    const int viewX = CameraX;
    GhostChain = 5;
    game.Frame();
    const std::vector<VexoTrainTask*> trains = AllTasks<VexoTrainTask>(GroupLate);
    ASSERT_EQ(trains.size(), 1u);
    VexoTrainTask* train = trains[0];
    EXPECT_EQ(train->mode, TrainWaiting);
    EXPECT_EQ(train->x, viewX + 48);
    EXPECT_EQ(train->y, 144);
    EXPECT_EQ(train->frameCounter, 1);  // updated in the frame it was made
    EXPECT_EQ(GhostChain, 0);
    EXPECT_EQ(TaskCount[GroupEnemy], 0);

    game.Frame();
    const std::vector<VexoChaserGhostTask*> ghosts = AllTasks<VexoChaserGhostTask>(GroupEnemy);
    ASSERT_EQ(static_cast<int>(ghosts.size()), c.cars);
    EXPECT_EQ(TrainLength, c.cars);
    EXPECT_EQ(ChaserCount, c.cars);
    for (int k = 0; k < c.cars; ++k) {
      EXPECT_EQ(ghosts[k]->carIndex, k);
      EXPECT_EQ(ghosts[k]->state, ChaserInTrain);
      EXPECT_EQ(ghosts[k]->x, viewX + 48);
      EXPECT_EQ(ghosts[k]->y, 144);
    }
    game.Frames(3);
    EXPECT_EQ(AllTasks<VexoChaserGhostTask>(GroupEnemy).size(), ghosts.size());  // made once
  }
}

// The cars of the next stage are made before the new train has published
// more than four points: every point must already be the new train's.
TEST(TrainScene, NextStageCarsStartOnTheNewTrainsPoints) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  EnterNextStage(game, 20);
  game.Frame();
  KeepThePlayerAlive();
  game.Hold(harness::KeyRight);
  game.Frames(400);
  game.Release(harness::KeyRight);
  ASSERT_EQ(TrainLength, 19);
  int spread = 0;
  for (int k = 1; k < 19; ++k)
    spread += TrainCarX[k] != TrainCarX[0] || TrainCarY[k] != TrainCarY[0];
  ASSERT_GT(spread, 10);  // the old train's cars are strung out along its path

  RequestedScene = SceneNextStage;
  game.Frame();
  ASSERT_EQ(RequestedScene, SceneStay);
  EXPECT_EQ(TrainLength, 0);
  const int viewX = CameraX;
  game.Frames(2);  // the train, then its cars
  const std::vector<VexoChaserGhostTask*> ghosts = AllTasks<VexoChaserGhostTask>(GroupEnemy);
  ASSERT_EQ(ghosts.size(), 19u);
  for (const VexoChaserGhostTask* ghost : ghosts) {
    EXPECT_EQ(ghost->x, viewX + 48) << "car " << ghost->carIndex;
    EXPECT_EQ(ghost->y, 144) << "car " << ghost->carIndex;
  }
}

// ---- pictures ----

using player_test::kViews;
using player_test::PlayerWorld;
using player_test::Terrain;

// A stage of blocks: the floor, a low wall the player jumps, a raised step
// and two floating platforms.
void Blocks(Terrain& t) {
  t.Floor();
  t.Fill(30, 15, 31, 16);
  t.Fill(50, 13, 56, 16);
  t.Fill(14, 10, 20, 10);
  t.Fill(40, 8, 45, 8);
}

// Every car behind the one before it along the snake: at least 36 pixels and
// not much more.
void ExpectSnake(const std::vector<VexoChaserGhostTask*>& ghosts) {
  for (size_t k = 1; k < ghosts.size(); ++k) {
    const double d = std::hypot(ghosts[k]->x - ghosts[k - 1]->x, ghosts[k]->y - ghosts[k - 1]->y);
    EXPECT_GE(d, 36.0 - 1e-9) << "car " << k;
    EXPECT_LE(d, 48.0) << "car " << k;
  }
}

TEST(TrainPictures, ChasingAlongTheGroundAndOverBlocksThenFrightened) {
  PlayerWorld w(kViews[0], Blocks, 60);
  KeepThePlayerAlive();
  CreateTrainTask();
  w.Frame();
  for (int i = 0; i < 8; ++i) new VexoChaserGhostTask(0, 0, ChaserInTrain);
  w.ShiftTo(3);
  std::vector<VexoChaserGhostTask*> ghosts;
  for (int f = 0; f < 330; ++f) {
    // Jump the wall and onto the step.
    if (f % 40 == 0) w.Hold(harness::KeyZ);
    if (f % 40 == 15) w.Release(harness::KeyZ);
    w.Frame();
    if (f == 180) w.game.SaveScreen("train_chasing_ground");
    if (f == 300) w.game.SaveScreen("train_chasing_blocks");
  }
  ghosts = AllTasks<VexoChaserGhostTask>(GroupEnemy);
  ASSERT_EQ(ghosts.size(), 8u);
  for (const VexoChaserGhostTask* g : ghosts) EXPECT_EQ(g->state, ChaserInTrain);
  ExpectSnake(ghosts);
  w.Release(harness::KeyRight);
  w.Release(harness::KeyZ);

  // The player may eat the ghosts that come near it.
  PowerMode = true;
  w.Frames(2);
  for (const VexoChaserGhostTask* g : AllTasks<VexoChaserGhostTask>(GroupEnemy))
    EXPECT_TRUE(g->state == ChaserFrightened || g->state == ChaserEaten) << g->state;
  w.game.SaveScreen("train_frightened_turning");
  // The player turns round and follows the fleeing row.
  for (int i = 0; i < 4; ++i) {
    w.Press(harness::KeyLeft);
    w.Release(harness::KeyLeft);
    w.Frame();
  }
  w.Hold(harness::KeyLeft);
  w.Frames(40);
  w.game.SaveScreen("train_frightened_row");
  w.Frames(20);
  // The car points make a row 36 apart, ahead of the leader. The leader's
  // own point is its position truncated, so only the first gap may be off by
  // less than a pixel.
  ASSERT_GE(TrainLength, 1);
  EXPECT_NEAR(TrainCarX[1], TrainCarX[0] - 36, 1.0);
  for (int k = 2; k < TrainLength + 4; ++k)
    EXPECT_NEAR(TrainCarX[k], TrainCarX[k - 1] - 36, 1e-9) << "car " << k;
}

}  // namespace
