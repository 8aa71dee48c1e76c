// The chaser ghosts: construction and the full train, the joining glide, the
// cut-off and the re-glide after a halving (also for a ghost that joins in
// the frame of the halving), leaving, eating with its thresholds and score,
// the shrink into the player, ChaserCount, the pounce target, the hit circle,
// ghosts outside the map; then the drawing and the eating in the real frame
// loop, and the placeholder cells of the sheet.
#include "actors/chaser_ghost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "actors/actor_state.h"
#include "actors/player.h"
#include "actors/train.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/effects.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"
#include "tests/actors/drawn_cell.h"
#include "tests/actors/hand_fixture.h"
#include "tests/actors/player_fixture.h"
#include "tests/support/harness.h"

namespace {

constexpr double kPi = std::numbers::pi;
using hand_test::kViewX;
using hand_test::kViewY;

template <class T>
std::vector<T*> AllTasks(int group) {
  std::vector<T*> found;
  for (int i = 0; i < TaskCount[group]; ++i)
    if (T* task = dynamic_cast<T*>(TaskList[group][i])) found.push_back(task);
  return found;
}

// Ghosts made and updated by hand, with the car points, the train's
// counters and the player's published values set by hand (a 48 x 48 player
// whose centre is placed).
class ChaserTest : public hand_test::HandActorTest {
 protected:
  void SetUp() override {
    HandActorTest::SetUp();
    PlayerHp = 1;
    SpeedLevel = 2;
    Stage = 1;
    PlacePlayer(kViewX + 480, kViewY + 20);  // away from every ghost
    for (int k = 0; k < kTrainCarPoints; ++k) CarPoint(k, kViewX + 100 + 40 * k, kViewY + 150);
  }
  static void CarPoint(int k, double x, double y) {
    TrainCarX[k] = x;
    TrainCarY[k] = y;
  }
  // A ghost in the train whose first update has run.
  static VexoChaserGhostTask* Riding() {
    auto* g = new VexoChaserGhostTask(0, 0, ChaserInTrain);
    g->Update();
    return g;
  }
  // A frightened ghost: in the train, then turned by power mode.
  static VexoChaserGhostTask* Frightened() {
    VexoChaserGhostTask* g = Riding();
    PowerMode = true;
    g->Update();
    EXPECT_EQ(g->state, ChaserFrightened);
    return g;
  }
  // What a miss does to the train: the first `cut` cars are cut off, and
  // the countdown then runs as the train counts it.
  static void Halve(int32_t cut) {
    TrainLength -= cut;
    TrainCarsCut += static_cast<uint32_t>(cut);
    MissCountdown = 59;
  }
};

TEST_F(ChaserTest, MadeJoiningWhereItIsOrInTheTrainOnItsCarPoint) {
  struct Case {
    int state;
    int srcX;
    int hitShape;
    bool onCarPoint;
  } cases[] = {
      {ChaserJoining, 336, ShapeNone, false},
      {ChaserInTrain, 384, ShapeCircle, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TrainLength = 5;
    ChaserCount = 2;
    auto* g = new VexoChaserGhostTask(300, 70, c.state);
    EXPECT_EQ(g->carIndex, 5);
    EXPECT_EQ(TrainLength, 6);
    EXPECT_EQ(ChaserCount, 3);
    EXPECT_FALSE(g->uncounted);
    EXPECT_EQ(g->state, c.state);
    EXPECT_EQ(g->group, GroupEnemy);
    EXPECT_EQ(g->drawLayer, 14);
    EXPECT_EQ(g->kind, -1);
    EXPECT_EQ(g->hp, 1);
    EXPECT_EQ(g->attack, 1);
    EXPECT_EQ(g->graph, CommonSheet);
    EXPECT_EQ(g->srcX, c.srcX);
    EXPECT_EQ(g->srcY, 48);
    EXPECT_EQ(g->hitShape, c.hitShape);
    EXPECT_EQ(g->hitW, 12);
    EXPECT_EQ(g->spawnX, 300);
    EXPECT_EQ(g->spawnY, 70);
    EXPECT_EQ(g->x, c.onCarPoint ? TrainCarX[5] : 300);
    EXPECT_EQ(g->y, c.onCarPoint ? TrainCarY[5] : 70);
    DeleteAllTasks();
    EXPECT_EQ(ChaserCount, 2);  // uncounted when destroyed
  }
}

// The tables hold 124 cars and four more points: a ghost made for a full
// train never takes an index beyond them. It does not count as a chaser and
// flies away at once from where it was made.
TEST_F(ChaserTest, FullTrainTakesNoMoreCars) {
  for (const int state : {ChaserInTrain, ChaserJoining}) {
    SCOPED_TRACE(state);
    std::vector<VexoChaserGhostTask*> ghosts;
    for (int i = 0; i < 130; ++i) ghosts.push_back(new VexoChaserGhostTask(600, 200, state));
    EXPECT_EQ(TrainLength, kMaxTrainCars);
    EXPECT_EQ(ChaserCount, kMaxTrainCars);
    for (int i = 0; i < 130; ++i) {
      if (i < kMaxTrainCars) {
        ASSERT_EQ(ghosts[i]->carIndex, i);
        continue;
      }
      EXPECT_EQ(ghosts[i]->carIndex, -1);
      EXPECT_EQ(ghosts[i]->state, ChaserLeaving);
      EXPECT_EQ(ghosts[i]->hitShape, ShapeNone);
      EXPECT_EQ(ghosts[i]->x, 600);
      EXPECT_EQ(ghosts[i]->y, 200);
    }
    for (VexoChaserGhostTask* g : ghosts) g->Update();
    EXPECT_EQ(ChaserCount, kMaxTrainCars);
    for (int i = kMaxTrainCars; i < 130; ++i) {
      EXPECT_NEAR(std::hypot(ghosts[i]->vx, ghosts[i]->vy), 4.0, 1e-12);
      EXPECT_LT(ghosts[i]->vy, 0);
    }
    // Cut off from a halving, they do not go further than off.
    Halve(62);
    for (VexoChaserGhostTask* g : ghosts) g->Update();
    EXPECT_EQ(ChaserCount, kMaxTrainCars - 62);
    DeleteAllTasks();
    EXPECT_EQ(ChaserCount, 0);
    TrainLength = 0;
  }
}

TEST_F(ChaserTest, JoiningGhostFacesLeftOnlyWhileMovingLeft) {
  // Car point 20 right of the ghost: 2/3 of a pixel an update to the right.
  CarPoint(0, 120, 50);
  auto* g = new VexoChaserGhostTask(100, 50, ChaserJoining);
  g->Update();  // update 0: no move yet
  EXPECT_EQ(g->vx, 0.0);
  EXPECT_FALSE(g->flip);
  g->Update();
  EXPECT_NEAR(g->vx, 20.0 / 30, 1e-12);
  EXPECT_FALSE(g->flip);
  CarPoint(0, 99, 50);  // now a little to the left
  g->Update();
  EXPECT_LT(g->vx, 0.0);
  EXPECT_TRUE(g->flip);
}

TEST_F(ChaserTest, JoiningGhostGlidesOntoItsMovingCarPoint) {
  for (const bool power : {false, true}) {
    SCOPED_TRACE(power ? "in power mode" : "outside power mode");
    PowerMode = power;
    CarPoint(0, 400, 200);
    auto* g = new VexoChaserGhostTask(100, 50, ChaserJoining);
    for (int f = 0; f < 30; ++f) {
      if (f == 20) CarPoint(0, 160, 260);  // the point moves: the glide follows it
      g->Update();
      const double cx = TrainCarX[0], cy = TrainCarY[0];
      ASSERT_NEAR(g->x, 100 + (cx - 100) * f / 30, 1e-9) << f;
      ASSERT_NEAR(g->y, 50 + (cy - 50) * f / 30, 1e-9) << f;
      ASSERT_EQ(g->state, ChaserJoining);
      ASSERT_EQ(g->hitShape, ShapeNone);
      if (f == 20 || f == 21) {
        EXPECT_EQ(g->flip, f == 20);  // the jump back to the moved point, then on
      }
    }
    const double x29 = g->x, y29 = g->y;
    g->Update();  // update 30: the glide ends where it is
    EXPECT_EQ(g->x, x29);
    EXPECT_EQ(g->y, y29);
    EXPECT_EQ(g->state, ChaserInTrain);
    EXPECT_EQ(g->frameCounter, 1);
    EXPECT_EQ(g->hitShape, power ? ShapeNone : ShapeCircle);
    g->Update();
    if (power) {
      EXPECT_EQ(g->state, ChaserFrightened);
      EXPECT_EQ(g->hitShape, ShapeNone);
    } else {
      EXPECT_EQ(g->x, 160);  // snapped onto the point
      EXPECT_EQ(g->y, 260);
    }
    DeleteAllTasks();
    TrainLength = 0;
    PowerMode = false;
  }
}

// A six-car train halved to three: the three front cars fly away, the others
// take indices 0 to 2 and glide there while the countdown runs.
TEST_F(ChaserTest, HalvingCutsOffTheFrontAndTheRestGlideForward) {
  for (int k = 0; k < 6; ++k) CarPoint(k, kViewX + 100 + 40 * k, kViewY + 150 - 12 * k);
  std::vector<VexoChaserGhostTask*> ghosts;
  for (int i = 0; i < 6; ++i) ghosts.push_back(Riding());
  EXPECT_EQ(ghosts[3]->x, TrainCarX[3]);
  Halve(3);
  for (VexoChaserGhostTask* g : ghosts) g->Update();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ghosts[i]->state, ChaserLeaving) << i;
    EXPECT_EQ(ghosts[i]->hitShape, ShapeNone) << i;
  }
  EXPECT_EQ(ChaserCount, 3);
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(ghosts[i]->carIndex, i - 3);
    EXPECT_TRUE(ghosts[i]->regliding);
    EXPECT_EQ(ghosts[i]->hitShape, ShapeCircle);
  }
  // 1/60 of the way at countdown 59.
  EXPECT_NEAR(ghosts[3]->x, TrainCarX[3] + (TrainCarX[0] - TrainCarX[3]) / 60, 1e-9);
  EXPECT_NEAR(ghosts[3]->y, TrainCarY[3] + (TrainCarY[0] - TrainCarY[3]) / 60, 1e-9);
  double left = TrainCarX[0] - ghosts[3]->x;
  for (int m = 58; m >= 1; --m) {
    MissCountdown = m;
    for (VexoChaserGhostTask* g : ghosts) g->Update();
    const double now = TrainCarX[0] - ghosts[3]->x;
    ASSERT_LE(std::fabs(now), std::fabs(left)) << m;
    left = now;
  }
  MissCountdown = 0;
  for (VexoChaserGhostTask* g : ghosts) g->Update();
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(ghosts[i]->x, TrainCarX[i - 3]);
    EXPECT_EQ(ghosts[i]->y, TrainCarY[i - 3]);
    EXPECT_FALSE(ghosts[i]->regliding);
  }
  EXPECT_EQ(ChaserCount, 3);
}

