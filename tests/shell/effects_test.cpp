// The floating text and the fade-in, driven through the task framework's own
// passes on a 512 x 288 target (and once through the real frame loop).
#include "shell/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "shell/sheets.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "shell/text.h"
#include "tests/support/harness.h"

namespace {

constexpr int kBgR = 40, kBgG = 60, kBgB = 200;

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// A channel of colour c written with coverage k over d, rounded half up.
uint32_t Over(uint32_t d, uint32_t c, uint32_t k) {
  return (2 * (c * k + d * (255 - k)) + 255) / 510;
}

bool InLayer(const Character* task, int layer) {
  for (int i = 0; i < DrawCount[layer]; ++i)
    if (DrawList[layer][i] == task) return true;
  return false;
}

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inspect::UseHeadless(true);
    SetScreenMode(1024, 576, 32, 60);
    ASSERT_EQ(PlatformInit(), 0);
    ResetSheetState();
    FontSheet[Font8] = LoadImageFile(QUENDA_DATA_DIR "/graphics/font8.png");
    FontSheet[Font8Edge] = LoadImageFile(QUENDA_DATA_DIR "/graphics/font8_edge.png");
    ASSERT_GT(FontSheet[Font8], 0);
    ASSERT_GT(FontSheet[Font8Edge], 0);
    DeleteAllTasks();
    ClearDrawLayers();
    FreezeFlag = false;
    CameraX = CameraY = 0;
    screen_ = MakeOffscreen(kLogicalWidth, kLogicalHeight, false);
    reference_ = MakeOffscreen(kLogicalWidth, kLogicalHeight, false);
    ASSERT_EQ(SetDrawTarget(screen_), 0);
  }
  void TearDown() override {
    DeleteAllTasks();
    ClearDrawLayers();
    FreezeFlag = false;
    ResetSheetState();
    PlatformEnd();
  }

  static void Background() {
    ClearDrawTarget();
    DrawRectangle(0, 0, kLogicalWidth, kLogicalHeight, MakeColour(kBgR, kBgG, kBgB), true);
  }
  // One frame as the frame loop runs it: layers emptied, dead tasks swept,
  // updates, then the picture.
  void Frame() {
    ClearDrawLayers();
    SweepDeadTasks();
    RunUpdatePass();
    Background();
    RunDrawPass();
  }
  const plat::Surface& Screen() const { return *inspect::GraphPixels(screen_); }

  // The floating text as it should look: white under `alpha`, its black edge
  // over it, the pen at (penX, penY).
  void ExpectPopStrDrawn(const char16_t* text, int penX, int penY, int alpha,
                         const std::string& what) {
    SetDrawTarget(reference_);
    Background();
    SetBlend(BlendAlpha, alpha);
    DrawBitmapTextWide(text, penX, penY, Font8, 0);
    SetColourMultiply(0, 0, 0);
    DrawBitmapTextWide(text, penX, penY, Font8Edge, 0);
    SetColourMultiply(255, 255, 255);
    SetBlend(BlendNone, 0);
    SetDrawTarget(screen_);
    EXPECT_TRUE(Screen().px == inspect::GraphPixels(reference_)->px) << what;
  }
  bool ScreenIsBackground() const {
    const uint32_t bg = MakeColour(kBgR, kBgG, kBgB);
    return std::all_of(Screen().px.begin(), Screen().px.end(),
                       [bg](uint32_t p) { return p == bg; });
  }

  int32_t screen_ = 0;
  int32_t reference_ = 0;
};

class PopStrRun : public EffectsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PopStrRun, RisesFadesAndEndsAfterSixtyOneFramesOnScreen) {
  FreezeFlag = GetParam();
  auto* pop = new PopStrTask(256, 100, u"100", 9, -2.0);
  EXPECT_EQ(pop->group, GroupGeneral);
  EXPECT_EQ(pop->kind, -1);
  EXPECT_EQ(pop->drawLayer, 9);
  EXPECT_EQ(pop->state, PopStrRising);
  EXPECT_EQ(pop->alpha, 255);
  EXPECT_EQ(pop->font, Font8);
  EXPECT_EQ(pop->edgeFont, Font8Edge);
  EXPECT_EQ(std::u16string(pop->text), u"100");

