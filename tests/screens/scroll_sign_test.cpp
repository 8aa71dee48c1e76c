// The scroll-direction sign: the scroll limit of long maps, the idle count
// that shows the sign, the left-hand sign of the power mode, and when it is
// hidden. Most tests run one sign alone in an emptied title scene, with the
// camera and the power mode set by hand, drawn from a test sheet in which each
// of its four pictures is one colour.
#include "screens/scroll_sign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "actors/actor_state.h"
#include "map/map_info.h"
#include "map/map_query.h"
#include "screens/title.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/harness.h"

namespace {

using harness::FindTask;
using harness::Game;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRightFirst = 0xFFE0C020u, kRightSecond = 0xFFF0E080u;
constexpr uint32_t kLeftFirst = 0xFFC040D0u, kLeftSecond = 0xFFE0A0F0u;

int32_t MakeTestSheet() {
  constexpr int kSize = 512;
  std::vector<uint32_t> px(kSize * kSize, 0);
  auto fill = [&](int x, int y, uint32_t c) {
    for (int dy = 0; dy < 32; ++dy)
      for (int dx = 0; dx < 64; ++dx) px[static_cast<size_t>((y + dy) * kSize + x + dx)] = c;
  };
  fill(448, 448, kRightFirst);
  fill(448, 480, kRightSecond);
  fill(384, 448, kLeftFirst);
  fill(384, 480, kLeftSecond);
  return inspect::MakeGraphFromPixels(kSize, kSize, px);
}

// What the screen shows where the signs stand: 0 for nothing, else the colour
// of the whole 64 x 32 sign (and nothing around it).
uint32_t SignAt(const Game& game, int x) {
  const uint32_t c = game.ScreenPixel(x, 48);
  for (int dy = 0; dy < 32; dy += 31)
    for (int dx = 0; dx < 64; dx += 63)
      if (game.ScreenPixel(x + dx, 48 + dy) != c) return 0xDEADu;
  if (game.ScreenPixel(x - 1, 48) != kBlack || game.ScreenPixel(x + 64, 48) != kBlack ||
      game.ScreenPixel(x, 47) != kBlack || game.ScreenPixel(x, 80) != kBlack)
    return 0xBEEFu;
  return c == kBlack ? 0 : c;
}
uint32_t RightSign(const Game& game) { return SignAt(game, 416); }
uint32_t LeftSign(const Game& game) { return SignAt(game, 32); }

// One sign alone in the title scene (the title task is gone) on a map of 392
// tiles; the view at the left end.
class Sign : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(game.Start(), 0);
    FindTask<VexoTitleScreenTask>()->dead = true;
    game.Frame();
    LiveMap().widthTiles = 392;
    MapPixelWidth = 392 * 16;
    CameraX = 0;
    PowerMode = false;
    sign = new VexoScrollControlTask();
    sign->graph = MakeTestSheet();
  }
  // Frames until the right-hand sign shows; the count of frames run.
  int FramesUntilShown(int max) {
    for (int i = 1; i <= max; ++i) {
      game.Frame();
      if (RightSign(game) != 0) return i;
    }
    return -1;
  }
  Game game;
  VexoScrollControlTask* sign = nullptr;
};

TEST_F(Sign, LongMapsStop40TilesShortOfTheirEnd) {
  struct Case {
    int32_t widthTiles;
    int limit;
  };
  const Case cases[] = {{392, 5632}, {176, 2176}, {101, 976}, {100, 1600}, {32, 512}};
  for (const Case& c : cases) {
    LiveMap().widthTiles = c.widthTiles;
    MapPixelWidth = c.widthTiles * 16;
    game.Frame();
    EXPECT_EQ(MapPixelWidth, c.limit) << c.widthTiles;
  }
}

TEST(SignInAStage, AStageOf392TilesScrollsTo5120AtMost) {
  // Stage 4 of the normal mode is the base area and five chunks: 392 tiles.
  Game game;
  ASSERT_EQ(game.Start(), 0);
  Stage = 4;
  RequestedScene = SceneNextStage;
  game.Frame();
  ASSERT_EQ(LiveMap().widthTiles, 392);
  EXPECT_EQ(MapPixelWidth, 392 * 16);  // the scene build's full width
  game.Frame();                        // the population makes the sign
  ASSERT_NE(FindTask<VexoScrollControlTask>(), nullptr);
  EXPECT_EQ(MapPixelWidth, 5632);
  SetMapScroll(100000, 0);
  EXPECT_EQ(LiveMap().scrollX, 5120);
}

