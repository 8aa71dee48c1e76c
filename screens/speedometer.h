// The speed gauge: a bar centred near the bottom of the screen that shows the
// player's running speed against its speed level. The purple range is as wide
// as the top gear's speed, with ticks at the lower gears; the yellow fill grows
// from the middle towards the side the player runs to, and a top-gear sprite
// blinks beside the bar while the player runs in its top gear. After the
// time-out its frame changes colour, it glides up and shrinks with every step
// of the speed bonus until it is gone.
//
// One instance at most (SpeedometerAlive); it lives until the scene teardown.
#pragma once

#include <cstdint>

#include "shell/task.h"

// Set while a speed gauge exists (constructor to destructor).
extern bool SpeedometerAlive;

// KorbSpeedometerTask::state.
enum SpeedometerPhase : int32_t {
  SpeedometerInPlay = 0,
  SpeedometerTimeUp = 1,  // the results run: the frame variant glides up
};

class KorbSpeedometerTask : public Character {
 public:
  static constexpr int kGears = 21;            // gears 0 .. 20
  static constexpr int32_t kStartY = 256;      // the bar's top in play
  static constexpr int32_t kResultsY = 192;    // where the glide after the time-out ends
  static constexpr int32_t kTimeUpSrcX = 176;  // the frame pictures after the time-out

  // At y 256, graph CommonSheet, draw layer 18, registered in GroupGeneral
  // (after the player, so it shows the player's speed of the same frame).
  // Sets SpeedometerAlive.
  KorbSpeedometerTask();
  ~KorbSpeedometerTask() override;
  void Draw() override;
  // Layer 4 for its first 40 updates, then 18; 3 once the goal door has closed.
  void Update() override;
  // After the time-out (not while paused): the glide and the shrink. In every
  // other freeze the gauge stays as it is.
  void FrozenUpdate() override;

  double speedTable[kGears] = {};   // the player's speeds of gears 0 .. 20
  int32_t halfWidths[kGears] = {};  // speed x 20, truncated
  int32_t startY = kStartY;
  uint32_t fillColour = 0;   // yellow
  uint32_t rangeColour = 0;  // purple
};

// Creates the speed gauge unless one exists: the new-game scene build, and the
// player on its first update of every stage (the teardown of the previous
// stage deleted the old one).
void EnsureSpeedometer();

// SpeedometerAlive back to its program-start value (tests and restarts; the
// tasks themselves are deleted by the task framework).
void ResetSpeedometerState();
