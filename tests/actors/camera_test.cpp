// The camera: a bounded step per frame toward the player, inside the map and
// its scroll locks, standing still while the world is frozen. Each test runs a
// real stage scene whose map kind keeps it free of actors, so the player's
// published values are set by hand; the view's size and start are set up by
// hand after the build.
#include "actors/camera.h"

#include <gtest/gtest.h>

#include "actors/actor_state.h"
#include "actors/stage_start.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/harness.h"

namespace {

constexpr int kMapW = 4096;
constexpr int kMapH = 1024;
constexpr int kMaxScrollX = kMapW - 512;
constexpr int kMaxScrollY = kMapH - 288;

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game_.Start(), 0);
    RequestedScene = SceneNextStage;
    game_.Frame();  // the title's frame, then the stage build
    ASSERT_EQ(TaskCount[GroupLast], 1);
    LiveMap().mapKind = kUnpopulatedMapKind;
    MapPixelWidth = kMapW;
    MapPixelHeight = kMapH;
    View(0, 0);
  }

  // The view's top-left corner as the build would have left it.
  static void View(int scrollX, int scrollY, uint8_t lock = 0) {
    MapInfo& map = LiveMap();
    map.scrollX = CameraX = scrollX;
    map.scrollY = CameraY = scrollY;
    map.scrollLock = lock;
  }
  // Places the player so that the camera's target point, its centre x and
  // its top + 16, is the map point (x, y).
  static void AimAt(int x, int y) {
    PlayerWidth = PlayerHeight = 48;
    PlayerX = x - 24;
    PlayerY = y - 16;
  }
  // The target dx, dy from the current view's centre.
  static void AimFromCentre(int dx, int dy) {
    AimAt(LiveMap().scrollX + 256 + dx, LiveMap().scrollY + 144 + dy);
  }
  static void ExpectView(int x, int y) {
    EXPECT_EQ(LiveMap().scrollX, x);
    EXPECT_EQ(LiveMap().scrollY, y);
    EXPECT_EQ(CameraX, x);
    EXPECT_EQ(CameraY, y);
  }

  harness::Game game_;
};

TEST_F(CameraTest, BuiltLastWithItsStartValuesAndNeverDrawn) {
  auto* camera = dynamic_cast<CameraTask*>(TaskList[GroupLast][0]);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->group, GroupLast);
  EXPECT_EQ(camera->kind, -1);
  EXPECT_EQ(camera->drawLayer, 0);
  EXPECT_EQ(camera->x, 0.0);
  EXPECT_EQ(camera->y, 0.0);
  for (int32_t field : {camera->targetX, camera->targetY, camera->stepX, camera->stepY,
                        camera->maxStepX, camera->maxStepY})
    EXPECT_EQ(field, 0);
  EXPECT_EQ(camera->aimOffsetY, -16);

  AimFromCentre(40, 0);
  game_.Frame();
  EXPECT_EQ(camera->maxStepX, 13);
  EXPECT_EQ(camera->maxStepY, 13);
  EXPECT_EQ(camera->stepX, 13);
  EXPECT_FALSE(camera->drawn);
  for (int i = 0; i < DrawCount[0]; ++i) EXPECT_NE(DrawList[0][i], camera);
}