// A miss that cuts no car (a train of one) leaves the car riding its point:
// it glides only after a cut.
TEST_F(ChaserTest, CarNotCutRidesItsPointThroughTheCountdown) {
  VexoChaserGhostTask* g = Riding();
  MissCountdown = 59;
  CarPoint(0, kViewX + 160, kViewY + 120);
  g->Update();
  EXPECT_FALSE(g->regliding);
  EXPECT_EQ(g->x, kViewX + 160);
  EXPECT_EQ(g->y, kViewY + 120);
}

// A flying ghost that turns into a car in the frame of a halving, after the
// cars before it in the list have looked at the train: every car must still
// shift by the four cars the halving removed, or two ride one point.
class FlyingGhostStandIn : public Character {
 public:
  FlyingGhostStandIn() : Character(1, 0, 0) {
    hitShape = ShapeNone;
    CharRegist(GroupEnemy);
  }
  void Update() override {
    if (!madeCar) new VexoChaserGhostTask(300, 100, ChaserJoining);
    madeCar = true;
  }
  bool madeCar = false;
};

TEST_F(ChaserTest, GhostJoiningInTheFrameOfAHalvingTakesItsOwnPlace) {
  CreateTrainTask();
  std::vector<VexoChaserGhostTask*> cars;
  for (int i = 0; i < 6; ++i) cars.push_back(new VexoChaserGhostTask(0, 0, ChaserInTrain));
  RunUpdatePass();
  new FlyingGhostStandIn();
  MissCountdown = 60;
  RunUpdatePass();  // the six cars, the new seventh, then the train: 7 halved to 3
  EXPECT_EQ(TrainLength, 3);
  RunUpdatePass();
  std::vector<int> indices;
  int leaving = 0;
  for (VexoChaserGhostTask* g : AllTasks<VexoChaserGhostTask>(GroupEnemy)) {
    if (g->state == ChaserLeaving)
      ++leaving;
    else
      indices.push_back(g->carIndex);
  }
  EXPECT_EQ(leaving, 4);
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));  // cars 4, 5 and the new one
  EXPECT_EQ(ChaserCount, 3);
}

