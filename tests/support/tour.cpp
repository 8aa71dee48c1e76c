#include "tests/support/tour.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "actors/actor_state.h"
#include "actors/chaser_ghost.h"
#include "actors/ghost_generator.h"
#include "actors/goal_door.h"
#include "actors/player.h"
#include "actors/revive_circle.h"
#include "map/map_info.h"
#include "screens/game_over.h"
#include "screens/options.h"
#include "screens/pause_menu.h"
#include "screens/status_display.h"
#include "screens/title.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"

namespace tour {

namespace {

using harness::FindTask;
using harness::Game;

const std::vector<std::string> kMoments = {
    "title",
    "records",
    "options",
    "ready",
    "stage1_train",
    "pounce_beam",
    "flying_ghost",
    "power_mode",
    "door_falling",
    "door_open",
    "walk_in",
    "pause",
    "miss_circles",
    "game_over",
    "results_life_bonus",
    "results_speed_bonus",
    "results_final",
    "random_stage",
};

// Collects the moments reached and hands each to the caller.
class Guide {
 public:
  explicit Guide(const MomentFn& at) : at_(at) {}
  void At(const std::string& moment) {
    if (!reached_.insert(moment).second) return;
    static const plat::Surface none;
    const plat::Surface* screen = inspect::GraphPixels(Offscreen);
    at_(moment, screen != nullptr ? *screen : none);
  }
  // Calls At(moment) the first time pred() holds after a frame.
  void When(const std::string& moment, bool holds) {
    if (holds) At(moment);
  }
  bool Reached(const std::string& moment) const { return reached_.count(moment) != 0; }

 private:
  MomentFn at_;
  std::set<std::string> reached_;
};

GrompPlayerKorbTask* Player() { return FindTask<GrompPlayerKorbTask>(); }

bool OnStage() { return LiveMap().layerCount > 0; }

bool Visible(const Character& task, int margin) {
  const double sx = task.x - CameraX, sy = task.y - CameraY;
  return !task.dead && sx >= margin && sx <= 512 - margin && sy >= margin && sy <= 288 - margin;
}

// The first live task of class T whose position lies in the view with a margin.
template <class T>
T* InView(int margin) {
  for (int g = 0; g < kTaskGroups; ++g) {
    for (int i = 0; i < TaskCount[g]; ++i) {
      T* task = dynamic_cast<T*>(TaskList[g][i]);
      if (task != nullptr && Visible(*task, margin)) return task;
    }
  }
  return nullptr;
}

// Chaser ghosts in the given state within the view.
int ChasersInView(int state) {
  int n = 0;
  for (int i = 0; i < TaskCount[GroupEnemy]; ++i) {
    const auto* ghost = dynamic_cast<const VexoChaserGhostTask*>(TaskList[GroupEnemy][i]);
    if (ghost != nullptr && ghost->state == state && Visible(*ghost, 24)) ++n;
  }
  return n;
}

// A key tapped, then the menu given a few frames to follow it.
void Press(Game& game, int key, int settle) {
  game.Tap(key);
  game.Frames(settle);
}

// From the title (already faded in) through START GAME to GO.
bool StartFromTitle(Game& game, Guide* guide) {
  game.Tap(harness::KeyZ);
  if (!game.RunUntil(OnStage, 120)) return false;
  game.Frames(30);
  if (guide != nullptr) guide->At("ready");
  return game.RunUntil([] { return !FreezeFlag && Player() != nullptr; }, 400);
}

// A player who runs right at its second gear, jumps at walls and now and
// then, and pounces at what the beam shows. `shield` keeps it from harm
// without changing its look (the guard is used up in the same update).
class Runner {
 public:
  explicit Runner(Game& game) : game_(game) {}