// The target point stays put in the map while the view moves toward it.
TEST_F(CameraTest, StepsAreClampedAt13PerAxis) {
  struct Checkpoint {
    int frames;  // frames run so far
    int x, y;
  };
  struct Case {
    const char* name;
    int startX, startY;
    int dx, dy;  // target from the start view's centre
    std::vector<Checkpoint> checkpoints;
  } cases[] = {
      {"standing at the centre", 300, 200, 0, 0, {{1, 300, 200}, {5, 300, 200}}},
      {"200 right",
       0,
       0,
       200,
       0,
       {{1, 13, 0}, {2, 26, 0}, {15, 195, 0}, {16, 200, 0}, {20, 200, 0}}},
      {"100 left", 1000, 0, -100, 0, {{1, 987, 0}, {7, 909, 0}, {8, 900, 0}, {9, 900, 0}}},
      {"exactly 13", 500, 300, 13, -13, {{1, 513, 287}, {2, 513, 287}}},
      {"14 each way", 500, 300, -14, 14, {{1, 487, 313}, {2, 486, 314}, {3, 486, 314}}},
      {"diagonal, y further", 100, 200, 20, -30, {{1, 113, 187}, {2, 120, 174}, {3, 120, 170}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View(c.startX, c.startY);
    AimFromCentre(c.dx, c.dy);
    int ran = 0;
    for (const Checkpoint& p : c.checkpoints) {
      game_.Frames(p.frames - ran);
      ran = p.frames;
      SCOPED_TRACE(p.frames);
      ExpectView(p.x, p.y);
    }
  }
}

TEST_F(CameraTest, TargetCutTowardZeroWithIntegerHalfWidth) {
  struct Case {
    double playerX, playerY;
    int width;
    int x, y;  // view after one frame from (100, 100)
  } cases[] = {
      {332.9, 228.9, 48, 100, 100},  // 332 + 24 = 356 = 100 + 256; 228 + 16 = 244
      {333.0, 228.0, 47, 100, 100},  // 47 / 2 = 23
      {334.0, 229.0, 48, 102, 101},
  };
  for (const Case& c : cases) {
    View(100, 100);
    PlayerX = c.playerX;
    PlayerY = c.playerY;
    PlayerWidth = c.width;
    game_.Frame();
    ExpectView(c.x, c.y);
  }
}

TEST_F(CameraTest, ViewStaysInsideTheMap) {
  struct Case {
    const char* name;
    int startX, startY;
    int dx, dy;
    int x, y;  // after 1 frame and after 30
  } cases[] = {
      {"left end", 5, 300, -200, 0, 0, 300},
      {"right end", kMaxScrollX - 5, 300, 200, 0, kMaxScrollX, 300},
      {"top", 300, 5, 0, -200, 300, 0},
      {"bottom", 300, kMaxScrollY - 5, 0, 200, 300, kMaxScrollY},
      {"far outside, up and left", 3, 4, -5000, -5000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View(c.startX, c.startY);
    AimFromCentre(c.dx, c.dy);
    // Every start lies within one step of its edge: the first step is cut
    // at the edge, not refused.
    game_.Frame();
    ExpectView(c.x, c.y);
    game_.Frames(29);
    ExpectView(c.x, c.y);
  }
}

TEST_F(CameraTest, ScrollLocksHoldTheirAxis) {
  struct Case {
    uint8_t lock;
    int dx, dy;
    int x, y;  // after 10 frames from (1000, 300)
  } cases[] = {
      {ScrollLockRight, 300, 0, 1000, 300},  // may not increase x
      {ScrollLockRight, -300, 0, 870, 300},  // may decrease it
      {ScrollLockLeft, -300, 0, 1000, 300},
      {ScrollLockLeft, 300, 0, 1130, 300},
      {ScrollLockDown, 0, 300, 1000, 300},
      {ScrollLockDown, 0, -300, 1000, 170},
      {ScrollLockUp, 0, -300, 1000, 300},
      {ScrollLockUp, 0, 300, 1000, 430},
      {ScrollLockRight | ScrollLockDown, 300, 300, 1000, 300},
      {ScrollLockRight | ScrollLockDown, 300, -300, 1000, 170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lock " << int{c.lock} << " dx " << c.dx << " dy " << c.dy);
    View(1000, 300, c.lock);
    AimFromCentre(c.dx, c.dy);
    game_.Frames(10);
    ExpectView(c.x, c.y);
  }
}

TEST_F(CameraTest, FrozenFramesNeitherMoveNorPublish) {
  View(400, 200);
  AimFromCentre(200, 100);
  FreezeFlag = true;
  CameraX = 7;  // what another part left there; a frozen camera keeps it
  CameraY = 9;
  game_.Frames(5);
  EXPECT_EQ(LiveMap().scrollX, 400);
  EXPECT_EQ(LiveMap().scrollY, 200);
  EXPECT_EQ(CameraX, 7);
  EXPECT_EQ(CameraY, 9);
  FreezeFlag = false;
  game_.Frame();
  ExpectView(413, 213);
}

// After the build the player's values are 0 until the player's first update,
// so the first step goes toward the map point (0, 16).
TEST_F(CameraTest, FirstFrameFollowsTheResetPlayerValues) {
  struct Case {
    int startX, startY;
    int x, y;
  } cases[] = {{0, 0, 0, 0}, {600, 100, 587, 87}, {8, 40, 0, 27}};
  for (const Case& c : cases) {
    View(c.startX, c.startY);
    ResetActorStateForScene();
    game_.Frame();
    ExpectView(c.x, c.y);
  }
}

}  // namespace