// The seed whose first RandomInt(256) (0 to 256) is 128 + dx.
uint32_t SeedForOffset(int dx) {
  for (uint32_t seed = 1;; ++seed) {
    SeedRandom(seed);
    if (RandomInt(256) - 128 == dx) return seed;
  }
}

// Toward a point 200 higher and RandomInt(256) - 128 to the side, at 4 pixels
// an update, facing left only when moving left.
TEST_F(ChaserTest, LeavingGhostHeadsForItsDrawnPoint) {
  for (const int dx : {0, 20, 50, -1, -128, 128}) {
    SCOPED_TRACE(dx);
    VexoChaserGhostTask* g = Riding();
    Halve(1);
    SeedRandom(SeedForOffset(dx));
    g->Update();
    ASSERT_EQ(g->state, ChaserLeaving);
    const double length = std::hypot(dx, 200.0);
    EXPECT_NEAR(g->vx, 4 * dx / length, 1e-12);
    EXPECT_NEAR(g->vy, -800 / length, 1e-12);
    EXPECT_EQ(g->flip, dx < 0);
    DeleteAllTasks();
    TrainLength = 0;
  }
}

TEST_F(ChaserTest, LeavingGhostFliesUpAndEndsAbove64) {
  for (const uint32_t seed : {1u, 2u, 77u, 4000u}) {
    SCOPED_TRACE(seed);
    SeedRandom(seed);
    VexoChaserGhostTask* g = Riding();
    Halve(1);
    g->Update();
    EXPECT_EQ(g->state, ChaserLeaving);
    EXPECT_EQ(g->srcX, 240);
    EXPECT_EQ(g->srcY, 0);
    // Toward a point 200 higher and up to 128 to either side, at 4.
    EXPECT_NEAR(std::hypot(g->vx, g->vy), 4.0, 1e-12);
    EXPECT_LE(g->vy, -4 * 200 / std::hypot(128, 200) + 1e-12);
    EXPECT_EQ(g->flip, g->vx < 0);
    EXPECT_EQ(ChaserCount, 0);
    const double vx = g->vx, vy = g->vy;
    int updates = 0;
    while (!g->dead && updates < 1000) {
      const double y = g->y;
      g->Update();
      ++updates;
      ASSERT_EQ(g->vx, vx);
      ASSERT_EQ(g->vy, vy);
      if (g->dead) {
        EXPECT_LT(y, -64);  // gone once it starts an update above -64
      }
    }
    EXPECT_TRUE(g->dead);
    SweepDeadTasks();
    EXPECT_EQ(ChaserCount, 0);  // uncounted once only
    TrainLength = 0;
  }
}