  void Step(bool shield, bool pounce) {
    GrompPlayerKorbTask* p = Player();
    if (p == nullptr) return;
    if (shield && p->state != PhaseMiss && p->state != PhaseGoal)
      p->invincibleFrames = std::max(p->invincibleFrames, 1);
    stuck_ = std::fabs(p->x - lastX_) < 0.5 ? stuck_ + 1 : 0;
    lastX_ = p->x;
    if (jumpHeld_ > 0) {
      --jumpHeld_;
    } else if (p->onGround && (stuck_ > 4 || frame_ % 50 == 0)) {
      jumpHeld_ = 14;
    }
    Set(harness::KeyZ, jumpHeld_ > 0);
    Set(harness::KeyX, pounce && p->showBeam && frame_ % 6 == 0);
    // Second gear: a press of right on top of the held key.
    bool right = true, left = false;
    if (frame_ == 10) right = false;
    // With the door in, go to it.
    if (auto* door = FindTask<VexoGoalDoorTask>(); door != nullptr && PowerMode) {
      const bool doorLeft = door->x + 60 < p->x + 24;
      right = !doorLeft;
      left = doorLeft;
    }
    Set(harness::KeyRight, right);
    Set(harness::KeyLeft, left);
    ++frame_;
  }

 private:
  void Set(int key, bool held) {
    if (held)
      game_.Hold(key);
    else
      game_.Release(key);
  }

