// The READY / GO prompt of a new game, run through the real frame loop: its
// timeline, the release of the world at frame 180, the stage music and the
// still pictures; and the picture position taken from the map's start point.
#include "screens/ready.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "map/map_info.h"
#include "screens/pause_menu.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "shell/task.h"
#include "tests/screens/hud_fixture.h"
#include "tests/support/harness.h"

namespace {

using harness::FindTask;
using harness::Game;

// Starts the game and asks for a new game straight from the title scene: the
// new game is built at the end of that first frame, and the next frame is the
// prompt's frame 0.
void StartNewGame(Game& game) {
  ASSERT_EQ(game.Start(), 0);
  RequestedScene = SceneNewGame;
  game.Frame();
  ASSERT_NE(FindTask<VexoReadyTask>(), nullptr);
}

// The pixels of a rectangle of the screen, row by row.
std::vector<uint32_t> Region(const Game& game, int x, int y, int w, int h) {
  std::vector<uint32_t> pixels;
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px) pixels.push_back(game.ScreenPixel(px, py));
  return pixels;
}

// Where "READY" stands: five 16-pixel cells from (216, 120).
std::vector<uint32_t> ReadyRegion(const Game& game) { return Region(game, 216, 120, 80, 16); }

int SoundLogCount(const std::string& line) {
  const auto& log = inspect::SoundLog();
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

int32_t CachedHandle(int id) {
  for (const BgmCacheSlot& slot : BgmCache)
    if (slot.id == id) return slot.handle;
  return -1;
}

TEST(ReadyPrompt, TimelineOfTheTextAndTheWorld) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartNewGame(game));
  EXPECT_TRUE(FreezeFlag);
  EXPECT_FALSE(Pausable);
  EXPECT_FALSE(TimerRunning);

  // State after the update in which the prompt's frame counter was a.
  struct Case {
    int a;
    bool text;
    bool pictures;
    bool world;  // released: unfrozen, pausable, timer running
    bool dead;
  } cases[] = {
      {0, true, true, false, false},    {120, true, true, false, false},
      {121, true, true, false, false},  {122, false, true, false, false},
      {123, false, true, false, false}, {124, true, true, false, false},
      {125, true, true, false, false},  {126, false, true, false, false},
      {177, true, true, false, false},  {178, false, true, false, false},
      {179, false, true, false, false}, {180, true, true, true, false},
      {182, true, true, true, false},   {183, true, false, true, false},
      {239, true, false, true, false},  {240, true, false, true, true},
  };
  int a = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE("a = " + std::to_string(c.a));
    while (a < c.a) {
      game.Frame();
      ++a;
    }
    VexoReadyTask* ready = FindTask<VexoReadyTask>();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->frameCounter, c.a + 1);
    EXPECT_EQ(ready->showText, c.text);
    EXPECT_EQ(ready->showPlayer, c.pictures);
    EXPECT_EQ(ready->showGhost, c.pictures);
    EXPECT_EQ(!FreezeFlag, c.world);
    EXPECT_EQ(Pausable, c.world);
    EXPECT_EQ(TimerRunning, c.world);
    EXPECT_EQ(ready->dead, c.dead);
    EXPECT_EQ(hud_test::InLayer(ready, 13), !c.dead);  // nothing drawn once dead
    if (c.a == 182) game.SaveScreen("ready_prompt_go_with_pictures");
    if (c.a == 239) game.SaveScreen("ready_prompt_go");
  }
  // The sweep of the next frame removes it.
  game.Frame();
  EXPECT_EQ(FindTask<VexoReadyTask>(), nullptr);
}

TEST(ReadyPrompt, ReadyBlinksOnScreenTwoFramesOnTwoOff) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartNewGame(game));
  // Past the fade-in the frozen stage stands still: only the text changes.
  game.Frames(120);
  game.SaveScreen("ready_prompt_ready_steady");
  const std::vector<uint32_t> shown = ReadyRegion(game);
  game.Frame();  // a = 120
  EXPECT_EQ(ReadyRegion(game), shown);
  std::vector<uint32_t> hidden;
  for (int a = 121; a <= 179; ++a) {
    SCOPED_TRACE("a = " + std::to_string(a));
    game.Frame();
    const bool visible = a % 4 < 2;
    if (a == 122) {
      hidden = ReadyRegion(game);
      EXPECT_NE(hidden, shown);
    }
    EXPECT_EQ(ReadyRegion(game), visible ? shown : hidden);
  }
  game.Frame();  // a = 180: "GO" in the middle of where "READY" stood
  EXPECT_NE(ReadyRegion(game), shown);
  EXPECT_NE(ReadyRegion(game), hidden);
}