TEST_F(ChaserTest, FrightenedGhostIsEatenOnlyNearALivePlayerBeforeTheGoal) {
  struct Case {
    double distance;
    int32_t goal;
    int32_t playerHp;
    bool eaten;
  } cases[] = {
      {0, GoalNone, 1, true},      {31.9, GoalNone, 1, true},  {32, GoalNone, 1, false},
      {10, GoalTouched, 1, false}, {10, GoalClosed, 1, false}, {10, GoalNone, 0, false},
      {10, GoalNone, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "distance " << c.distance << " goal " << c.goal << " hp " << c.playerHp);
    VexoChaserGhostTask* g = Frightened();
    GoalProgress = c.goal;
    PlayerHp = c.playerHp;
    PlacePlayer(g->x, g->y + c.distance);
    g->Update();
    EXPECT_EQ(g->state, c.eaten ? ChaserEaten : ChaserFrightened);
    EXPECT_EQ(ChaserCount, c.eaten ? 0 : 1);
    DeleteAllTasks();
    TrainLength = 0;
    ResetActorStateForScene();
    PlayerWidth = PlayerHeight = 48;
    PlayerHp = 1;
    GoalProgress = GoalNone;
  }
}

TEST_F(ChaserTest, EatenGhostScoresByChainSpeedLevelStageAndLength) {
  struct Case {
    int32_t chain, speedLevel, stage, length, points;
  } cases[] = {
      {0, 2, 1, 8, 8000},    // the first of a power mode: 1000 per car
      {1, 10, 2, 8, 12000},  // (1 x 10 x 2 + 5 x 8) x 200
      {3, 5, 4, 2, 14000},
      {0, 20, 9, 1, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "chain " << c.chain << " level " << c.speedLevel << " stage "
                                    << c.stage << " cars " << c.length);
    GhostChain = c.chain;
    SpeedLevel = c.speedLevel;
    Stage = c.stage;
    Score = 1000000;
    StageGhostsEaten = 4;
    TrainLength = c.length - 1;  // this ghost is the last car
    CarPoint(c.length - 1, kViewX + 200.7, kViewY + 100.2);
    VexoChaserGhostTask* g = Frightened();
    PlacePlayer(g->x + 5, g->y);
    g->Update();
    ASSERT_EQ(g->state, ChaserEaten);
    EXPECT_EQ(Score, 1000000 + c.points);
    EXPECT_EQ(GhostChain, c.chain + 1);
    EXPECT_EQ(StageGhostsEaten, 5);
    EXPECT_TRUE(GhostJustEaten);
    EXPECT_EQ(TrainLength, c.length);  // eating does not shorten the train
    EXPECT_EQ(g->hp, 0);
    EXPECT_EQ(g->drawLayer, 8);
    EXPECT_EQ(g->spawnX, kViewX + 200);
    EXPECT_EQ(g->spawnY, kViewY + 100);
    const std::vector<PopStrTask*> texts = AllTasks<PopStrTask>(GroupGeneral);
    ASSERT_EQ(texts.size(), 1u);
    const std::string digits = std::to_string(c.points);
    EXPECT_EQ(std::u16string(texts[0]->text), std::u16string(digits.begin(), digits.end()));
    EXPECT_EQ(texts[0]->x, 200);          // on the screen
    EXPECT_EQ(texts[0]->y, kViewY + 92);  // 8 above the ghost's map y
    EXPECT_EQ(texts[0]->drawLayer, 9);
    EXPECT_EQ(texts[0]->vy, -2.0);
    DeleteAllTasks();
    ResetActorStateForScene();
    PlayerWidth = PlayerHeight = 48;
    TrainLength = 0;
  }
}

// Into the player's centre over 8 updates, sticking to it, shrinking by 1/12
// and turning by pi/10 per update: gone on the 12th eaten update.
TEST_F(ChaserTest, EatenGhostShrinksIntoThePlayerAndEndsOnItsTwelfthUpdate) {
  VexoChaserGhostTask* g = Frightened();
  const double sx = g->x, sy = g->y;
  PlacePlayer(sx + 20, sy + 10);
  g->Update();
  ASSERT_EQ(g->state, ChaserEaten);
  for (int f = 1; f <= 12; ++f) {
    SCOPED_TRACE(f);
    PlacePlayer(sx + 20 + f, sy + 10);  // the player moves on
    g->Update();
    const double px = sx + 20 + f, py = sy + 10;
    const double share = std::min(f, 8) / 8.0;
    EXPECT_NEAR(g->x, sx + (px - sx) * share, 1e-9);
    EXPECT_NEAR(g->y, sy + (py - sy) * share, 1e-9);
    EXPECT_NEAR(g->angle, f * kPi / 10, 1e-9);
    if (f < 12) {
      EXPECT_FALSE(g->dead);
      EXPECT_NEAR(g->scale, 1.0 - f / 12.0, 1e-9);
    } else {
      EXPECT_TRUE(g->dead);
      EXPECT_EQ(g->scale, 0.0);
    }
  }
  EXPECT_EQ(ChaserCount, 0);
}

