#include "actors/ghost_generator.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "actors/actor_state.h"
#include "actors/chaser_ghost.h"
#include "actors/player.h"
#include "map/solid_rects.h"
#include "platform/platform.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"

namespace {

constexpr int32_t kNoHeight = -1200;  // the list's end value
constexpr int kLaunchAhead = 544;     // launched 32 pixels beyond the view's right edge
constexpr int kTurningFrames = 71;
constexpr int kCell = 48;
constexpr int kFlyingCellX = 192, kTurningCellX = 240;
// The platform: 32 x 16, its top 12 pixels above the ghost's centre.
constexpr int kPlatformW = 32, kPlatformH = 16, kPlatformAbove = 12;
// Where a platform waits while the player is below it: a rectangle that
// contains no point.
constexpr int kParkedLeft = -2000, kParkedTop = 2000, kParkedRight = -2032, kParkedBottom = 2016;

const std::vector<int32_t>& HeightsOf(int type) {
  static const std::vector<int32_t> kLists[4] = {{32, 64, 96, 128, 160, 204},
                                                 {204, 204, 204, 160, 160, 160, 128},
                                                 {32, 32, 128, 128, 160, 204},
                                                 {204, 204, 204, 160, 160, 160}};
  static const std::vector<int32_t> kNone;
  return type >= 0 && type <= 3 ? kLists[type] : kNone;
}

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }
int PlatformLeft(double x) { return Trunc(x - 16); }
int PlatformTop(double y) { return Trunc(y - kPlatformAbove); }

}  // namespace

VexoGhostGenerateTask::VexoGhostGenerateTask(int from, int to, int t, double speed)
    : Character(-1, 0, 0), spanFrom(from), spanTo(to), type(t), ghostSpeed(speed) {
  period = 140;
  nextHeight = 0;
  std::fill(std::begin(heights), std::end(heights), kNoHeight);
  const std::vector<int32_t>& list = HeightsOf(type);
  std::copy(list.begin(), list.end(), heights);
  if (!list.empty()) {
    // Type 3 swaps its end value into the list as often as not: its stages
    // were built around the random numbers this shuffle draws.
    if (type == 1 || type == 3) std::swap(heights[6], heights[RandomInt(6)]);
    for (int i = 5; i >= 1; --i) std::swap(heights[i], heights[RandomInt(i)]);
  }
  drawLayer = 0;
  CharRegist(GroupGeneral);
}

void VexoGhostGenerateTask::Update() {
  if (!PowerMode) {
    const double centre = PlayerX + PlayerWidth / 2;
    if (spanFrom < centre && centre < spanTo && frameCounter % period == 0) {
      if (type <= 3 && type >= 0)
        new VexoGhostStraight(CameraX + kLaunchAhead, heights[nextHeight], ghostSpeed);
      nextHeight += 1;
      if (nextHeight >= kGhostHeights || heights[nextHeight] < -1000) nextHeight = 0;
    }
  }
  frameCounter += 1;
}

VexoGhostStraight::VexoGhostStraight(int x0, int y0, double speed) : Character(1, x0, y0) {
  graph = CommonSheet;
  hp = 1;
  attack = 1;
  srcX = (kind + 1) * 96;
  srcY = 0;
  width = height = kCell;
  platformLeft = PlatformLeft(x);
  platformTop = PlatformTop(y);
  platform = AddSolidRect(platformLeft, platformTop, Trunc(x - 16 + kPlatformW),
                          Trunc(y - kPlatformAbove + kPlatformH));
  flip = x > CameraX + 256;
  vx = flip ? -speed : speed;
  vy = 0;
  GhostCount += 1;
  if (GhostCount > kMaxFlyingGhosts) dead = true;
  hitShape = ShapeCircle;
  hitX = hitY = 0;
  hitW = 12;
  drawLayer = 14;
  state = StraightFlying;
  CharRegist(GroupEnemy);
}

VexoGhostStraight::~VexoGhostStraight() {
  if (platform >= 0 && platform <= kSolidRects && SolidRects[platform].state != 0)
    SolidRects[platform].state = 0;
  GhostCount -= 1;
}

bool VexoGhostStraight::StoodOn() const {
  if (PlayerState != PhaseRun && PlayerState != PhasePounce) return false;
  if (!(PlayerVy - vy > -0.2)) return false;
  const int left = PlatformLeft(x), top = PlatformTop(y), right = Trunc(x - 16 + kPlatformW);
  const double boxLeft = PlayerX + PlayerSubHitX;
  const double boxRight = boxLeft + PlayerSubHitW;
  const double bottom = PlayerY + PlayerSubHitY + PlayerSubHitH;
  return boxRight > left && right > boxLeft && bottom > top - 5 && bottom < top + 3;
}

// The platform follows the ghost while the player's feet are above it, and
// is parked out of reach otherwise, so it can only be landed on from above.
// Its movement is measured from the ghost's own last platform, never from
// the parked place: a platform taken back from there must not report a jump
// of 2000 pixels to whatever stands on it.
void VexoGhostStraight::SetPlatform() {
  const int left = PlatformLeft(x), top = PlatformTop(y);
  if (platform <= SolidRectCount) {
    SolidRect& r = SolidRects[platform];
    if (y - 10 > PlayerY + PlayerHeight) {
      r.vx = left - platformLeft;
      r.vy = top - platformTop;
      r.left = left;
      r.top = top;
      r.right = Trunc(x - 16 + kPlatformW);
      r.bottom = Trunc(y - kPlatformAbove + kPlatformH);
    } else {
      r.left = kParkedLeft;
      r.top = kParkedTop;
      r.right = kParkedRight;
      r.bottom = kParkedBottom;
    }
  }
  platformLeft = left;
  platformTop = top;
}

void VexoGhostStraight::Update() {
  const int f = frameCounter;
  if (state == StraightFlying) {
    srcX = kFlyingCellX;
    srcY = kCell * ((f / 8) % 2);
  } else {
    if (f == 1) {
      srcX = kTurningCellX;
      srcY = 0;
    } else if (f > 1 && (f - 1) % 7 == 0) {
      srcY = srcY + kCell > kCell ? 0 : srcY + kCell;
    }
    if (f == kTurningFrames) {
      new VexoChaserGhostTask(Trunc(x), Trunc(y), ChaserJoining);
      dead = true;
    }
  }
  x += vx;
  y += vy;
  if (state == StraightFlying && (x < CameraX - 64 || x > CameraX + 576)) dead = true;
  if (platform > 0) {
    if (state == StraightFlying && StoodOn()) {
      vx = vy = 0;
      hitShape = ShapeNone;
      frameCounter = 0;
      state = StraightTurning;
    } else {
      SetPlatform();
    }
  }
  hitY = PlayerY + PlayerSubHitY > y ? 6 : 0;
  frameCounter += 1;
  EnterDrawList();
}

void VexoGhostStraight::Draw() {
  DrawPartRotated(Trunc(x) - CameraX, Trunc(y) - CameraY, srcX, srcY, width, height, 1.0, 0.0,
                  graph, true, flip, false);
}