TEST_F(Sign, StandingStillShowsTheRightSignFromThe21stUpdate) {
  EXPECT_EQ(FramesUntilShown(40), 21);
  EXPECT_EQ(sign->showTimer, 90);
  EXPECT_EQ(RightSign(game), kRightFirst);
  EXPECT_EQ(LeftSign(game), 0u);
}

TEST_F(Sign, OnePixelOfProgressResetsTheCountAndTheSignStays90Updates) {
  ASSERT_EQ(FramesUntilShown(40), 21);
  game.Frames(30);
  CameraX = 1;
  game.Frame();
  EXPECT_EQ(sign->idleFrames, 0);
  int shown = 1;
  while (RightSign(game) != 0 && shown < 200) {
    game.Frame();
    ++shown;
  }
  // 90 updates from the one that moved; the count ran up meanwhile.
  EXPECT_EQ(shown, 91);
  EXPECT_EQ(sign->idleFrames, 90);
  EXPECT_EQ(FramesUntilShown(300), 300 - 90 + 1);
}

TEST_F(Sign, WalkingBackDoesNotCountAsProgressButTheRightEndDoes) {
  struct Case {
    int step;  // camera x change per update
    int startX;
    bool shows;
  };
  const Case cases[] = {
      {-2, 1000, true},  // the view moving left
      {0, 5120, false},  // at the scroll limit (5632 - 512)
      {0, 6000, false},  // beyond it
      {0, 5119, true},   // one pixel short of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startX);
    CameraX = c.startX;
    game.Frame();  // the jump to the start is progress (or the end)
    sign->showTimer = 0;
    bool shown = false;
    for (int i = 0; i < 320; ++i) {
      CameraX += c.step;
      game.Frame();
      shown = shown || RightSign(game) != 0;
    }
    EXPECT_EQ(shown, c.shows);
    if (!c.shows) {
      EXPECT_EQ(sign->idleFrames, 0);
    }
  }
}

TEST_F(Sign, ThePowerModeShowsTheLeftSignAtOnceAndCountsOnlyLeftwardProgress) {
  CameraX = 2000;
  game.Frame();
  game.Frames(5);
  PowerMode = true;  // a power ball taken in this frame
  game.Frame();
  EXPECT_EQ(sign->idleFrames, 300);
  EXPECT_EQ(LeftSign(game), 0u);
  game.Frame();  // the next update: the left-hand sign
  EXPECT_EQ(sign->showTimer, 90);
  const uint32_t left = LeftSign(game);
  EXPECT_TRUE(left == kLeftFirst || left == kLeftSecond);
  EXPECT_EQ(RightSign(game), 0u);
  // Moving right is no progress now; moving left is.
  CameraX += 8;
  game.Frame();
  EXPECT_EQ(sign->idleFrames, 302);
  CameraX -= 1;
  game.Frame();
  EXPECT_EQ(sign->idleFrames, 0);
  // At the map's left end the count stays 0.
  CameraX = 0;
  for (int i = 0; i < 400; ++i) game.Frame();
  EXPECT_EQ(sign->idleFrames, 0);
  EXPECT_EQ(LeftSign(game), 0u);
  // One pixel from the left end it counts again while the view stands.
  CameraX = 1;
  game.Frames(2);
  EXPECT_EQ(sign->idleFrames, 2);
  // The power mode over: the right-hand sign's rules again.
  PowerMode = false;
  CameraX = 300;
  game.Frame();
  EXPECT_EQ(sign->idleFrames, 0);
}

TEST_F(Sign, APowerModeBegunAtTheLeftEndShowsTheLeftSignFor90Updates) {
  // At the left end the count is 0 in every update but the first of the
  // power mode, which forces it to 300.
  game.Frames(3);
  PowerMode = true;
  game.Frame();
  EXPECT_EQ(sign->idleFrames, 300);
  int shown = 0;
  for (int i = 0; i < 120; ++i) {
    game.Frame();
    EXPECT_EQ(sign->idleFrames, 0);
    if (LeftSign(game) != 0) ++shown;
  }
  EXPECT_EQ(shown, 90);
}