TEST_F(ChaserTest, ChaserCountDropsOnceForEachGhost) {
  std::vector<VexoChaserGhostTask*> g;
  for (int i = 0; i < 4; ++i) g.push_back(Riding());
  new VexoChaserGhostTask(700, 20, ChaserJoining);
  EXPECT_EQ(ChaserCount, 5);
  // Cut off: the front car.
  Halve(1);
  for (VexoChaserGhostTask* ghost : g) ghost->Update();
  EXPECT_EQ(ChaserCount, 4);
  MissCountdown = 0;
  // Eaten: car 1 now at index 0.
  PowerMode = true;
  for (VexoChaserGhostTask* ghost : g) ghost->Update();
  PlacePlayer(g[1]->x, g[1]->y);
  for (VexoChaserGhostTask* ghost : g) ghost->Update();
  EXPECT_EQ(g[1]->state, ChaserEaten);
  EXPECT_EQ(ChaserCount, 3);
  for (int i = 0; i < 12; ++i) g[1]->Update();
  ASSERT_TRUE(g[1]->dead);
  SweepDeadTasks();
  EXPECT_EQ(ChaserCount, 3);
  // Fled off the map's left end: uncounted when the sweep deletes it.
  CarPoint(g[2]->carIndex, -129, 100);
  g[2]->Update();
  ASSERT_TRUE(g[2]->dead);
  EXPECT_EQ(ChaserCount, 3);
  SweepDeadTasks();
  EXPECT_EQ(ChaserCount, 2);
  // The rest, deleted by the teardown.
  DeleteAllTasks();
  EXPECT_EQ(ChaserCount, 0);
}

TEST_F(ChaserTest, FrightenedGhostLeftOfMinus128IsGone) {
  for (const double x : {-128.0, -128.5, -129.0}) {
    SCOPED_TRACE(x);
    VexoChaserGhostTask* g = Frightened();
    CarPoint(0, x, 100);
    g->Update();
    EXPECT_EQ(g->dead, x < -128);
    DeleteAllTasks();
    TrainLength = 0;
  }
}

// The nearest frightened ghost within TargetRange of the player's centre is
// offered, unless the point already offered is as near.
TEST_F(ChaserTest, NearestFrightenedGhostInRangeIsOfferedToThePounce) {
  struct Case {
    const char* name;
    std::vector<double> distances;  // of cars 0, 1, ... from the player's centre
    int32_t range;
    double offeredAt;  // distance of a point offered before; -1 none
    int expected;      // car index offered; -1 none
  } cases[] = {
      {"nearest wins", {90, 40, 60}, 100, -1, 1},
      {"out of range", {101, 150}, 100, -1, -1},
      {"at the range", {100}, 100, -1, 0},
      {"an earlier point as near stays", {50}, 100, 50, -1},
      {"an earlier point further is replaced", {49}, 100, 50, 0},
      {"no range", {40}, 0, -1, -1},
  };
  const double px = kViewX + 300, py = kViewY + 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacePlayer(px, py);
    PowerMode = true;
    TargetRange = c.range;
    std::vector<VexoChaserGhostTask*> ghosts;
    for (size_t k = 0; k < c.distances.size(); ++k) {
      // Around the player, out of reach of its mouth.
      const double a = 0.7 * static_cast<double>(k);
      CarPoint(static_cast<int>(k), px + c.distances[k] * std::cos(a),
               py + c.distances[k] * std::sin(a));
      ghosts.push_back(new VexoChaserGhostTask(0, 0, ChaserInTrain));
    }
    for (VexoChaserGhostTask* g : ghosts) g->Update();  // frightened now
    ChaserTargetPoint[0] = ChaserTargetPoint[1] = -200;
    if (c.offeredAt >= 0) {
      ChaserTargetPoint[0] = static_cast<int32_t>(px - c.offeredAt);
      ChaserTargetPoint[1] = static_cast<int32_t>(py);
    }
    ChaserTargetIndex = 77;
    for (VexoChaserGhostTask* g : ghosts) g->Update();
    if (c.expected < 0) {
      EXPECT_EQ(ChaserTargetIndex, 77);
    } else {
      EXPECT_EQ(ChaserTargetIndex, c.expected);
      EXPECT_EQ(ChaserTargetPoint[0], static_cast<int32_t>(ghosts[c.expected]->x));
      EXPECT_EQ(ChaserTargetPoint[1], static_cast<int32_t>(ghosts[c.expected]->y));
    }
    DeleteAllTasks();
    TrainLength = 0;
  }
}

