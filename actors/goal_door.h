// The goal door: made by the fleeing ghost train, it falls in at the view's
// left edge, opens while it brakes, hovers and drifts after the player, and
// after three seconds chases the player. Touched while at least half open it
// announces the goal (GoalProgress), waits for the player to walk in, closes,
// and so ends the stage.
#pragma once

#include <cstdint>

#include "shell/task.h"

enum DoorPhase : int32_t {
  DoorFalling = 0,   // falling in, braking, opening
  DoorHovering = 1,  // bobbing about its hover line; chasing after 180 frames
  DoorEntered = 3,   // touched: waits for the player inside, then closes
};

class VexoGoalDoorTask : public Character {
 public:
  // At (max(CameraX, 32), -112), falling at 8 pixels a frame; group 3, draw
  // layer 18. Sets GoalProgress to GoalNone.
  VexoGoalDoorTask();
  // GoalProgress back to GoalNone and GoalPoint to (0, 0).
  ~VexoGoalDoorTask() override;
  void Update() override;
  void Draw() override;

  bool chasing = false;
  double chaseSpeed = 0;
  bool open = false;
  int32_t hoverY = 0;

 private:
  void Move();
};

// The door made by the fleeing train.
void CreateGoalDoor();
