// A chaser ghost: one car of the ghost train. It rides the car point that the
// train publishes for its car index, and touching it costs the player a life.
// A ghost made by a flying ghost first glides to its point; when a miss halves
// the train, the ghosts at the front are cut off and fly away while the others
// glide forward to their new points. In power mode the ghosts turn frightened:
// harmless, offered to the pounce, and eaten by the player for points that
// grow with every ghost eaten.
#pragma once

#include <cstdint>

#include "shell/task.h"

// The values of Character::state.
enum ChaserPhase : int32_t {
  ChaserJoining = 0,     // gliding from where it was made to its car point
  ChaserInTrain = 1,     // riding its car point; dangerous
  ChaserFrightened = 2,  // power mode: harmless, can be eaten
  ChaserEaten = 3,       // flying into the player while shrinking and spinning
  ChaserLeaving = 4,     // cut off from the train, flying away upwards
};

class VexoChaserGhostTask : public Character {
 public:
  static constexpr int kCell = 48;
  static constexpr int kJoinFrames = 30;
  static constexpr int kEatDistance = 32;  // the player's centre nearer than this eats it

  // Takes the next car index (TrainLength, which grows by one) and counts
  // itself in ChaserCount. Joining: at (x, y) without a hit shape; otherwise
  // on its car point with its hit circle. When the train is full (124 cars)
  // the ghost gets no car: it is not counted and flies away at once, whatever
  // state was asked for. Draw layer 14, registered in GroupEnemy.
  VexoChaserGhostTask(int x, int y, int state);
  // Uncounts the ghost if it still counts.
  ~VexoChaserGhostTask() override;
  void Draw() override;
  // While frozen the base FrozenUpdate runs: the ghost stays where it is, visible.
  void Update() override;

  int32_t carIndex = 0;  // index into TrainCarX / TrainCarY; -1: no car
  int32_t spawnX = 0;    // where it was made; where it was eaten
  int32_t spawnY = 0;
  double angle = 0;
  double scale = 1.0;
  bool uncounted = false;  // already subtracted from ChaserCount
  uint32_t cutsSeen = 0;   // TrainCarsCut when the ghost last moved its index
  bool regliding = false;  // gliding to a new car point after the train was halved

 private:
  void Uncount();
  void Join();
  void RideTrain();
  void Frighten();
  void Eat();
  void ShrinkIntoPlayer();
  void Leave();
};