TEST(ReadyPrompt, PauseRefusedDuringReadyAndAllowedDuringGo) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartNewGame(game));
  // Escape by frame: a press is read before the updates, so even the frame
  // in which "GO" first shows (a = 180) still refuses it.
  struct Step {
    int a;
    bool held;
    bool pausedAfter;
  } steps[] = {
      {10, true, false},  {11, false, false},  {178, true, false}, {179, false, false},
      {180, true, false}, {181, false, false}, {182, true, true},  {183, false, true},
  };
  int a = -1;
  for (const Step& s : steps) {
    SCOPED_TRACE("a = " + std::to_string(s.a));
    while (a < s.a - 1) {
      game.Frame();
      ++a;
    }
    if (s.held) game.Hold(harness::KeyEscape);
    if (!s.held) game.Release(harness::KeyEscape);
    game.Frame();
    ++a;
    EXPECT_EQ(Paused, s.pausedAfter);
    EXPECT_EQ(FindTask<GrompPauseMenuTask>() != nullptr, s.pausedAfter);
  }
  // The prompt keeps counting behind the menu, so "GO" runs out there.
  game.Frames(241 - a);  // a = 240 ends it; the sweep of the next frame removes it
  EXPECT_TRUE(Paused);
  EXPECT_EQ(FindTask<VexoReadyTask>(), nullptr);
}

TEST(ReadyPrompt, StageMusicStartsOnceAtGoAfterTheStartPieceStops) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartNewGame(game));
  // What the title's START GAME does before it asks for the new game.
  StopBgm();
  PlayBgm(BgmStart);
  const int32_t start = CachedHandle(BgmStart);
  const int32_t stage = CachedHandle(BgmStage);
  ASSERT_GT(start, 0);
  ASSERT_GT(stage, 0);
  const std::string stageFromTheTop = "play " + std::to_string(stage) + " loop start";
  inspect::ClearSoundLog();
  for (int a = 0; a <= 300; ++a) {
    const size_t before = inspect::SoundLog().size();
    game.Frame();
    const std::vector<std::string> frame(inspect::SoundLog().begin() + before,
                                         inspect::SoundLog().end());
    const auto play = std::find(frame.begin(), frame.end(), stageFromTheTop);
    if (a != 180) {
      EXPECT_EQ(play, frame.end()) << "a = " << a;
      continue;
    }
    ASSERT_NE(play, frame.end());
    const auto stop = std::find(frame.begin(), frame.end(), "stop " + std::to_string(start));
    EXPECT_LT(stop, play);
    EXPECT_EQ(CurrentBgmSlot >= 0 ? BgmCache[CurrentBgmSlot].id : -1, BgmStage);
  }
  EXPECT_EQ(SoundLogCount(stageFromTheTop), 1);
  EXPECT_EQ(SoundLogCount("play " + std::to_string(stage) + " loop resume"), 0);
  EXPECT_EQ(BgmCache[CurrentBgmSlot].id, BgmStage);
  EXPECT_EQ(IsSoundPlaying(stage), 1);
}

TEST(ReadyPrompt, StillPicturesOfThePlayerAndAGhost) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartNewGame(game));
  VexoReadyTask* ready = FindTask<VexoReadyTask>();
  ASSERT_NE(ready, nullptr);
  const MapStartPoint& start = LiveMap().startPoints[0];
  EXPECT_EQ(ready->playerX, start.scrollX + start.offsetX);
  EXPECT_EQ(ready->playerY, start.scrollY + start.offsetY);
  // A sheet of two solid cells where the prompt cuts its pictures, so that
  // the screen shows exactly where they land.
  const uint32_t kPlayerColour = 0xFFC81EE6, kGhostColour = 0xFF1E8CC8;
  std::vector<uint32_t> sheet(512 * 48, 0);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      sheet[y * 512 + x] = kPlayerColour;
      sheet[y * 512 + 384 + x] = kGhostColour;
    }
  ready->graph = inspect::MakeGraphFromPixels(512, 48, sheet);
  const int px = ready->playerX, py = ready->playerY;
  const std::vector<uint32_t> playerCell(48 * 48, kPlayerColour), ghostCell(48 * 48, kGhostColour);

  game.Frames(60);  // past the fade-in
  EXPECT_EQ(Region(game, px, py, 48, 48), playerCell);
  EXPECT_EQ(Region(game, 24, 120, 48, 48), ghostCell);
  EXPECT_NE(game.ScreenPixel(23, 120), kGhostColour);
  EXPECT_NE(game.ScreenPixel(72, 167), kGhostColour);
  game.Frames(123);  // a = 182: the last frame with the pictures
  EXPECT_EQ(Region(game, 24, 120, 48, 48), ghostCell);
  game.Frame();  // a = 183
  const std::vector<uint32_t>& screen = game.Screen().px;
  EXPECT_EQ(std::count(screen.begin(), screen.end(), kPlayerColour), 0);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), kGhostColour), 0);
}

