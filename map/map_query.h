// Moving through the live map: the map scroll, and boxes colliding with the
// collision layer and the solid rectangles.
#pragma once

enum MapHit : int {
  MapHitFloor = 1,
  MapHitCeiling = 2,
  MapHitRightWall = 4,
  MapHitLeftWall = 8,
};

extern int MapPixelWidth;
extern int MapPixelHeight;

// Requests the map scroll (x, y) within the map's bounds and locks, and gives
// every layer its parallax scroll.
void SetMapScroll(int x, int y);
// Moves the box (x, y, w, h) by (vx, vy) against the collision layer and the
// solid rectangles; returns MapHit bits and the corrected top-left.
int CollideBoxWithMap(double x, double y, int w, int h, double vx, double vy, double* outX,
                      double* outY);
