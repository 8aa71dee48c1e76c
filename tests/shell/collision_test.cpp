// The collision pass on small fixtures of tasks registered into the real task
// groups, and the angle helpers.
#include "shell/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "shell/task.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A Character with no behaviour of its own, built with all-zero constructor arguments, so each
// fixture sets its position and hit fields by hand.
class Shape : public Character {
 public:
  Shape() : Character(0, 0, 0) {}
};

// A player whose first own field sits right behind its 12 hit records, so a
// 13th record written would land in it.
class GuardedPlayer : public Character {
 public:
  GuardedPlayer() : Character(0, 0, 0) {}
  // Stays 0 unless something writes past the hit records. AtMostTwelveContactsAFrame first asserts
  // that it sits exactly at hits + kHitRecords, so the check only means something with that
  // layout.
  int32_t guard = 0;
};

// The player's box: x 100 + 4 .. 124, y 100 + 6 .. 136.
constexpr double kLeft = 104, kTop = 106, kRight = 124, kBottom = 136;

// Every test starts and ends with all task groups emptied. Counts and hit records from one test
// never reach the next.
class CollisionTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteAllTasks(); }
  void TearDown() override { DeleteAllTasks(); }

  // Places a box whose hit area starts at (left, top): x + hitX = (left - 3) + 3 = left, and
  // likewise for y. A pass that ignored the offsets would miss by 3 or 5 px. Example: left 104
  // gives x 101 and a hit box from 104 to 104 + w.
  static Character* Box(int group, double left, double top, int w, int h) {
    Character* c = new Shape;
    c->x = left - 3;  // offsets count too
    c->y = top - 5;
    c->hitX = 3;
    c->hitY = 5;
    c->hitW = w;
    c->hitH = h;
    c->CharRegist(group);
    return c;
  }
  // Places a circle centred on (cx, cy), with hitW as its radius. The negative offsets cancel the
  // shifted x and y (x + hitX = cx + 2 - 2), so the pass must add signed offsets.
  static Character* Circle(int group, double cx, double cy, int r) {
    Character* c = new Shape;
    c->hitShape = ShapeCircle;
    c->x = cx + 2;
    c->y = cy - 7;
    c->hitX = -2;
    c->hitY = 7;
    c->hitW = r;
    c->CharRegist(group);
    return c;
  }
  // The hit box starts at (100 + 4, 100 + 6) and is 20 x 30, which gives exactly kLeft, kTop,
  // kRight and kBottom.
  static GuardedPlayer* Player() {
    auto* p = new GuardedPlayer;
    p->x = 100;
    p->y = 100;
    p->hitX = 4;
    p->hitY = 6;
    p->hitW = 20;
    p->hitH = 30;
    p->CharRegist(GroupPlayer);
    return p;
  }
  // Counts every record, in any slot, whose type is not HitNone. Stale or out-of-order entries
  // show up too, not only those from the start.
  static int Contacts(const Character& c) {
    int n = 0;
    for (const HitRecord& h : c.hits) n += h.type != HitNone;
    return n;
  }
};

