// The player hurt and the player at the goal: the miss and its timeline, the
// revive circles, game over, what protects the player, and the walk into the
// goal door. Every case runs unscrolled and scrolled.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/revive_circle.h"
#include "screens/game_over.h"
#include "shell/effects.h"
#include "tests/actors/player_fixture.h"

namespace player_test {
namespace {

void Flat(Terrain& t) { t.Floor(); }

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
  const double x0 = p.x, y0 = p.y;
  w.ClearSounds();
  Hit(w);
  w.Frame();  // miss frame 0
  EXPECT_EQ(p.state, PhaseMiss);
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
  for (int f = 1; f <= 119; ++f) {
    const double angle = p.missAngle;
    w.Frame();
    ASSERT_EQ(p.missAngle != angle, f >= 40) << f;
    if (f < 60) {
      ASSERT_EQ(p.missScale, 1.0) << f;
    }
    if (f == 40) {
      EXPECT_EQ(w.SePlays(SeMiss2), 1);
    }
  }
  EXPECT_EQ(p.missScale, 0.0);  // gone at frame 119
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
  for (const Case& c : {Case{"after a revive", 5, false, false}, Case{"power mode", 0, true, false},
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
  w.Frame();  // goal frame 0
  EXPECT_EQ(p.state, PhaseGoal);
  EXPECT_EQ(Score, 30000);
  bool text = false;
  for (int i = 0; i < TaskCount[GroupGeneral]; ++i)
    if (auto* t = dynamic_cast<PopStrTask*>(TaskList[GroupGeneral][i]))
      text = text || std::u16string(t->text) == u"30000";
  EXPECT_TRUE(text);
  w.Frames(3);  // frame 3: the glide starts
  EXPECT_DOUBLE_EQ(p.vx, 5.0);
  EXPECT_DOUBLE_EQ(p.vy, -1.5);
  w.Frames(20);  // frame 23: on the point
  EXPECT_EQ(p.x + 24, gx);
  EXPECT_EQ(p.y + 24, gy);
  std::string blink;
  for (int f = 24; f <= 31; ++f) {
    w.Frame();
    blink += p.drawLayer == 11 ? '#' : '.';
  }
  EXPECT_EQ(blink, "##..##..");
  w.Frames(21);  // frame 52
  EXPECT_EQ(GoalProgress, GoalTouched);
  w.Frame();  // frame 53: inside
  EXPECT_EQ(GoalProgress, GoalInside);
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