  int onScreen = 0;
  double lastY = pop->y;
  for (int update = 1; update <= 62; ++update) {
    SCOPED_TRACE("update " + std::to_string(update));
    Frame();  // the task is deleted only by the sweep of the frame after its last
    if (update <= 29) {
      EXPECT_LT(pop->y, lastY);
      EXPECT_EQ(pop->state, PopStrRising);
    } else {
      EXPECT_EQ(pop->y, lastY);
      EXPECT_EQ(pop->state, PopStrFading);
      EXPECT_EQ(pop->vy, 0.0);
    }
    if (update == 29) {
      EXPECT_NEAR(pop->vy, -0.2085, 1e-4);
      EXPECT_NEAR(100 - pop->y, 22.1, 0.01);
    }
    const int alpha = update <= 30 ? 255 : std::max(0, 255 - 8 * (update - 30));
    EXPECT_EQ(pop->alpha, alpha);
    EXPECT_EQ(pop->dead, update == 62);
    if (InLayer(pop, 9)) ++onScreen;
    if (update == 1 || update == 30 || update == 31 || update == 61) {
      // "100" is 24 px wide, centred on x = 256.
      ExpectPopStrDrawn(u"100", 244, static_cast<int>(std::trunc(pop->y)), alpha,
                        "update " + std::to_string(update));
      inspect::SavePng(harness::OutputDir() + "/popstr_" + std::to_string(update) + ".png",
                       Screen());
    }
    if (update == 62) {
      EXPECT_TRUE(ScreenIsBackground());
    }
    lastY = pop->y;
  }
  EXPECT_EQ(onScreen, 61);
  EXPECT_EQ(TaskCount[GroupGeneral], 1);
  Frame();
  EXPECT_EQ(TaskCount[GroupGeneral], 0);

  // Drawing left no blend and no colour behind: a white rectangle stays white.
  DrawRectangle(0, 0, 1, 1, MakeColour(255, 255, 255), true);
  EXPECT_EQ(Screen().px[0], 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Effects, PopStrRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Frozen" : "Running"; });

// Sets the freeze and makes a pop-up in the same update, as a miss does.
class FreezeAndPop : public Character {
 public:
  FreezeAndPop() : Character(0, 0, 0) { CharRegist(GroupGeneral); }
  void Update() override {
    FreezeFlag = true;
    made = new PopStrTask(100, 200, u"1UP", 9, -2.0);
    dead = true;
  }
  static inline PopStrTask* made = nullptr;
};

TEST_F(EffectsTest, APopUpMadeAsTheWorldFreezesStillRisesAndFades) {
  new FreezeAndPop();
  Frame();  // the pop-up gets its first (frozen) update in the same frame
  PopStrTask* pop = FreezeAndPop::made;
  ASSERT_NE(pop, nullptr);
  EXPECT_TRUE(FreezeFlag);
  EXPECT_TRUE(InLayer(pop, 9));
  int frames = 1;
  while (!pop->dead) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 62);
  EXPECT_NEAR(200 - pop->y, 22.1, 0.01);
}

TEST_F(EffectsTest, PopStrTextIsCutToThirtyOneCharacters) {
  const std::u16string digits = u"1234567890123456789012345678901234567890";
  const struct {
    size_t length;
    size_t kept;
  } cases[] = {{31, 31}, {40, 31}, {32, 31}, {5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    // The terminator stands inside the digits: what follows it is not text.
    std::u16string source = digits;
    if (c.length < source.size()) source[c.length] = u'\0';
    auto* pop = new PopStrTask(256, 140, source.c_str(), 9, -2.0);
    const std::u16string kept = digits.substr(0, c.kept);
    std::u16string whole = kept;
    whole.resize(PopStrTask::kTextCapacity, u'\0');
    EXPECT_EQ(std::u16string(pop->text, PopStrTask::kTextCapacity), whole);
    ClearDrawLayers();
    pop->EnterDrawList();
    Background();
    RunDrawPass();
    // Centred on 256: the pen starts half the text's width to the left.
    ExpectPopStrDrawn(kept.c_str(), 256 - static_cast<int>(c.kept) * 4, 140, 255, "whole text");
    if (c.length == 31) inspect::SavePng(harness::OutputDir() + "/popstr_31.png", Screen());
    DeleteAllTasks();
  }
}

TEST_F(EffectsTest, EmptyPopStrDrawsNothingButRunsItsSixtyTwoUpdates) {
  auto* pop = new PopStrTask(256, 100, u"", 9, -2.0);
  int updates = 0;
  while (!pop->dead) {
    Frame();
    ++updates;
    EXPECT_TRUE(ScreenIsBackground()) << updates;
  }
  EXPECT_EQ(updates, 62);
}

TEST_F(EffectsTest, PopStrNearTheEdgeIsCentredOnXAndClipped) {
  auto* pop = new PopStrTask(4, 50, u"1000", 3, -2.0);
  Frame();
  // "1000" is 32 px wide: the pen starts at 4 - 16, off the screen.
  ExpectPopStrDrawn(u"1000", -12, static_cast<int>(std::trunc(pop->y)), 255, "edge");
  EXPECT_TRUE(InLayer(pop, 3));
}

class BlackOutRun : public EffectsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BlackOutRun, FadesFrom247To7AndEndsInItsThirtySecondUpdate) {
  FreezeFlag = GetParam();
  auto* cover = new BlackOutOffTask();
  EXPECT_EQ(cover->group, GroupGeneral);
  EXPECT_EQ(cover->kind, -1);
  EXPECT_EQ(cover->x, 0.0);
  EXPECT_EQ(cover->y, 0.0);
  EXPECT_EQ(cover->drawLayer, 5);
  EXPECT_EQ(cover->alpha, 255);
  EXPECT_EQ(cover->step, 8);