TEST_F(ChaserTest, GhostThePlayerPouncesAtHoldsStillUntilThePounceArrives) {
  struct Case {
    const char* name;
    int32_t playerState;
    bool arrived;
    int32_t kind;
    int32_t targetIndex;
    bool holds;
  } cases[] = {
      {"pounced at", PhasePounce, false, TargetChaser, 0, true},
      {"pounce arrived", PhasePounce, true, TargetChaser, 0, false},
      {"pouncing at a fruit", PhasePounce, false, TargetFruit, 0, false},
      {"pouncing at another ghost", PhasePounce, false, TargetChaser, 1, false},
      {"running", PhaseRun, false, TargetChaser, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VexoChaserGhostTask* g = Frightened();
    const double x0 = g->x, y0 = g->y;
    CarPoint(0, x0 - 30, y0 + 12);
    PlayerState = c.playerState;
    PounceArrived = c.arrived;
    PlayerTargetKind = c.kind;
    ChaserTargetIndex = c.targetIndex;
    g->Update();
    EXPECT_EQ(g->x, c.holds ? x0 : x0 - 30);
    EXPECT_EQ(g->y, c.holds ? y0 : y0 + 12);
    DeleteAllTasks();
    TrainLength = 0;
    PlayerState = PhaseRun;
    CarPoint(0, kViewX + 100, kViewY + 150);
  }
}

TEST_F(ChaserTest, CellsAndFacingOfEachPhase) {
  VexoChaserGhostTask* g = Riding();
  // In the train: facing the player, the two cells 8 updates each.
  PlacePlayer(g->x - 100, g->y);
  std::vector<int> tops;
  for (int i = 0; i < 16; ++i) {
    g->Update();
    EXPECT_TRUE(g->flip);
    EXPECT_EQ(g->srcX, 384);
    tops.push_back(g->srcY);
  }
  EXPECT_EQ(tops, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 48, 48, 48, 48, 48, 48, 48, 48, 0}));
  PlacePlayer(g->x, g->y - 100);  // straight above: x equal counts as to the left
  g->Update();
  EXPECT_TRUE(g->flip);
  PlacePlayer(g->x + 1, g->y - 100);
  g->Update();
  EXPECT_FALSE(g->flip);
  // Frightened: facing left, the frightened cells.
  PowerMode = true;
  g->Update();
  g->Update();
  EXPECT_TRUE(g->flip);
  EXPECT_EQ(g->srcX, 432);
  EXPECT_EQ(g->srcY, 0);
  // Eaten: the frightened cell it had.
  PlacePlayer(g->x, g->y);
  g->Update();
  EXPECT_EQ(g->state, ChaserEaten);
  EXPECT_EQ(g->srcX, 432);
}

TEST_F(ChaserTest, HitCircleDropsWhileThePlayersBoxIsBelowTheGhostsCentre) {
  struct Case {
    double boxTop;  // the top of the player's second box, from the ghost's y
    int32_t hitY;
  } cases[] = {{1, 6}, {0.001, 6}, {0, 0}, {-20, 0}};
  VexoChaserGhostTask* g = Riding();
  PlayerSubHitY = 8;
  for (const Case& c : cases) {
    PlayerY = g->y + c.boxTop - PlayerSubHitY;
    g->Update();
    EXPECT_EQ(g->hitY, c.hitY) << c.boxTop;
    EXPECT_EQ(g->hitX, 0);
  }
}

// Ghosts far outside the map in every phase: nothing is read or written but
// their own car point.
TEST_F(ChaserTest, GhostsFarOutsideTheMapStayWithinTheTables) {
  const double far[][2] = {{-40000, 90000}, {250000, -60000}, {-3, 1e6}};
  for (const auto& p : far) {
    SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1]);
    for (int k = 0; k < 4; ++k) CarPoint(k, p[0] + 40 * k, p[1]);
    TargetRange = 128;
    std::vector<VexoChaserGhostTask*> ghosts;
    ghosts.push_back(
        new VexoChaserGhostTask(static_cast<int>(p[0]), static_cast<int>(p[1]), ChaserJoining));
    for (int i = 0; i < 3; ++i) ghosts.push_back(new VexoChaserGhostTask(0, 0, ChaserInTrain));
    for (int n = 0; n < 40; ++n)
      for (VexoChaserGhostTask* g : ghosts) g->Update();
    EXPECT_EQ(ghosts[0]->state, ChaserInTrain);
    // Halved: the joined ghost is cut off, the others glide forward.
    Halve(1);
    for (int n = 0; n < 20; ++n)
      for (VexoChaserGhostTask* g : ghosts) g->Update();
    EXPECT_EQ(ghosts[0]->state, ChaserLeaving);
    EXPECT_EQ(ghosts[3]->carIndex, 2);
    MissCountdown = 0;
    // Frightened, and one of them eaten where it is.
    PowerMode = true;
    PlacePlayer(TrainCarX[1], TrainCarY[1]);
    for (int n = 0; n < 3; ++n)
      for (VexoChaserGhostTask* g : ghosts)
        if (!g->dead) g->Update();
    EXPECT_EQ(ghosts[2]->state, ChaserEaten);
    DeleteAllTasks();
    EXPECT_EQ(ChaserCount, 0);
    TrainLength = 0;
    PowerMode = false;
    PlacePlayer(kViewX + 480, kViewY + 20);
  }
}

// A riding ghost drawn at its screen point, solid, and a joining one faint
// two frames in four: alpha 60 over what lies beneath.
class ChaserDrawn : public ChaserTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);  // the sheets
    ChaserTest::SetUp();
  }
  harness::Game game;
};

