/*
 * Builds the invisible floor hazard: a fixed box collider in the hazard group whose update only
 * counts frames.
 */
#include "actors/hazard_strip.h"

OnlyCollisionTask::OnlyCollisionTask(int x0, int w) : Character(-1, x0, kHazardStripY) {
  width = w;
  height = kHazardStripHeight;
  hitShape = ShapeBox;
  hitX = hitY = 0;
  hitW = w;
  hitH = kHazardStripHeight;
  drawLayer = 0;
  CharRegist(GroupHazard);
}

void OnlyCollisionTask::Update() {
  frameCounter += 1;
  EnterDrawList();
}
