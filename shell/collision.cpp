#include "shell/collision.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shell/exact_math.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct Box {
  double left, top, right, bottom;
};

Box HitBox(const Character& c) {
  const double left = c.x + c.hitX;
  const double top = c.y + c.hitY;
  return {left, top, left + c.hitW, top + c.hitH};
}

// Strict on every side: boxes that only share an edge do not overlap.
bool BoxesOverlap(const Box& a, const Box& b) {
  return b.right > a.left && b.bottom > a.top && a.right > b.left && a.bottom > b.top;
}

// Distance from (cx, cy) to (px, py) is below r, strictly.
bool StrictlyInside(double r, double cx, double cy, double px, double py) {
  return r > std::sqrt((cx - px) * (cx - px) + (cy - py) * (cy - py));
}

// Appends a contact to the player's records; contacts beyond the 12th of a
// frame are dropped.
void Record(Character& player, int& position, HitType type) {
  if (position >= kHitRecords) return;
  player.hits[position++].type = type;
}

}  // namespace

bool Character::Overlaps(const Character& other) const {
  if (hitShape == ShapeNone || other.hitShape == ShapeNone) return false;
  if (hitShape == ShapeBox && other.hitShape == ShapeBox)
    return BoxesOverlap(HitBox(*this), HitBox(other));
  if (hitShape == ShapeBox && other.hitShape == ShapeCircle) return other.CircleOverlapsBox(*this);
  if (hitShape == ShapeCircle && other.hitShape == ShapeBox) return CircleOverlapsBox(other);
  if (hitShape == ShapeCircle && other.hitShape == ShapeCircle) {
    // Never asked by the pass; two circles overlap when their centres are
    // strictly nearer than the sum of the radii.
    return StrictlyInside(static_cast<double>(hitW) + other.hitW, x + hitX, y + hitY,
                          other.x + other.hitX, other.y + other.hitY);
  }
  return false;
}

bool Character::CircleOverlapsBox(const Character& other) const {
  const double cx = x + hitX;
  const double cy = y + hitY;
  const double r = hitW;
  const Box b = HitBox(other);
  // The bands: the centre between the box's sides and the circle reaching it.
  if (b.left < cx && cx < b.right && cy + r > b.top && cy - r < b.bottom) return true;
  if (b.top < cy && cy < b.bottom && cx + r > b.left && cx - r < b.right) return true;
  // The corners, strictly inside the circle.
  return StrictlyInside(r, cx, cy, b.left, b.top) || StrictlyInside(r, cx, cy, b.right, b.bottom) ||
         StrictlyInside(r, cx, cy, b.right, b.top) || StrictlyInside(r, cx, cy, b.left, b.bottom);
}

void RunCollisionPass() {
  for (int32_t p = 0; p < TaskCount[GroupPlayer]; ++p) {
    Character& player = *TaskList[GroupPlayer][p];
    int position = 0;
    for (int32_t e = 0; e < TaskCount[GroupEnemy]; ++e)
      if (player.Overlaps(*TaskList[GroupEnemy][e])) Record(player, position, HitEnemy);
    for (int32_t h = 0; h < TaskCount[GroupHazard]; ++h)
      if (player.Overlaps(*TaskList[GroupHazard][h])) Record(player, position, HitHazard);
    for (int32_t i = 0; i < TaskCount[GroupItem]; ++i) {
      Character& item = *TaskList[GroupItem][i];
      if (player.Overlaps(item)) item.hits[0].type = HitTaken;
    }
  }
}

double SignedAngle(double ax, double ay, double bx, double by) {
  if ((ax == 0 && ay == 0) || (bx == 0 && by == 0)) return 4.0;
  const double quotient =
      (ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
  // Rounding can carry the quotient of (anti)parallel vectors a hair past 1
  // or -1, where the arc cosine has no value: those are 0 and pi.
  const double angle = exact::Acos(std::clamp(quotient, -1.0, 1.0));
  return ax * by - ay * bx < 0 ? -angle : angle;
}

double WrapAngle(double angle, double lo, double hi) {
  for (int turn = 0; turn < 10; ++turn) {
    if (angle > hi) {
      angle -= 2 * kPi;
    } else if (angle < lo) {
      angle += 2 * kPi;
    } else {
      return angle;
    }
  }
  return angle;
}

double SnapAngle16(double angle) {
  constexpr double kStep = kPi / 8;
  const double w = WrapAngle(angle, 0, 2 * kPi);
  // The first multiple of pi/8 above w, by repeated addition, at most 2*pi.
  double d = kStep;
  while (!(d > w) && d < 2 * kPi) d += kStep;
  // The lower multiple when it is nearer; at exactly pi/16 the upper stays.
  if (d - w > kPi / 16) d -= kStep;
  return WrapAngle(d, -kPi, kPi);
}
