// The scripted player of the golden games: keys only, chosen from what the
// game shows (the player, the hazards, the flying ghosts, the door).
#pragma once

#include <cmath>

#include "actors/ghost_generator.h"
#include "actors/goal_door.h"
#include "actors/hazard_strip.h"
#include "actors/player.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/harness.h"

namespace golden {

// A hazard strip that begins just in front of the player's feet.
inline bool HazardAhead(const GrompPlayerKorbTask& p) {
  const double front = p.x + p.width;
  for (int i = 0; i < TaskCount[GroupHazard]; ++i) {
    const auto* strip = dynamic_cast<const OnlyCollisionTask*>(TaskList[GroupHazard][i]);
    if (strip == nullptr) continue;
    const double gap = strip->x - front;
    if (gap > -8 && gap < 12 + 3 * std::fabs(p.speed)) return true;
  }
  return false;
}

// A flying ghost coming at the player: 1 when it flies low enough to be
// jumped over, -1 when it flies where a jump would meet it, 0 for none.
inline int GhostAhead(const GrompPlayerKorbTask& p) {
  int verdict = 0;
  for (int i = 0; i < TaskCount[GroupEnemy]; ++i) {
    const auto* g = dynamic_cast<const VexoGhostStraight*>(TaskList[GroupEnemy][i]);
    if (g == nullptr) continue;
    const double dx = g->x - p.x, dy = g->y - p.y;
    if (dx < -40 || dx > 150) continue;
    if (dy > -20 && dx < 90) return 1;
    if (dy > -130 && dy <= -20) verdict = -1;
  }
  return verdict;
}

// A player who runs right, jumps at walls, hazards, low ghosts and every so
// often, pounces at whatever the beam shows, and walks into the goal door
// once it stands. `cadence` varies the rhythm of the jumps, so that a
// scenario can try again with another when a game goes wrong.
class Runner {
 public:
  explicit Runner(int cadence) : cadence_(cadence) {}

  // Holds this frame's keys (and releases every other).
  void Frame(harness::Game& game) {
    ++f_;
    GrompPlayerKorbTask* p = harness::FindTask<GrompPlayerKorbTask>();
    game.ReleaseAll();
    if (p == nullptr || Paused) return;
    stuck_ = std::fabs(p->x - lastX_) < 0.5 ? stuck_ + 1 : 0;
    lastX_ = p->x;
    bool right = true, left = false;
    const int ghost = GhostAhead(*p);
    if (jumpHeld_ > 0) {
      --jumpHeld_;
      if (ghost < 0) jumpHeld_ = 0;  // cut the jump short under a ghost
    } else if (p->onGround && ghost >= 0 &&
               (ghost > 0 || stuck_ > 6 || f_ % cadence_ == 0 || HazardAhead(*p))) {
      jumpHeld_ = 15;
    }
    if (PowerMode) {
      if (auto* door = harness::FindTask<VexoGoalDoorTask>()) {
        const bool doorLeft = door->x + 60 < p->x + 24;
        right = !doorLeft;
        left = doorLeft;
      }
    }
    if (right) game.Hold(harness::KeyRight);
    if (left) game.Hold(harness::KeyLeft);
    if (jumpHeld_ > 0) game.Hold(harness::KeyZ);
    if (p->showBeam && f_ % 6 == 0 && (cadence_ % 3 != 2 || PowerMode)) game.Hold(harness::KeyX);
  }

 private:
  int cadence_;
  int f_ = 0;
  int jumpHeld_ = 0;
  int stuck_ = 0;
  double lastX_ = 0;
};

}  // namespace golden
