// The player hurt and the player at the goal: the miss and its timeline, the
// revive circles, game over, what protects the player (and what does not: a
// pounce), and the walk into the goal door. Every case runs unscrolled and
// scrolled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "actors/revive_circle.h"
#include "screens/game_over.h"
#include "shell/effects.h"
#include "tests/actors/player_fixture.h"

namespace player_test {
namespace {

void Flat(Terrain& t) { t.Floor(); }

// Draws of the spinning miss sprite (source (48, 48), 48 x 48).
int MissSpriteDraws = 0;
void CountMissSprite(const inspect::DrawnPart& part) {
  if (part.sx == 48 && part.sy == 48 && part.w == 48 && part.h == 48) ++MissSpriteDraws;
}

class PlayerMiss : public ::testing::TestWithParam<View> {
 protected:
  // A ghost's contact, as the collision pass writes it before the updates.
  static void Hit(PlayerWorld& w, int32_t type = HitEnemy, int record = 0) {
    w.P().hits[record].type = type;
  }
  static std::vector<VexoReviveYellowCircleTask*> Circles() {
    std::vector<VexoReviveYellowCircleTask*> out;
    for (int i = 0; i < TaskCount[GroupGeneral]; ++i)
      if (auto* c = dynamic_cast<VexoReviveYellowCircleTask*>(TaskList[GroupGeneral][i]))
        if (!c->dead) out.push_back(c);
    return out;
  }
};
INSTANTIATE_TEST_SUITE_P(Player, PlayerMiss, ::testing::ValuesIn(kViews), ViewName);

TEST_P(PlayerMiss, TimelineOfAMissWithALifeLeft) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frames(40);
  Lives = 2;
  Misses = 0;
  p.speedLevel = 9;
  // Running in gear 2, with the hold and release counters and a buffered
  // jump all set, and the run cell shown: the miss stops every one of them.
  w.ShiftTo(2);
  w.Frames(10);
  p.holdFrames = p.runFrames = p.mapHits = 7;
  p.leftReleasedFrames = p.rightReleasedFrames = 3;
  p.holdEnded = p.bufferedJump = true;
  p.srcX = 96;
  const double x0 = p.x, y0 = p.y;
  w.ClearSounds();
  Hit(w);
  w.Frame();  // miss frame 0
  EXPECT_EQ(p.state, PhaseMiss);
  EXPECT_EQ(p.speed, 0.0);
  EXPECT_EQ(p.gear, 0);
  EXPECT_EQ(p.vx, 0.0);
  EXPECT_EQ(p.vy, 0.0);
  EXPECT_EQ(p.holdFrames, 0);
  EXPECT_EQ(p.runFrames, 0);
  EXPECT_EQ(p.mapHits, 0);
  EXPECT_EQ(p.leftReleasedFrames, 0);
  EXPECT_EQ(p.rightReleasedFrames, 0);
  EXPECT_EQ(p.srcX, 0);
  EXPECT_FALSE(p.holdEnded);
  EXPECT_FALSE(p.onGround);
  EXPECT_FALSE(p.bufferedJump);
  EXPECT_EQ(p.missScale, 1.0);
  EXPECT_EQ(p.missAngle, 0.0);
  EXPECT_EQ(Lives, 1);
  EXPECT_EQ(Misses, 1);
  EXPECT_TRUE(MissPending);
  EXPECT_TRUE(FreezeFlag);
  EXPECT_EQ(MissCountdown, 60);
  EXPECT_EQ(PlayerHp, 0);
  EXPECT_EQ(w.SePlays(SeMiss3), 1);
  struct Mark {
    int frame;
    bool spinning;
    double scale;
  };
  // Facing right it turns anticlockwise, a sixteenth of a turn a frame from
  // frame 40 on, and shrinks by a sixtieth a frame from frame 60 on; the
  // spinning sprite is drawn every frozen frame until it is gone.
  MissSpriteDraws = 0;
  inspect::WatchDrawPart(CountMissSprite);
  for (int f = 1; f <= 119; ++f) {
    w.Frame();
    ASSERT_NEAR(p.missAngle, -std::max(0, f - 39) * std::numbers::pi / 8, 1e-9) << f;
    ASSERT_NEAR(p.missScale, 1.0 - std::max(0, f - 59) / 60.0, 1e-9) << f;
    if (f == 40) {
      EXPECT_EQ(w.SePlays(SeMiss2), 1);
    }
  }
  inspect::WatchDrawPart(nullptr);
  EXPECT_EQ(MissSpriteDraws, 118);   // frames 1 to 118
  EXPECT_EQ(w.SePlays(SeMiss2), 1);  // once, at frame 40
  EXPECT_EQ(p.missScale, 0.0);       // gone at frame 119
  EXPECT_TRUE(FreezeFlag);
  EXPECT_TRUE(Circles().empty());
  w.Frame();  // frame 120: the circles fly out and the world runs again
  EXPECT_FALSE(FreezeFlag);
  EXPECT_FALSE(MissPending);
  EXPECT_EQ(p.drawLayer, 0);
  EXPECT_EQ(Circles().size(), 6u);
  EXPECT_EQ(w.SePlays(SeMiss1), 1);
  w.Frame();
  EXPECT_EQ(SpeedLevel, 6);  // 3 x 9 / 4, published at the next update
  w.Frames(58);              // frame 179
  EXPECT_EQ(p.state, PhaseMiss);
  EXPECT_EQ(PlayerHp, 0);
  w.Frame();  // frame 180: back where it was hit, flashing
  EXPECT_EQ(p.state, PhaseRun);
  EXPECT_EQ(PlayerHp, 1);
  EXPECT_EQ(p.drawLayer, 11);
  EXPECT_EQ(p.invincibleFrames, 119);
  EXPECT_EQ(p.x, x0);
  EXPECT_EQ(p.y, y0);
  EXPECT_FALSE(p.onGround);  // it falls from there, here back onto the floor
  w.Frames(3);
  EXPECT_TRUE(p.onGround);
  EXPECT_EQ(p.y, y0);
  EXPECT_TRUE(Circles().empty());  // they go when the player is back
}

TEST_P(PlayerMiss, FacingLeftItSpinsClockwise) {
  PlayerWorld w(GetParam(), Flat);
  w.Frames(40);
  Hit(w);
  w.Frame();  // miss frame 0; nothing updates the player's facing from here on
  w.P().flip = true;
  w.Frames(45);
  EXPECT_NEAR(w.P().missAngle, 6 * std::numbers::pi / 8, 1e-9);
}

TEST_P(PlayerMiss, SpeedLevelAfterAMiss) {
  for (const auto& [before, after] : {std::pair{9, 6}, {2, 2}, {3, 2}, {20, 15}}) {
    PlayerWorld w(GetParam(), Flat);
    w.Frames(40);
    w.P().speedLevel = before;
    Hit(w);
    w.Frames(122);
    EXPECT_EQ(SpeedLevel, after) << before;
  }
}

TEST_P(PlayerMiss, GameOverWhenNoLifeIsLeft) {
  PlayerWorld w(GetParam(), Flat);
  w.Frames(40);
  Lives = 0;
  Hit(w);
  w.Frames(121);
  EXPECT_EQ(Lives, -1);
  EXPECT_NE(harness::FindTask<VexoGameOverScreenTask>(), nullptr);
  EXPECT_TRUE(Circles().empty());
  EXPECT_FALSE(TimerRunning);
  EXPECT_TRUE(FreezeFlag);
  EXPECT_TRUE(MissPending);
  EXPECT_EQ(w.P().state, PhaseMiss);
  w.Frames(100);
  EXPECT_EQ(w.P().state, PhaseMiss);  // never left
}

TEST_P(PlayerMiss, OneLifePerFrameWhateverTheRecords) {
  PlayerWorld w(GetParam(), Flat);
  w.Frames(40);
  Lives = 2;
  Hit(w, HitEnemy, 0);
  Hit(w, HitHazard, 3);
  Hit(w, HitEnemy, 11);
  w.Frame();
  EXPECT_EQ(Lives, 1);
  EXPECT_EQ(Misses, 1);
  // A record of an item taken is no harm.
  PlayerWorld w2(GetParam(), Flat);
  w2.Frames(40);
  w2.P().hits[0].type = HitTaken;
  w2.Frame();
  EXPECT_EQ(w2.P().state, PhaseRun);
}

TEST_P(PlayerMiss, NothingHurtsAnInvinciblePlayer) {
  struct Case {
    const char* name;
    int invincible;
    bool power;
    bool goal;
  };
  for (const Case& c :
       {Case{"after a revive", 5, false, false},
        Case{"in the last invincible frame", 1, false, false}, Case{"power mode", 0, true, false},
        Case{"walking into the goal", 0, false, true}}) {
    SCOPED_TRACE(c.name);
    PlayerWorld w(GetParam(), Flat);
    w.Frames(40);
    Lives = 2;
    w.P().invincibleFrames = c.invincible;
    PowerMode = c.power;
    if (c.goal) w.P().state = PhaseGoal;
    Hit(w, HitHazard);
    w.Frame();
    EXPECT_EQ(Lives, 2);
    EXPECT_NE(w.P().state, PhaseMiss);
    EXPECT_FALSE(FreezeFlag);
    PowerMode = false;
  }
  // The frame the invincibility has run out, it hurts again.
  PlayerWorld w(GetParam(), Flat);
  w.Frames(40);
  Lives = 2;
  w.P().invincibleFrames = 0;
  Hit(w, HitHazard);
  w.Frame();
  EXPECT_EQ(Lives, 1);
  EXPECT_EQ(w.P().state, PhaseMiss);
}

// Outside power mode a pounce is no shelter: a contact in its flight or
// while hovering after it is a miss, and the player stops where it was hit.
TEST_P(PlayerMiss, AContactDuringAPounceIsAMiss) {
  struct Case {
    const char* name;
    int frames;  // run after the pounce's first frame
    bool arrived;
  };
  for (const Case& c : {Case{"in the flight", 4, false}, Case{"hovering", 14, true}}) {
    SCOPED_TRACE(c.name);
    PlayerWorld w(GetParam(), Flat);
    GrompPlayerKorbTask& p = w.P();
    w.Frames(40);
    Lives = 2;
    Misses = 0;
    // A target 100 pixels ahead: 12 frames of flight at speed level 2.
    FruitTargetPoint[0] = static_cast<int32_t>(p.x) + 24 + 100;
    FruitTargetPoint[1] = static_cast<int32_t>(p.y) + 24;
    w.Press(harness::KeyX);
    w.Release(harness::KeyX);
    w.Frames(c.frames);
    ASSERT_EQ(p.state, PhasePounce);
    ASSERT_EQ(PounceArrived, c.arrived);
    const double x0 = p.x, y0 = p.y;
    Hit(w);
    w.Frame();
    EXPECT_EQ(p.state, PhaseMiss);
    EXPECT_EQ(Lives, 1);
    EXPECT_EQ(Misses, 1);
    EXPECT_TRUE(FreezeFlag);
    EXPECT_EQ(MissCountdown, 60);
    EXPECT_EQ(p.x, x0);
    EXPECT_EQ(p.y, y0);
    w.Frames(30);
    EXPECT_EQ(p.x, x0);
    EXPECT_EQ(p.y, y0);
  }
}

TEST_P(PlayerMiss, PausingStopsTheSpin) {
  PlayerWorld w(GetParam(), Flat);
  w.Frames(40);
  Hit(w);
  w.Frames(50);
  const double angle = w.P().missAngle;
  const int f = w.P().frameCounter;
  Paused = true;
  w.Frames(20);
  EXPECT_EQ(w.P().missAngle, angle);
  EXPECT_EQ(w.P().frameCounter, f);
  Paused = false;
  w.Frame();
  EXPECT_NE(w.P().missAngle, angle);
}

TEST_P(PlayerMiss, TheSpinWaitsOnceTheTimeIsUp) {
  // The time left as the player's frozen update sees it (the status display,
  // which counts it down, updates after the player).
  for (const auto& [timeLeft, runs] : {std::pair{0, false}, {1, true}}) {
    SCOPED_TRACE(timeLeft);
    PlayerWorld w(GetParam(), Flat);
    w.Frames(40);
    Hit(w);
    w.Frames(50);
    const int f = w.P().frameCounter;
    TimeLeft = timeLeft;
    w.Frame();
    EXPECT_EQ(w.P().frameCounter, runs ? f + 1 : f);
    TimeLeft = 10800;
  }
}

TEST_P(PlayerMiss, ReviveCirclesFlyOutAndRestAtHome) {
  PlayerWorld w(GetParam(), Flat);
  w.Frames(40);
  const int hx = static_cast<int>(w.P().x) + 24, hy = static_cast<int>(w.P().y) + 21;
  Hit(w);
  w.Frames(121);
  std::vector<VexoReviveYellowCircleTask*> circles = Circles();
  ASSERT_EQ(circles.size(), 6u);
  // Circle 0 leaves to the right, 3 to the left, 1 down and right.
  EXPECT_GT(circles[0]->x, hx);
  EXPECT_NEAR(circles[0]->y, hy, 1e-9);
  EXPECT_LT(circles[3]->x, hx);
  EXPECT_GT(circles[1]->y, hy);
  double farthest = 0;
  for (int u = 2; u <= 50; ++u) {
    w.Frame();
    farthest = std::max(farthest, circles[0]->x - hx);
    ASSERT_EQ(circles[0]->state, ReviveFlying) << u;
  }
  EXPECT_NEAR(farthest, 39, 1.0);
  // Back over home after 51 moves: exactly on it in exact arithmetic, so
  // whether a circle counts as past it in its 51st or 52nd update is up to
  // rounding.
  w.Frames(2);
  for (auto* c : circles) {
    EXPECT_EQ(c->state, ReviveHome);
    EXPECT_EQ(c->x, hx);
    EXPECT_EQ(c->y, hy);
    EXPECT_NEAR(c->scale, 0.1 + 52 * 0.015, 1e-9);
  }
}

TEST_P(PlayerMiss, WalkIntoTheGoalDoor) {
  PlayerWorld w(GetParam(), Flat);
  GrompPlayerKorbTask& p = w.P();
  w.Frames(40);
  Stage = 3;
  Score = 0;
  PowerMode = true;
  const int gx = static_cast<int>(p.x) + 24 + 100, gy = static_cast<int>(p.y) + 24 - 30;
  GoalPoint[0] = gx;
  GoalPoint[1] = gy;
  GoalProgress = GoalTouched;
  const int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
  w.Frame();  // goal frame 0
  EXPECT_EQ(p.state, PhaseGoal);
  EXPECT_EQ(Score, 30000);
  EXPECT_EQ(p.speed, 0.0);
  EXPECT_EQ(p.gear, 0);
  for (int32_t counter :
       {p.holdFrames, p.runFrames, p.mapHits, p.leftReleasedFrames, p.rightReleasedFrames})
    EXPECT_EQ(counter, 0);
  EXPECT_FALSE(p.holdEnded);
  EXPECT_FALSE(p.onGround);
  EXPECT_FALSE(p.bufferedJump);
  // The bonus rises from the player's centre, 8 pixels up, on the screen
  // (the view's y not taken off), in layer 9; it has made its first step.
  const PopStrTask* text = nullptr;
  for (int i = 0; i < TaskCount[GroupGeneral]; ++i)
    if (auto* t = dynamic_cast<PopStrTask*>(TaskList[GroupGeneral][i]))
      if (std::u16string(t->text) == u"30000") text = t;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->x, px + 24 - CameraX);
  EXPECT_DOUBLE_EQ(text->y, py + 16 - 2.0 * 0.925);
  EXPECT_DOUBLE_EQ(text->vy, -2.0 * 0.925);
  EXPECT_EQ(text->drawLayer, 9);
  w.Frames(3);  // frame 3: the glide starts
  EXPECT_DOUBLE_EQ(p.vx, 5.0);
  EXPECT_DOUBLE_EQ(p.vy, -1.5);
  EXPECT_EQ(p.srcX, 0);
  EXPECT_EQ(p.srcY, 48);
  w.Frames(10);  // frame 13: 11 of the 20 steps made
  EXPECT_DOUBLE_EQ(p.x + 24, gx - 45.0);
  EXPECT_DOUBLE_EQ(p.y + 24, gy + 13.5);
  w.Frames(10);  // frame 23: on the point
  EXPECT_EQ(p.x + 24, gx);
  EXPECT_EQ(p.y + 24, gy);
  EXPECT_EQ(p.drawLayer, 11);  // shown all through the glide
  // Blinking from frame 24, hidden from frame 53.
  std::string blink;
  for (int f = 24; f <= 54; ++f) {
    w.Frame();
    blink += p.drawLayer == 11 ? '#' : p.drawLayer == 0 ? '.' : '?';
    if (f == 52) {
      EXPECT_EQ(GoalProgress, GoalTouched);
    }
  }
  EXPECT_EQ(blink, "##..##..##..##..##..##..##..#..");
  EXPECT_EQ(GoalProgress, GoalInside);  // since frame 53
  EXPECT_EQ(p.drawLayer, 0);
  EXPECT_EQ(p.state, PhaseGoal);
  PowerMode = false;
}

TEST_P(PlayerMiss, NoGoalOutsidePowerModeOrDuringAPounce) {
  PlayerWorld w(GetParam(), Flat);
  w.Frames(40);
  GoalProgress = GoalTouched;
  w.Frame();
  EXPECT_EQ(w.P().state, PhaseRun);  // not in power mode
  PowerMode = true;
  w.P().state = PhasePounce;
  w.P().frameCounter = 5;
  w.P().pounceFrames = 5;
  w.P().pounceKind = TargetFruit;
  w.Frames(3);
  EXPECT_EQ(w.P().state, PhasePounce);
  w.Frames(20);  // the hover ends; the next run update enters the goal
  EXPECT_EQ(w.P().state, PhaseGoal);
  PowerMode = false;
}

}  // namespace
}  // namespace player_test