TEST_F(Sign, ThePicturesAlternateEvery8Frames) {
  ASSERT_EQ(FramesUntilShown(40), 21);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 32; ++i) {
    const uint32_t want = sign->frameCounter % 16 < 8 ? kRightFirst : kRightSecond;
    EXPECT_EQ(RightSign(game), want) << i;
    seen.push_back(RightSign(game));
    game.Frame();
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kRightFirst), 16);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kRightSecond), 16);
  // Runs of 8: eight frames on, the other picture shows.
  for (size_t i = 0; i + 8 < seen.size(); ++i) EXPECT_NE(seen[i], seen[i + 8]) << i;
}

TEST_F(Sign, HiddenOnceTheGoalIsTouchedAndWhileFrozen) {
  ASSERT_EQ(FramesUntilShown(40), 21);
  for (int32_t goal : {GoalTouched, GoalInside, GoalClosed}) {
    GoalProgress = goal;
    game.Frame();
    EXPECT_EQ(RightSign(game), 0u) << goal;
  }
  GoalProgress = GoalNone;
  game.Frame();
  ASSERT_NE(RightSign(game), 0u);
  // Frozen: nothing drawn, and the counts and the limit stand still.
  const int32_t idle = sign->idleFrames, timer = sign->showTimer;
  FreezeFlag = true;
  MapPixelWidth = 1234;
  for (int i = 0; i < 10; ++i) {
    CameraX += 16;
    game.Frame();
    EXPECT_EQ(RightSign(game), 0u);
  }
  EXPECT_EQ(sign->idleFrames, idle);
  EXPECT_EQ(sign->showTimer, timer);
  EXPECT_EQ(MapPixelWidth, 1234);
  FreezeFlag = false;
  game.Frame();
  EXPECT_EQ(MapPixelWidth, 5632);
  EXPECT_NE(RightSign(game), 0u);  // from the count before the freeze
}

TEST(SignPictures, SavePictureOfTheSignInAStage) {
  Game game;
  ASSERT_EQ(game.Start(), 0);
  RequestedScene = SceneNewGame;
  game.Frame();
  ASSERT_TRUE(game.RunUntil([] { return !FreezeFlag; }, 400));
  // The player stands still: the view does not advance.
  ASSERT_TRUE(game.RunUntil(
      [] {
        const auto* sign = FindTask<VexoScrollControlTask>();
        return sign != nullptr && sign->showTimer >= 1;
      },
      60));
  game.SaveScreen("scroll_sign");
}

// The sign drawn from the game's own sheet over a plain background, in the
// draw layer behind the actors: each picture as it is, clear pixels showing
// what lies below, and nothing around it.
TEST_F(Sign, DrawsTheSheetsPicturesBehindTheActors) {
  sign->graph = CommonSheet;
  const plat::Surface* sheet = inspect::GraphPixels(CommonSheet);
  ASSERT_NE(sheet, nullptr);
  game.Frame();
  int layered = 0;
  for (int i = 0; i < DrawCount[18]; ++i) layered += DrawList[18][i] == sign;
  EXPECT_EQ(layered, 1);
  constexpr uint32_t kBackground = 0xFF3C6E28u;
  struct Case {
    bool powerMode;
    int32_t frames;
    int x, sx, sy;
  } cases[] = {{false, 0, 416, 448, 448},
               {false, 8, 416, 448, 480},
               {true, 7, 32, 384, 448},
               {true, 15, 32, 384, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 100 + c.frames);
    PowerMode = c.powerMode;
    sign->frameCounter = c.frames;
    sign->showTimer = 5;
    SetDrawTarget(Offscreen);
    ClearDrawTarget();
    DrawRectangle(0, 0, kLogicalWidth, kLogicalHeight, kBackground, true);
    sign->Draw();
    for (int dy = -1; dy <= 32; ++dy)
      for (int dx = -1; dx <= 64; ++dx) {
        uint32_t want = kBackground;
        if (dx >= 0 && dx < 64 && dy >= 0 && dy < 32) {
          const uint32_t src = sheet->Row(c.sy + dy)[c.sx + dx];
          if ((src >> 24) != 0) want = src | 0xFF000000u;
        }
        ASSERT_EQ(game.ScreenPixel(c.x + dx, 48 + dy), want) << dx << ", " << dy;
      }
  }
  PowerMode = false;
}

}  // namespace
