// The collision pass (the player against items, enemies and hazards, leaving
// hit records in the tasks) and the angle helpers of the ghost train and the
// stage population. Character::Overlaps and Character::CircleOverlapsBox are
// declared in shell/task.h and defined in collision.cpp.
#pragma once

#include "shell/task.h"

// Once per frame while the world runs. For every player task: enemy contacts
// then hazard contacts go into the player's records 0, 1, ... (at most 12);
// a touched item gets HitTaken in its first record. Records are only written,
// never cleared: their owners clear them after reading.
void RunCollisionPass();

// The signed angle from vector a to vector b in [-pi, pi], positive when b lies
// clockwise of a on the screen (y down); 4.0 when either vector is zero.
double SignedAngle(double ax, double ay, double bx, double by);
// The angle moved into [lo, hi] by whole turns, at most 10 of them; after 10
// the value reached is returned as it is.
double WrapAngle(double angle, double lo, double hi);
// The nearest of the 16 directions (multiples of pi/8), given in [-pi, pi]
// (a half turn comes out as pi).
double SnapAngle16(double angle);