// A box that only shares an edge or corner with the player is no contact; any positive overlap is.
// Example: "touching on the left" spans 94..104 and ends exactly at kLeft, so there is no hit;
// starting at 94.001 gives a hit. A 0 x 0 box strictly inside still counts.
TEST_F(CollisionTest, BoxesMustOverlapStrictly) {
  const struct {
    const char* what;
    double left, top;
    int w, h;
    bool hit;
  } cases[] = {
      {"touching on the left", kLeft - 10, kTop, 10, 10, false},
      {"touching on the right", kRight, kTop, 10, 10, false},
      {"touching above", kLeft, kTop - 10, 10, 10, false},
      {"touching below", kLeft, kBottom, 10, 10, false},
      {"touching at a corner", kRight, kBottom, 10, 10, false},
      {"left by a fraction", kLeft - 9.999, kTop, 10, 10, true},
      {"right by a fraction", kRight - 0.001, kTop, 10, 10, true},
      {"above by a fraction", kLeft, kTop - 9.5, 10, 10, true},
      {"below by a fraction", kLeft, kBottom - 0.25, 10, 10, true},
      {"inside", kLeft + 5, kTop + 5, 2, 2, true},
      {"around", kLeft - 50, kTop - 50, 200, 200, true},
      {"far away", 500, 500, 10, 10, false},
      {"empty box inside", kLeft + 5, kTop + 5, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Character* player = Player();
    Box(GroupEnemy, c.left, c.top, c.w, c.h);
    RunCollisionPass();
    // A single contact always lands in record 0.
    EXPECT_EQ(player->hits[0].type, c.hit ? HitEnemy : HitNone);
    EXPECT_EQ(Contacts(*player), c.hit ? 1 : 0);
    // Clears the player and box so the next case again finds one task per group.
    DeleteAllTasks();
  }
}

// A circle hits when its nearest distance to the box is strictly below the radius. Example: the
// top-left corner case puts the centre at (98, 98) against the corner (104, 106), giving dx 6, dy
// 8 and a distance of exactly 10, so there is no hit. Moving to y 98.1 gives sqrt(36 + 62.41) ≈
// 9.92, which is a hit.
TEST_F(CollisionTest, CircleAgainstBox) {
  const double midY = (kTop + kBottom) / 2, midX = (kLeft + kRight) / 2;
  const struct {
    const char* what;
    double cx, cy;
    int r;
    bool hit;
  } cases[] = {
      {"10 px left of the left edge, level with the middle", kLeft - 10, midY, 10, false},
      {"9.5 px left of the left edge", kLeft - 9.5, midY, 10, true},
      {"10 px right of the right edge", kRight + 10, midY, 10, false},
      {"9.5 px right of the right edge", kRight + 9.5, midY, 10, true},
      {"10 px above the top", midX, kTop - 10, 10, false},
      {"9.5 px above the top", midX, kTop - 9.5, 10, true},
      {"10 px below the bottom", midX, kBottom + 10, 10, false},
      {"9.5 px below the bottom", midX, kBottom + 9.5, 10, true},
      {"centre inside", midX, midY, 1, true},
      // Corner regions: the bounding squares overlap, only the corner decides.
      {"top-left corner at distance 10", kLeft - 6, kTop - 8, 10, false},
      {"top-left corner inside", kLeft - 6, kTop - 7.9, 10, true},
      {"top-left corner outside the round", kLeft - 8, kTop - 8, 10, false},
      {"top-right corner at distance 10", kRight + 8, kTop - 6, 10, false},
      {"top-right corner inside", kRight + 7, kTop - 7, 10, true},
      {"bottom-left corner at distance 10", kLeft - 8, kBottom + 6, 10, false},
      {"bottom-left corner inside", kLeft - 7, kBottom + 7, 10, true},
      {"bottom-right corner at distance 10", kRight + 6, kBottom + 8, 10, false},
      {"bottom-right corner inside", kRight + 6, kBottom + 7.9, 10, true},
      {"bottom-right corner outside the round", kRight + 8, kBottom + 8, 10, false},
      {"radius 0 on the edge line", kLeft, midY, 0, false},
      {"radius 0 on the right edge line", kRight, midY, 0, false},
      {"radius 0 on the top edge line", midX, kTop, 0, false},
      {"radius 0 on the bottom edge line", midX, kBottom, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Character* player = Player();
    Character* ghost = Circle(GroupEnemy, c.cx, c.cy, c.r);
    // Checks both directions before the pass: the box asking about the circle, and the circle
    // asking about the box.
    EXPECT_EQ(player->Overlaps(*ghost), c.hit);
    EXPECT_EQ(ghost->CircleOverlapsBox(*player), c.hit);
    RunCollisionPass();
    EXPECT_EQ(player->hits[0].type, c.hit ? HitEnemy : HitNone);
    DeleteAllTasks();
  }
}

// ShapeNone on either side switches off contact, for boxes and circles alike and for hazards as
// well as enemies.
TEST_F(CollisionTest, NoShapeNeverHits) {
  Character* player = Player();
  Character* enemy = Box(GroupEnemy, kLeft, kTop, 20, 30);
  enemy->hitShape = ShapeNone;
  Character* ghost = Circle(GroupEnemy, kLeft + 10, kTop + 10, 50);
  ghost->hitShape = ShapeNone;
  Box(GroupHazard, kLeft, kTop, 20, 30)->hitShape = ShapeNone;
  RunCollisionPass();
  EXPECT_EQ(Contacts(*player), 0);
  // Switched back on, the same enemy hits.
  enemy->hitShape = ShapeBox;
  RunCollisionPass();
  EXPECT_EQ(player->hits[0].type, HitEnemy);
  EXPECT_EQ(Contacts(*player), 1);
  // A player without a shape touches nothing.
  player->hits[0].type = HitNone;
  player->hitShape = ShapeNone;
  RunCollisionPass();
  EXPECT_EQ(Contacts(*player), 0);
}

// Enemies fill the records before any hazard, whatever order the tasks were registered in.
TEST_F(CollisionTest, EnemiesAreRecordedBeforeHazards) {
  Character* player = Player();
  Box(GroupHazard, kLeft, kTop, 5, 5);  // registered first, recorded last
  Box(GroupEnemy, kLeft, kTop, 5, 5);
  Circle(GroupEnemy, kLeft, kTop, 5);
  RunCollisionPass();
  EXPECT_EQ(player->hits[0].type, HitEnemy);
  EXPECT_EQ(player->hits[1].type, HitEnemy);
  EXPECT_EQ(player->hits[2].type, HitHazard);
  EXPECT_EQ(Contacts(*player), 3);
}

// Enemies fill from record 0, and hazards follow in what is left of the 12. With 11 enemies and 2
// hazards, record 11 is the first hazard and the second hazard is dropped. With 12 enemies and 3
// hazards, no hazard is recorded at all.
TEST_F(CollisionTest, AtMostTwelveContactsAFrame) {
  const struct { int enemies, hazards; } cases[] = {{14, 0}, {11, 2}, {12, 3}, {0, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enemies << " enemies, " << c.hazards << " hazards");
    GuardedPlayer* player = Player();
    ASSERT_EQ(static_cast<void*>(&player->guard), static_cast<void*>(player->hits + kHitRecords));
    // Each box is moved by i px. With i up to 13, a 5 px box still lies inside the player's
    // 104..124 by 106..136.
    for (int i = 0; i < c.enemies; ++i) Box(GroupEnemy, kLeft + i, kTop, 5, 5);
    for (int i = 0; i < c.hazards; ++i) Box(GroupHazard, kLeft, kTop + i, 5, 5);
    RunCollisionPass();
    for (int i = 0; i < kHitRecords; ++i)
      EXPECT_EQ(player->hits[i].type, i < c.enemies ? HitEnemy : HitHazard) << "record " << i;
    EXPECT_EQ(player->guard, 0) << "nothing is written past the 12th record";
    // The pass writes only the player's records.
    for (int g : {GroupEnemy, GroupHazard})
      for (int i = 0; i < TaskCount[g]; ++i) EXPECT_EQ(Contacts(*TaskList[g][i]), 0);
    DeleteAllTasks();
  }
}

// Each pass writes from record 0 upward over whatever the records held. Slots past the last
// contact keep last frame's values.
TEST_F(CollisionTest, RecordsStartAtZeroEachFrameAndAreNeverCleared) {
  Character* player = Player();
  Character* a = Box(GroupEnemy, kLeft, kTop, 5, 5);
  Character* b = Box(GroupEnemy, kLeft, kTop, 5, 5);
  Character* hazard = Box(GroupHazard, kLeft, kTop, 5, 5);
  RunCollisionPass();
  EXPECT_EQ(player->hits[2].type, HitHazard);
  // Next frame only the hazard touches: it takes record 0; the player has not
  // cleared its records, so 1 and 2 keep last frame's contacts.
  a->x = b->x = 900;
  RunCollisionPass();
  EXPECT_EQ(player->hits[0].type, HitHazard);
  EXPECT_EQ(player->hits[1].type, HitEnemy);
  EXPECT_EQ(player->hits[2].type, HitHazard);
  // Nothing touching: nothing written.
  for (HitRecord& h : player->hits) h.type = HitNone;
  hazard->x = 900;
  RunCollisionPass();
  EXPECT_EQ(Contacts(*player), 0);
}

// The ball's centre is 2 px right of the player's right edge with radius 5, so it touches.
TEST_F(CollisionTest, TouchedItemsGetTakenInTheirFirstRecordOnly) {
  Character* player = Player();
  Character* fruit = Box(GroupItem, kLeft, kTop, 5, 5);
  Character* ball = Circle(GroupItem, kRight + 2, kTop + 10, 5);
  Character* far = Box(GroupItem, 600, 600, 5, 5);
  far->hits[0].type = HitTaken;  // not yet cleared by its owner
  RunCollisionPass();
  EXPECT_EQ(fruit->hits[0].type, HitTaken);
  EXPECT_EQ(ball->hits[0].type, HitTaken);
  EXPECT_EQ(far->hits[0].type, HitTaken);  // the pass never clears
  EXPECT_EQ(Contacts(*player), 0);         // the player gets nothing for items
  // Touched again before the item has cleared its record: still one record.
  RunCollisionPass();
  EXPECT_EQ(fruit->hits[0].type, HitTaken);
  EXPECT_EQ(Contacts(*fruit), 1);
  EXPECT_EQ(Contacts(*ball), 1);
}

// Boxes in groups 0, 1, 5, 7, 8, 9 and 10 sit right on the player yet get no record, and nothing
// touches the player through them. Items, enemies and hazards overlapping only each other also
// produce nothing.
TEST_F(CollisionTest, OtherGroupsTakeNoPart) {
  Character* player = Player();
  Character* second = Player();  // a second player task gets its own records
  std::vector<Character*> others;
  for (int g : {0, 1, 5, 7, 8, 9, 10}) others.push_back(Box(g, kLeft, kTop, 20, 30));
  // Items, enemies and hazards touching each other but not the player.
  Character* item = Box(GroupItem, 300, 300, 10, 10);
  Character* enemy = Box(GroupEnemy, 300, 300, 10, 10);
  Character* hazard = Box(GroupHazard, 300, 300, 10, 10);
  RunCollisionPass();
  for (Character* c : {player, second, item, enemy, hazard}) EXPECT_EQ(Contacts(*c), 0);
  for (Character* c : others) EXPECT_EQ(Contacts(*c), 0);
  enemy->x = kLeft;
  enemy->y = kTop;
  RunCollisionPass();
  EXPECT_EQ(player->hits[0].type, HitEnemy);
  // Every player task is tested against the enemy, not only the first registered one.
  EXPECT_EQ(second->hits[0].type, HitEnemy);
}

// A pass over groups that are all empty, then over a player with nothing else registered, must run
// and record nothing.
TEST_F(CollisionTest, EmptyGroupsDoNothing) {
  RunCollisionPass();
  Character* player = Player();
  RunCollisionPass();
  EXPECT_EQ(Contacts(*player), 0);
}

TEST_F(CollisionTest, CircleAsThisTask) {
  Character* ghost = Circle(GroupEnemy, kLeft - 9.5, (kTop + kBottom) / 2, 10);
  Character* player = Player();
  EXPECT_TRUE(ghost->Overlaps(*player));
  Character* other = Circle(GroupEnemy, kLeft - 9.5 + 20, (kTop + kBottom) / 2, 10);
  EXPECT_FALSE(ghost->Overlaps(*other));  // centres 20 apart: touching
  other->x -= 0.5;
  EXPECT_TRUE(ghost->Overlaps(*other));
}

// Positive means clockwise on the screen, where y grows downward. A zero vector on either side
// gives 4.0 rather than NaN. Parallel or antiparallel inputs must stay finite even when the
// quotient rounds past ±1.
TEST(Angle, SignedAngle) {
  const struct {
    double ax, ay, bx, by, angle;
  } cases[] = {
      {1, 0, 0, 1, kPi / 2},  // clockwise on the screen
      {1, 0, 0, -1, -kPi / 2},
      {1, 0, -1, 0, kPi},
      {0, 0, 3, 4, 4.0},
      {3, 4, 0, 0, 4.0},
      {0, -1, 1, 0, kPi / 2},
      {2, 0, 5, 0, 0},
      // (Anti)parallel vectors whose quotient rounds a hair past 1 or -1.
      {-20, -14, -40, -28, 0},
      {-20, -14, 20, 14, kPi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.ax << ", " << c.ay << ") to (" << c.bx << ", " << c.by << ")");
    const double angle = SignedAngle(c.ax, c.ay, c.bx, c.by);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_NEAR(angle, c.angle, 1e-12);
  }
  // The quotient for (1, 1) and (2, 2) rounds just below 1: a tiny positive
  // angle rather than 0.
  const double tiny = SignedAngle(1, 1, 2, 2);
  EXPECT_GT(tiny, 1e-8);
  EXPECT_LT(tiny, 3e-8);
}

// Steps by whole turns until the angle lies in [lo, hi], with both bounds included. After 10 turns
// it stops even if still outside.
TEST(Angle, WrapAngle) {
  const struct {
    double angle, lo, hi, wrapped;
  } cases[] = {
      {7.0, 0, 2 * kPi, 7.0 - 2 * kPi},
      {-1.0, 0, 2 * kPi, 2 * kPi - 1.0},
      {2 * kPi, 0, 2 * kPi, 2 * kPi},  // bounds included
      {-kPi, -kPi, kPi, -kPi},
      {4.0, -kPi, kPi, 4.0 - 2 * kPi},
      {-20.0, -kPi, kPi, -20.0 + 6 * kPi},
      {100.0, -kPi, kPi, 100.0 - 20 * kPi},  // gives up after 10 turns
      {-100.0, -kPi, kPi, -100.0 + 20 * kPi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " into [" << c.lo << ", " << c.hi << "]");
    EXPECT_NEAR(WrapAngle(c.angle, c.lo, c.hi), c.wrapped, 1e-12);
  }
  // 100 - 20π ≈ 37.17, far above π, shows the 10-turn limit rather than a full wrap.
  EXPECT_NEAR(WrapAngle(100.0, -kPi, kPi), 37.17, 0.005);
}

// Rounds to the nearest of 16 directions, multiples of π/8, and returns a value in (-π, π], so -π
// comes back as π. Example: 0.2 / (π/8) ≈ 0.51 rounds to 1, giving π/8, while 0.19 gives ≈ 0.48,
// which rounds to 0. -2.0 gives ≈ -5.09, which rounds to -5π/8.
TEST(Angle, SnapAngle16) {
  const struct {
    double angle, snapped;
  } cases[] = {
      {0.2, kPi / 8},
      {0.19, 0},
      {1.0, 3 * kPi / 8},
      {3.2, kPi},
      {-3.0, kPi},
      {-kPi, kPi},
      {kPi, kPi},
      {-0.1, 0},
      {0, 0},
      {kPi / 2, kPi / 2},
      {-kPi / 4, -kPi / 4},
      {2 * kPi, 0},
      {-2.0, -5 * kPi / 8},
      {kPi / 16, kPi / 8},  // half way: the upper direction
      {7.0, kPi / 4},       // more than a turn: 7 - 2 pi is nearest pi/4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle);
    EXPECT_NEAR(SnapAngle16(c.angle), c.snapped, 1e-14);
  }
  // These must match exactly, not just within 1e-14.
  EXPECT_EQ(SnapAngle16(kPi / 2), kPi / 2);  // the train's first heading, exactly
  EXPECT_EQ(SnapAngle16(-kPi), kPi);
  EXPECT_EQ(SnapAngle16(3.2), kPi);
}

}  // namespace