  int onScreen = 0;
  for (int update = 1; update <= 32; ++update) {
    SCOPED_TRACE("update " + std::to_string(update));
    Frame();
    const int alpha = std::max(0, 255 - 8 * update);
    EXPECT_EQ(cover->alpha, alpha);
    EXPECT_EQ(cover->dead, update == 32);
    if (InLayer(cover, 5)) ++onScreen;
    const uint32_t expected =
        0xFF000000u | Over(kBgR, 0, alpha) << 16 | Over(kBgG, 0, alpha) << 8 | Over(kBgB, 0, alpha);
    const plat::Surface& s = Screen();
    const std::pair<int, int> points[] = {{0, 0}, {511, 287}, {256, 144}};
    for (const auto& [x, y] : points) EXPECT_EQ(s.Row(y)[x], expected) << x << ", " << y;
    if (update == 1) {
      EXPECT_EQ(Channel(s.px[0], 0), 6u);  // blue 200 under black at 247: 200 * 8 / 255
    }
  }
  EXPECT_EQ(onScreen, 31);
  Frame();
  EXPECT_EQ(TaskCount[GroupGeneral], 0);
}

INSTANTIATE_TEST_SUITE_P(Effects, BlackOutRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Frozen" : "Running"; });

TEST_F(EffectsTest, BlackOutCoversLayersBehindItOnly) {
  new BlackOutOffTask();
  auto* behind = new PopStrTask(128, 100, u"8", 9, -2.0);
  auto* before = new PopStrTask(384, 100, u"8", 3, -2.0);
  Frame();
  inspect::SavePng(harness::OutputDir() + "/blackout_first_frame.png", Screen());
  auto brightest = [this](const Character* pop) {
    uint32_t most = 0;
    const int x = static_cast<int>(pop->x), y = static_cast<int>(pop->y);
    for (int v = y - 8; v < y + 8; ++v)
      for (int u = x - 8; u < x + 8; ++u) most = std::max(most, Channel(Screen().Row(v)[u], 8));
    return most;
  };
  EXPECT_EQ(brightest(before), 255u);               // white text in front of the cover
  EXPECT_EQ(brightest(behind), Over(255, 0, 247));  // white text under alpha 247 black
}

// Through the real frame loop: a pop-up and the fade-in made between frames,
// as a scene build or a task does.
TEST(EffectsInGame, FloatingTextAndFadeInSixtyOneFramesOnScreenAlpha247First) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  ASSERT_EQ(game.Frames(2), 2);
  // Only the effects draw: whatever the scene made is taken away between frames.
  DeleteAllTasks();
  new BlackOutOffTask();
  new PopStrTask(256, 144, u"1UP", 9, -2.0);
  // The text's brightest pixel: white under the text's alpha, then under the
  // cover's black while the cover lasts.
  auto brightest = [&game] {
    uint32_t most = 0;
    for (int y = 100; y < 160; ++y)
      for (int x = 236; x < 276; ++x) most = std::max(most, Channel(game.ScreenPixel(x, y), 16));
    return most;
  };
  int onScreen = 0;
  for (int frame = 1; frame <= 64; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_TRUE(game.Frame());
    const uint32_t textAlpha = frame <= 30 ? 255 : std::max(0, 255 - 8 * (frame - 30));
    const uint32_t coverAlpha = std::max(0, 255 - 8 * frame);
    EXPECT_EQ(brightest(), Over(textAlpha, 0, coverAlpha));
    if (brightest() > 0) ++onScreen;
    if (frame == 1 || frame == 16 || frame == 40)
      game.SaveScreen("effects_game_" + std::to_string(frame));
  }
  EXPECT_EQ(onScreen, 61);
  EXPECT_EQ(Over(255, 0, 247), 8u);  // the first frame: the cover at 247, not 255
}

}  // namespace

