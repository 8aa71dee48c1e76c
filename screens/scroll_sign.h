// The scroll-direction sign: when the view has not advanced for a while, an
// animated sign near the top of the screen points the way. In normal play it
// stands at the right edge (run right); while the power mode lasts, when the
// ghost train flees to the left, it stands at the left edge. It also keeps the
// far end of a long stage out of reach: on a map wider than 100 tiles the
// scroll limit (MapPixelWidth) stops 40 tiles short of the map's end.
//
// The stage population makes one on the first frame of every stage; it lives
// until the scene teardown.
#pragma once

#include <cstdint>

#include "shell/task.h"

class VexoScrollControlTask : public Character {
 public:
  static constexpr int32_t kIdleStart = 280;  // so the sign shows from a stage's 21st update
  static constexpr int32_t kIdleToShow = 300;
  static constexpr int32_t kShowUpdates = 90;

  // 64 x 32 at screen y 48, graph CommonSheet, draw layer 18, registered in
  // GroupGeneral; it remembers PowerMode as it is now.
  VexoScrollControlTask();
  // Nothing while frozen, before the idle count has run up, or once the goal
  // door has been touched.
  void Draw() override;
  // Unfrozen frames only: the sign timer, the scroll limit and the idle count.
  // While frozen the default FrozenUpdate keeps the sign in its draw layer.
  void Update() override;

  int32_t idleFrames = kIdleStart;  // consecutive updates in which the view did not advance
  int32_t showTimer = 0;            // the sign is drawn while this is 1 or more
  int32_t lastCameraX = 0;          // CameraX seen in the previous update
  bool lastPowerMode = false;       // PowerMode seen in the previous update
};