TEST_F(ChaserDrawn, AtItsScreenPointSolidOrFaint) {
  CameraX = kViewX;
  CameraY = kViewY;
  CarPoint(0, kViewX + 200, kViewY + 100);
  PlacePlayer(kViewX + 400, kViewY + 100);  // to the right: not mirrored
  VexoChaserGhostTask* riding = Riding();
  ASSERT_FALSE(riding->flip);
  drawn_cell::ClearBackBuffer();
  riding->Draw();
  EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 176, 76, 384, 0, 48, 48), 0);
  // The frame around it is ground.
  EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 175, 75, -1, 0, 50, 1), 0);
  EXPECT_EQ(drawn_cell::CellMismatches(CommonSheet, 175, 124, -1, 0, 50, 1), 0);
  DeleteAllTasks();
  TrainLength = 0;

  CarPoint(0, kViewX + 260, kViewY + 100);
  auto* joining = new VexoChaserGhostTask(kViewX + 200, kViewY + 100, ChaserJoining);
  const auto screen = [] {
    const plat::Surface& s = inspect::BackBufferPixels();
    std::vector<uint32_t> px;
    for (int v = 60; v < 140; ++v)
      for (int u = 160; u < 260; ++u) px.push_back(s.Row(v)[u]);
    return px;
  };
  std::string faint;
  for (int f = 0; f < 6; ++f) {
    joining->Update();
    drawn_cell::ClearBackBuffer();
    joining->Draw();
    const std::vector<uint32_t> drawn = screen();
    // The same cell drawn by hand at alpha 60, and solid.
    const int cx = static_cast<int>(joining->x) - kViewX,
              cy = static_cast<int>(joining->y) - kViewY;
    drawn_cell::ClearBackBuffer();
    SetBlend(BlendAlpha, 60);
    DrawPartRotated(cx, cy, 336, 48, 48, 48, 1.0, 0.0, CommonSheet, true, joining->flip, false);
    SetBlend(BlendNone, 0);
    const bool atSixty = screen() == drawn;
    drawn_cell::ClearBackBuffer();
    DrawPartRotated(cx, cy, 336, 48, 48, 48, 1.0, 0.0, CommonSheet, true, joining->flip, false);
    const bool solid = screen() == drawn;
    faint += atSixty ? "f" : solid ? "s" : "?";
  }
  // Drawn after updates 1 to 6: frame counters 1 to 6.
  EXPECT_EQ(faint, "fssffs");
}

// The whole back buffer after the ghost's Draw, and after the cell drawn by
// hand with the given scale, turn, mirroring and alpha (0: solid).
std::vector<uint32_t> BackBuffer() {
  const plat::Surface& s = inspect::BackBufferPixels();
  std::vector<uint32_t> px;
  for (int v = 0; v < s.h; ++v) px.insert(px.end(), s.Row(v), s.Row(v) + s.w);
  return px;
}
std::vector<uint32_t> DrawnBy(VexoChaserGhostTask& g) {
  drawn_cell::ClearBackBuffer();
  g.Draw();
  return BackBuffer();
}
std::vector<uint32_t> DrawnByHand(const VexoChaserGhostTask& g, int sx, int sy, double scale,
                                  double angle, bool mirrored, int alpha) {
  drawn_cell::ClearBackBuffer();
  if (alpha > 0) SetBlend(BlendAlpha, alpha);
  DrawPartRotated(static_cast<int>(g.x) - CameraX, static_cast<int>(g.y) - CameraY, sx, sy, 48, 48,
                  scale, angle, CommonSheet, true, mirrored, false);
  SetBlend(BlendNone, 0);
  return BackBuffer();
}

// Cut off, the ghost shows the leaving cell, mirrored while it flies left,
// faint two frames in four as while joining.
TEST_F(ChaserDrawn, LeavingFaintTwoFramesInFourInItsOwnCell) {
  CarPoint(0, kViewX + 200, kViewY + 150);
  VexoChaserGhostTask* g = Riding();
  Halve(1);
  SeedRandom(SeedForOffset(-50));  // up and to the left
  std::string faint;
  for (int f = 0; f < 6; ++f) {
    g->Update();
    ASSERT_EQ(g->state, ChaserLeaving);
    const std::vector<uint32_t> drawn = DrawnBy(*g);
    faint += drawn == DrawnByHand(*g, 240, 0, 1.0, 0.0, true, 60)  ? "f"
             : drawn == DrawnByHand(*g, 240, 0, 1.0, 0.0, true, 0) ? "s"
                                                                   : "?";
  }
  // Drawn after leaving updates 1 to 6: frame counters 1 to 6.
  EXPECT_EQ(faint, "fssffs");
}

// Eaten, the ghost keeps the frightened cell it had, facing left, and is
// drawn solid every frame, a twelfth smaller and a twentieth of a turn
// further round each update.
TEST_F(ChaserDrawn, EatenShrinksAndTurnsSolidInItsFrightenedCell) {
  VexoChaserGhostTask* g = Frightened();
  g->Update();  // frightened update 1: the first frightened cell
  PlacePlayer(g->x + 20, g->y + 12);
  g->Update();
  ASSERT_EQ(g->state, ChaserEaten);
  for (int f = 1; f <= 11; ++f) {
    SCOPED_TRACE(f);
    g->Update();
    ASSERT_FALSE(g->dead);
    EXPECT_TRUE(DrawnBy(*g) == DrawnByHand(*g, 432, 0, 1.0 - f / 12.0, f * kPi / 10, true, 0));
  }
}