// Sixteen coloured bands over the whole screen, furthest back, drawn frozen
// or not: something for the fade-in to darken whatever the stage shows.
class Backdrop : public Character {
 public:
  Backdrop() : Character(0, 0, 0) {
    drawLayer = kDrawLayers - 1;
    CharRegist(GroupLast);
  }
  void Update() override { EnterDrawList(); }
  void FrozenUpdate() override { EnterDrawList(); }
  void Draw() override {
    for (int i = 0; i < 16; ++i)
      DrawRectangle(i * 32, 0, i * 32 + 32, kLogicalHeight,
                    MakeColour(i * 17, 255 - i * 17, 100 + i * 8), true);
  }
};

// The fade-in of a real stage scene: the first frame shows the stage under
// black at alpha 247, the 31st at 7, and from the 32nd the stage is clear.
TEST(EffectsInGame, StageSceneFadesInFromBlackOverThirtyOneFrames) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  ASSERT_EQ(game.Frames(1), 1);
  RequestedScene = SceneNewGame;
  ASSERT_EQ(game.Frames(1), 1);  // the title's last frame, then the stage build
  // Keep only the fade-in among the scene's tasks: with the ready prompt gone
  // the new game stays frozen, so the stage behind the cover stands still.
  int covers = 0;
  for (int g = 0; g < kTaskGroups; ++g) {
    for (int i = 0; i < TaskCount[g]; ++i) {
      if (dynamic_cast<BlackOutOffTask*>(TaskList[g][i]) != nullptr) {
        ++covers;
      } else {
        TaskList[g][i]->dead = true;
      }
    }
  }
  ASSERT_EQ(covers, 1);
  ASSERT_TRUE(FreezeFlag);
  new Backdrop();

  std::vector<plat::Surface> frames;
  for (int frame = 1; frame <= 40; ++frame) {
    ASSERT_TRUE(game.Frame());
    frames.push_back(game.Screen());
  }
  game.SaveScreen("effects_stage_clear");
  const plat::Surface& clear = frames.back();
  // The backdrop, or the stage in front of it, shows once the fade is over.
  ASSERT_TRUE(std::any_of(clear.px.begin(), clear.px.end(),
                          [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
  for (int frame = 1; frame <= 32; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const uint32_t alpha = std::max(0, 255 - 8 * frame);
    const plat::Surface& got = frames[frame - 1];
    int differ = 0;
    for (size_t i = 0; i < got.px.size(); ++i) {
      const uint32_t c = clear.px[i];
      const uint32_t want = 0xFF000000u | Over(Channel(c, 16), 0, alpha) << 16 |
                            Over(Channel(c, 8), 0, alpha) << 8 | Over(Channel(c, 0), 0, alpha);
      differ += got.px[i] != want;
    }
    EXPECT_EQ(differ, 0);
  }
  inspect::SavePng(harness::OutputDir() + "/effects_stage_frame1.png", frames[0]);
  inspect::SavePng(harness::OutputDir() + "/effects_stage_frame16.png", frames[15]);
}
