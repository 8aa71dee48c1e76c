// A screen mode from the command line: the game runs in it, the save file
// keeps the one it had, and a screen mode the player applies in the option
// settings is saved as usual.
#include "shell/screen_override.h"

#include <gtest/gtest.h>

#include <cstring>

#include "screens/options.h"
#include "shell/save.h"
#include "shell/shell_state.h"
#include "shell/sound.h"
#include "tests/support/bytes.h"
#include "tests/support/harness.h"

namespace {

using harness::Game;
using test_bytes::Bytes;
using test_bytes::Int32At;

// A save file whose screen-mode field holds `scale` (0 full screen).
harness::Options WithSavedScale(int scale) {
  harness::Options options;
  Bytes save(96, 0);
  save[SaveData::bgmVolumePercent] = 80;
  save[SaveData::seVolumeTenths] = 10;
  save[SaveData::windowScale] = static_cast<uint8_t>(scale);
  std::memcpy(save.data() + SaveData::normalVersion, "  1.00", 6);
  std::memcpy(save.data() + SaveData::randomVersion, "  1.00", 6);
  options.saveFile = save;
  options.withSaveFile = true;
  return options;
}

int SavedScale(const Game& game) { return Int32At(game.ReadSaveFile(), SaveData::windowScale); }

TEST(ScreenOverride, TheRunUsesTheCommandLinesModeAndTheSaveKeepsItsOwn) {
  struct Case {
    int saved;       // save file: 0 full screen, else the scale
    int screenMode;  // command line: -1 none, 0 --fullscreen, else --window-scale
    bool fullScreen;
    int scale, width, height;
  };
  const Case cases[] = {
      {1, 3, false, 3, 1536, 864}, {0, 2, false, 2, 1024, 576},  {2, 0, true, 2, 1024, 576},
      {3, 1, false, 1, 512, 288},  {3, -1, false, 3, 1536, 864}, {0, -1, true, 2, 1024, 576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "saved " << c.saved << ", command line " << c.screenMode);
    Game game(WithSavedScale(c.saved));
    LaunchOptions launch;
    launch.screenMode = c.screenMode;
    ASSERT_EQ(game.Start(launch), 0);
    EXPECT_EQ(FullScreen, c.fullScreen);
    EXPECT_EQ(WindowScale, c.scale);
    int w = 0, h = 0;
    bool windowed = true;
    inspect::WindowSize(&w, &h, &windowed);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(windowed, !c.fullScreen);
    EXPECT_TRUE(inspect::ScalesNearest());  // sharp pixels, in full screen too
    // A save at the end of a frame, then one at the quit; the other settings
    // are saved as usual.
    BgmVolume = 0.3;
    SaveRequest = true;
    game.Frame();
    EXPECT_EQ(SavedScale(game), c.saved);
    EXPECT_EQ(Int32At(game.ReadSaveFile(), SaveData::bgmVolumePercent), 30);
    EXPECT_EQ(FullScreen, c.fullScreen);  // the run goes on in its own mode
    EXPECT_EQ(WindowScale, c.scale);
    game.CloseWindow();
    game.Frames(2);
    EXPECT_EQ(SavedScale(game), c.saved);
  }
}

// A window scale too big for the display: the largest that fits opens, with
// one line on stderr, and the save file keeps what it held.
TEST(ScreenOverride, AWindowTooBigForTheDisplayOpensAtTheLargestScaleThatFits) {
  struct Case {
    int roomW, roomH;  // the display less panels and borders; 0 x 0 none
    int saved;         // save file: 0 full screen, else the scale
    int screenMode;    // command line: -1 none, 0 --fullscreen, else --window-scale
    int scale;         // the run's
    const char* said;
  };
  const char* const threeAtTwo =
      "quenda-vox: a 3x window (1536 x 864) does not fit on the screen; opening it at 2x "
      "(1024 x 576)\n";
  const Case cases[] = {
      {1280, 720, 3, -1, 2, threeAtTwo},
      {1280, 720, 1, 3, 2, threeAtTwo},
      {1536, 864, 3, -1, 3, ""},  // exactly the window
      {1535, 864, 3, -1, 2, threeAtTwo},
      {1536, 863, 1, 3, 2, threeAtTwo},
      {1023, 900, 3, -1, 1,
       "quenda-vox: a 3x window (1536 x 864) does not fit on the screen; opening it at 1x "
       "(512 x 288)\n"},
      {400, 200, 2, -1, 1,  // not even 1x fits: 1x all the same
       "quenda-vox: a 2x window (1024 x 576) does not fit on the screen; opening it at 1x "
       "(512 x 288)\n"},
      {800, 450, 0, -1, 2, ""},  // full screen is not a window
      {800, 450, 3, 0, 2, ""},
      {0, 0, 3, -1, 3, ""},  // no display to ask
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.roomW << " x " << c.roomH << ", saved " << c.saved
                                    << ", command line " << c.screenMode);
    Game game(WithSavedScale(c.saved));
    inspect::SetDisplayRoom(c.roomW, c.roomH);
    LaunchOptions launch;
    launch.screenMode = c.screenMode;
    testing::internal::CaptureStderr();
    ASSERT_EQ(game.Start(launch), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(WindowScale, c.scale);
    int w = 0, h = 0;
    inspect::WindowSize(&w, &h, nullptr);
    EXPECT_EQ(w, 512 * c.scale);
    EXPECT_EQ(h, 288 * c.scale);
    // The picture fills the smaller window whole, every pixel a square of
    // the scale.
    game.Frame();
    EXPECT_EQ(game.WindowPixelsUnlikeTheScreen(), 0);
    game.CloseWindow();
    game.Frames(2);
    EXPECT_EQ(SavedScale(game), c.saved);
  }
}

TEST(ScreenOverride, AModeThePlayerAppliesIsSaved) {
  // The player's choice counts, also when it is the command line's mode.
  const int choices[] = {ScreenWindowed2, ScreenWindowed3, ScreenFull};
  for (const int choice : choices) {
    SCOPED_TRACE(choice);
    Game game(WithSavedScale(1));
    LaunchOptions launch;
    launch.screenMode = 3;
    ASSERT_EQ(game.Start(launch), 0);
    ApplyScreenChoice(choice);
    EXPECT_TRUE(inspect::ScalesNearest());
    game.CloseWindow();
    game.Frames(2);
    EXPECT_EQ(SavedScale(game), choice);
  }
}

}  // namespace