  Game& game_;
  int frame_ = 0;
  int jumpHeld_ = 0;
  int stuck_ = 0;
  double lastX_ = 0;
};

// Records worth showing, medals in every state, and the random mode open.
void SetUpRecords(Game& game) {
  HiScores[0].score = 1234500;
  HiScores[1].score = 777000;
  const int32_t medals[8] = {AchievementSeen,
                             AchievementNew,
                             AchievementSeen,
                             AchievementLocked,
                             AchievementNew,
                             AchievementNew,
                             0,
                             0};
  std::copy(std::begin(medals), std::end(medals), Achievements);
  RandomModeUnlocked = true;
  RequestedScene = SceneTitle;  // the title again, with these
  game.Frame();
  game.Frames(40);
}

void MenusLeg(Guide& guide) {
  Game game;
  if (game.Start() != 0) return;
  SetUpRecords(game);
  guide.At("title");
  game.Tap(harness::KeyDown);
  Press(game, harness::KeyZ, 40);
  guide.At("records");
  game.Hold(harness::KeyDelete);  // the erase hint, then the erase itself
  game.Frames(250);
  game.Release(harness::KeyDelete);
  Press(game, harness::KeyZ, 30);
  game.Tap(harness::KeyDown);
  Press(game, harness::KeyZ, 25);
  guide.At("options");
  // Every row once (the screen mode changed and put back unapplied, which
  // shows the hint to apply it), the random mode switched on, then out.
  for (int row = 0; row < 4; ++row) {
    Press(game, harness::KeyDown, 3);
    if (row == 1) {
      Press(game, harness::KeyRight, 5);
      Press(game, harness::KeyLeft, 3);
    }
  }
  Press(game, harness::KeyRight, 3);
  Press(game, harness::KeyDown, 3);
  Press(game, harness::KeyDown, 3);
  game.Hold(harness::KeyEscape);
  game.Frames(30);
  game.Release(harness::KeyEscape);
  game.Frames(30);
  // The records of the random mode.
  game.Tap(harness::KeyUp);
  Press(game, harness::KeyZ, 40);
  Press(game, harness::KeyZ, 30);
}

void StageOneLeg(Guide& guide) {
  Game game;
  if (game.Start() != 0) return;
  game.Frames(40);
  if (!StartFromTitle(game, &guide)) return;
  Runner runner(game);
  int frame = 0, powerFrames = 0;
  for (; frame < 12000 && Stage == 1 && game.Running(); ++frame) {
    runner.Step(true, true);
    game.Frame();
    GrompPlayerKorbTask* p = Player();
    guide.When("stage1_train",
               frame >= 200 && InView<VexoChaserGhostTask>(24) != nullptr && !PowerMode);
    guide.When("pounce_beam", p != nullptr && p->showBeam && !PowerMode);
    auto* flying = InView<VexoGhostStraight>(40);
    guide.When("flying_ghost", flying != nullptr && flying->state == StraightFlying);
    auto* door = FindTask<VexoGoalDoorTask>();
    powerFrames = PowerMode ? powerFrames + 1 : 0;
    guide.When("power_mode", powerFrames >= 4 && ChasersInView(ChaserFrightened) >= 1);
    guide.When("door_falling", door != nullptr && door->state == DoorFalling && door->y > 0);
    guide.When("door_open", door != nullptr && door->srcX == 384 && door->state == DoorHovering &&
                                door->x - CameraX > 0 && door->x - CameraX < 416);
    guide.When("walk_in", p != nullptr && p->state == PhaseGoal && p->frameCounter == 30);
  }
  game.ReleaseAll();
  if (Stage != 2) return;
  game.Frames(60);
  Press(game, harness::KeyEscape, 8);
  guide.When("pause", Paused);
}

void MissLeg(Guide& guide) {
  Game game;
  if (game.Start() != 0) return;
  game.Frames(40);
  if (!StartFromTitle(game, nullptr)) return;
  // Standing still: the train takes every life.
  for (int frame = 0; frame < 20000 && game.Running(); ++frame) {
    game.Frame();
    if (!guide.Reached("miss_circles")) {
      auto* circle = FindTask<VexoReviveYellowCircleTask>();
      guide.When("miss_circles", circle != nullptr && circle->frameCounter == 24);
    }
    if (auto* over = FindTask<VexoGameOverScreenTask>(); over != nullptr) {
      game.Frames(60);
      guide.At("game_over");
      break;
    }
  }
  Press(game, harness::KeyZ, 60);
}

void TimeOutLeg(Guide& guide) {
  Game game;
  if (game.Start() != 0) return;
  game.Frames(40);
  if (!StartFromTitle(game, nullptr)) return;
  Runner runner(game);
  for (int frame = 0; frame < 240; ++frame) {
    runner.Step(true, false);
    game.Frame();
  }
  Score += 123400;
  TimeLeft = 30;  // time is up in half a second
  game.ReleaseAll();
  // Each phase is shown 40 frames after it began (the display ends with the
  // scene, so it is looked up again after every wait).
  int shown = -1;
  for (int frame = 0; frame < 3000 && game.Running(); ++frame) {
    game.Frame();
    auto* status = FindTask<KorbStatusDispTask>();
    if (status == nullptr) break;
    if (status->state != shown) {
      shown = status->state;
      game.Frames(40);
      status = FindTask<KorbStatusDispTask>();
      if (status == nullptr) break;
      if (status->state == ResultsLifeBonus) guide.At("results_life_bonus");
      if (status->state == ResultsSpeedBonus) guide.At("results_speed_bonus");
      if (status->state == ResultsFinal) {
        game.Frames(60);
        guide.At("results_final");
        game.Tap(harness::KeyZ);
      }
    }
  }
  game.Frames(60);
}

void RandomLeg(Guide& guide) {
  Game game;
  if (game.Start() != 0) return;
  RandomModeUnlocked = true;
  RandomMode = 1;
  game.Frames(40);
  if (!StartFromTitle(game, nullptr)) return;
  Runner runner(game);
  for (int frame = 0; frame < 400; ++frame) {
    runner.Step(true, true);
    game.Frame();
  }
  guide.At("random_stage");
  game.ReleaseAll();
}

}  // namespace

const std::vector<std::string>& Moments() { return kMoments; }

std::vector<std::string> Play(const MomentFn& at) {
  Guide guide(at);
  MenusLeg(guide);
  StageOneLeg(guide);
  MissLeg(guide);
  TimeOutLeg(guide);
  RandomLeg(guide);
  std::vector<std::string> missed;
  for (const std::string& m : kMoments)
    if (!guide.Reached(m)) missed.push_back(m);
  return missed;
}

}  // namespace tour