// The picture's position straight from the live map record, built by hand.
class ReadyStartPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteAllTasks();
    LiveMap().Release();
  }
  void TearDown() override {
    DeleteAllTasks();
    LiveMap().Release();
    FreezeFlag = false;
    Pausable = false;
    TimerRunning = true;
  }
};

TEST_F(ReadyStartPointTest, PlayerPictureAtTheFirstStartPointOrAtTheOrigin) {
  struct Case {
    std::vector<MapStartPoint> points;
    int32_t x, y;
  } cases[] = {
      {{}, 0, 0},  // no start point: the origin, nothing read
      {{{100, 20, 64, 192}}, 164, 212},
      {{{0, 0, 64, 192}, {300, 40, 8, 8}}, 64, 192},
  };
  for (const Case& c : cases) {
    LiveMap().Release();
    if (!c.points.empty()) {
      LiveMap().startPoints = new MapStartPoint[c.points.size()];
      std::copy(c.points.begin(), c.points.end(), LiveMap().startPoints);
      LiveMap().startPointCount = static_cast<uint8_t>(c.points.size());
    }
    CreateReadyTask();
    VexoReadyTask* ready = FindTask<VexoReadyTask>();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->playerX, c.x);
    EXPECT_EQ(ready->playerY, c.y);
    EXPECT_EQ(ready->ghostX, 48);
    EXPECT_EQ(ready->ghostY, 144);
    EXPECT_EQ(ready->drawLayer, 13);
    EXPECT_EQ(ready->group, GroupLate);
    EXPECT_TRUE(FreezeFlag);
    EXPECT_FALSE(Pausable);
    EXPECT_FALSE(TimerRunning);
    DeleteAllTasks();
  }
}

// The prompt drawn alone over a plain background, from the game's own sheets:
// the two 48 x 48 pictures as they are (clear pixels show what lies below),
// then the words centred on x = 256 with 16-pixel cells.
TEST(ReadyPrompt, DrawsItsPicturesAndWordsFromTheSheets) {
  Game game;
  ASSERT_NO_FATAL_FAILURE(StartNewGame(game));
  VexoReadyTask* ready = FindTask<VexoReadyTask>();
  const plat::Surface* sheet = inspect::GraphPixels(CommonSheet);
  ASSERT_NE(sheet, nullptr);
  constexpr uint32_t kBackground = 0xFF3C6E28u;
  // A 50 x 50 square from (x - 1, y - 1): the picture from (sx, sy) inside a
  // one-pixel border of background.
  auto showsPicture = [&](int x, int y, int sx, int sy) -> ::testing::AssertionResult {
    for (int dy = -1; dy <= 48; ++dy)
      for (int dx = -1; dx <= 48; ++dx) {
        uint32_t want = kBackground;
        if (dx >= 0 && dx < 48 && dy >= 0 && dy < 48) {
          const uint32_t src = sheet->Row(sy + dy)[sx + dx];
          if ((src >> 24) != 0) want = src | 0xFF000000u;
        }
        if (game.ScreenPixel(x + dx, y + dy) != want)
          return ::testing::AssertionFailure() << "pixel " << dx << ", " << dy;
      }
    return ::testing::AssertionSuccess();
  };
  // It sets no blend or colour of its own: draw from the plain state.
  SetBlend(BlendNone, 0);
  SetColourMultiply(255, 255, 255);
  ready->showText = false;
  SetDrawTarget(Offscreen);
  ClearDrawTarget();
  DrawRectangle(0, 0, kLogicalWidth, kLogicalHeight, kBackground, true);
  ready->Draw();
  EXPECT_TRUE(showsPicture(ready->playerX, ready->playerY, 0, 0));
  EXPECT_TRUE(showsPicture(24, 120, 384, 0));

  ready->showPlayer = ready->showGhost = false;
  ready->showText = true;
  struct Case {
    int32_t frames;  // the frame counter after the update
    const char* word;
    int x;
  } cases[] = {{178, "READY", 216}, {181, "GO", 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    ready->frameCounter = c.frames;
    hud_test::DrawAlone(*ready);
    EXPECT_TRUE(hud_test::ShowsText(game, c.word, c.x, 120, Font16, 0));
    EXPECT_TRUE(hud_test::RegionBlack(game, 0, 0, kLogicalWidth, 120));
    EXPECT_TRUE(hud_test::RegionBlack(game, 0, 136, kLogicalWidth, 152));
  }
}

}  // namespace