// ---- the real frame loop ----// ---- the real frame loop ----

using player_test::kViews;
using player_test::PlayerWorld;
using player_test::Terrain;

void Flat(Terrain& t) { t.Floor(); }

// The 48 x 48 screen square centred on (cx, cy) against the sheet's cell:
// whether every opaque pixel of the cell shows as it is (mirrored or not).
bool ShowsCell(const harness::Game& game, int cx, int cy, int sx, int sy, bool mirrored) {
  const plat::Surface* sheet = inspect::GraphPixels(CommonSheet);
  if (sheet == nullptr) return false;
  int opaque = 0;
  for (int v = 0; v < 48; ++v) {
    for (int u = 0; u < 48; ++u) {
      const uint32_t p = sheet->Row(sy + v)[sx + (mirrored ? 47 - u : u)];
      if ((p >> 24) != 255) continue;
      ++opaque;
      if (game.ScreenPixel(cx - 24 + u, cy - 24 + v) != p) return false;
    }
  }
  return opaque > 200;
}

TEST(ChaserScene, DrawnCentredOnItsPositionAndFaintTwoFramesInFourWhileJoining) {
  PlayerWorld w(kViews[0], Flat);
  GrompPlayerKorbTask& player = w.P();
  player.invincibleFrames = 1000000;
  w.Frames(40);  // the fade-in from black is over
  TrainLength = 0;
  for (int k = 0; k < kTrainCarPoints; ++k) {
    TrainCarX[k] = CameraX + 300 + 60 * k;
    TrainCarY[k] = CameraY + 60;
  }
  auto* joining = new VexoChaserGhostTask(CameraX + 300, CameraY + 60, ChaserJoining);
  auto* riding = new VexoChaserGhostTask(0, 0, ChaserInTrain);
  for (int n = 0; n < 8; ++n) {
    w.Frame();
    SCOPED_TRACE(n);
    const int jx = static_cast<int>(joining->x) - CameraX,
              jy = static_cast<int>(joining->y) - CameraY;
    EXPECT_EQ(ShowsCell(w.game, jx, jy, 336, 48, joining->flip), joining->frameCounter % 4 >= 2);
    const int rx = static_cast<int>(riding->x) - CameraX,
              ry = static_cast<int>(riding->y) - CameraY;
    EXPECT_TRUE(ShowsCell(w.game, rx, ry, 384, riding->srcY, riding->flip));
  }
  // Mirrored when facing left: the player is to its left.
  EXPECT_TRUE(riding->flip);
  w.game.SaveScreen("chaser_joining_and_riding");
}

TEST(ChaserScene, EatingPlaysItsSoundAndShowsThePoints) {
  PlayerWorld w(kViews[1], Flat);
  w.P().invincibleFrames = 1000000;
  w.Frames(40);  // the fade-in from black is over
  const double px = PlayerX + 24, py = PlayerY + 24;
  for (int k = 0; k < kTrainCarPoints; ++k) {
    TrainCarX[k] = px + 20;
    TrainCarY[k] = py - 10;
  }
  TrainLength = 7;
  auto* g = new VexoChaserGhostTask(0, 0, ChaserInTrain);
  const int32_t score = Score;
  PowerMode = true;
  w.ClearSounds();
  w.Frames(3);
  EXPECT_EQ(g->state, ChaserEaten);
  EXPECT_EQ(w.SePlays(SeEatGhost), 1);
  EXPECT_EQ(Score, score + 8000);
  w.game.SaveScreen("chaser_eaten");
  w.Frames(14);
  EXPECT_EQ(AllTasks<VexoChaserGhostTask>(GroupEnemy).size(), 0u);
}

// Every cell the ghosts draw holds a ghost on a clear ground, each its own.
TEST(ChaserSheet, EveryGhostCellIsDrawnAndDistinct) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  const plat::Surface* sheet = inspect::GraphPixels(CommonSheet);
  ASSERT_NE(sheet, nullptr);
  const int cells[][2] = {{336, 48}, {384, 0}, {384, 48}, {432, 0}, {432, 48}, {240, 0}};
  std::vector<std::vector<uint32_t>> seen;
  for (const auto& cell : cells) {
    SCOPED_TRACE(testing::Message() << cell[0] << ", " << cell[1]);
    std::vector<uint32_t> pixels;
    int opaque = 0;
    for (int v = 0; v < 48; ++v) {
      for (int u = 0; u < 48; ++u) {
        const uint32_t p = sheet->Row(cell[1] + v)[cell[0] + u];
        pixels.push_back(p);
        opaque += (p >> 24) == 255;
      }
    }
    EXPECT_GT(opaque, 800);
    for (const auto& corner : {std::pair{47, 0}, std::pair{0, 47}, std::pair{47, 47}})
      EXPECT_EQ(pixels[corner.second * 48 + corner.first] >> 24, 0u);
    for (const auto& other : seen) EXPECT_NE(pixels, other);
    seen.push_back(pixels);
  }
}

}  // namespace
