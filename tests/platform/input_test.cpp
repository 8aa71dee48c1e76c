// The SDL backend's keyboard table and pads, on SDL's dummy video driver with
// virtual pads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/probe.h"
#include "tests/support/environment.h"
#include "tests/support/harness.h"

namespace {

TEST(InputKeys, EveryKeyTheGameReads) {
  struct Case {
    const char* sdlName;
    int code;
  } cases[] = {
      {"Up", 0xC8},    {"Down", 0xD0},   {"Left", 0xCB},      {"Right", 0xCD},  {"W", 0x11},
      {"A", 0x1E},     {"S", 0x1F},      {"D", 0x20},         {"Z", 0x2C},      {"C", 0x2E},
      {"Space", 0x39}, {"K", 0x25},      {";", 0x27},         {"Return", 0x1C}, {"X", 0x2D},
      {"L", 0x26},     {"Escape", 0x01}, {"Backspace", 0x0E}, {"Delete", 0xD3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inspect::ScanCodeForKeyName(c.sdlName), c.code) << c.sdlName;
  EXPECT_EQ(inspect::ScanCodeForKeyName("AudioMute"), -1);  // unknown keys are ignored
}

class SdlPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window's lock goes into a runtime folder of the test's own, and
    // goes with it.
    runtime_ = harness::MakeTempFolder("quenda-padtest-run");
    std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    runtimeVar_.emplace("XDG_RUNTIME_DIR", runtime_.string());
    harness::SetEnvironment("SDL_VIDEODRIVER", "dummy");
    harness::SetEnvironment("SDL_AUDIODRIVER", "dummy");
    inspect::UseHeadless(false);
    SetWindowCaption(("QUENDA-VOX-PADTEST-" + std::to_string(getpid())).c_str());
    SetScreenMode(512, 288, 32, 60);
    ChangeWindowMode(true);
    ASSERT_EQ(PlatformInit(), 0);
  }
  void TearDown() override {
    inspect::DetachVirtualPad();
    PlatformEnd();
    runtimeVar_.reset();
    std::filesystem::remove_all(runtime_);
  }
  std::filesystem::path runtime_;
  std::optional<test_env::Scoped> runtimeVar_;
};

// A tap that goes down and up between two frames (a slow frame) is read as
// held for the next frame, then released; it is never lost.
TEST_F(SdlPadTest, AKeyTappedBetweenTwoFramesIsReadOnce) {
  const int z = inspect::ScanCodeForKeyName("Z");
  const int left = inspect::ScanCodeForKeyName("Left");
  inspect::PushKeyEvent("Z", true);
  inspect::PushKeyEvent("Z", false);
  uint8_t keys[256];
  ASSERT_EQ(PumpMessages(), 0);
  ReadKeyboard(keys);
  EXPECT_EQ(keys[z], 1);
  EXPECT_EQ(keys[left], 0);
  ReadKeyboard(keys);  // read again in the same frame: still there
  EXPECT_EQ(keys[z], 1);
  ASSERT_EQ(PumpMessages(), 0);
  ReadKeyboard(keys);
  EXPECT_EQ(keys[z], 0);
}

TEST_F(SdlPadTest, NoPadReadsReleased) {
  XInputState x;
  DirectInputState d;
  EXPECT_EQ(ReadPadXInput(1, &x), -1);
  EXPECT_EQ(x.thumbLX, 0);
  EXPECT_EQ(ReadPadDirectInput(1, &d), -1);
  EXPECT_EQ(d.pov[0], 0xFFFFFFFFu);
}

TEST_F(SdlPadTest, GameControllerReadsInXInputLayout) {
  if (inspect::AttachVirtualPad(true) != 0) GTEST_SKIP() << "SDL offers no virtual controller here";
  inspect::SetVirtualPadButton(0, true);   // A
  inspect::SetVirtualPadButton(6, true);   // Start
  inspect::SetVirtualPadButton(11, true);  // d-pad up
  inspect::SetVirtualPadAxis(0, -20000);   // left stick left
  inspect::SetVirtualPadAxis(1, -32768);   // left stick fully up (y down in SDL)
  XInputState x;
  ASSERT_EQ(ReadPadXInput(1, &x), 0);
  EXPECT_EQ(x.buttons[12], 1);
  EXPECT_EQ(x.buttons[4], 1);
  EXPECT_EQ(x.buttons[0], 1);
  EXPECT_EQ(x.buttons[13], 0);
  EXPECT_EQ(x.thumbLX, -20000);
  EXPECT_EQ(x.thumbLY, 32767);  // turned upwards, clamped
  DirectInputState d;
  EXPECT_EQ(ReadPadDirectInput(1, &d), -1);  // a controller is not a plain joystick

  inspect::DetachVirtualPad();  // unplugged while running
  EXPECT_EQ(ReadPadXInput(1, &x), -1);
}

TEST_F(SdlPadTest, PlainJoystickReadsAsDirectInput) {
  if (inspect::AttachVirtualPad(false) != 0) GTEST_SKIP() << "SDL offers no virtual joystick here";
  inspect::SetVirtualPadAxis(0, 32767);
  inspect::SetVirtualPadAxis(1, -32768);
  inspect::SetVirtualPadButton(2, true);
  inspect::SetVirtualPadHat(2 | 4);  // right and down
  DirectInputState d;
  ASSERT_EQ(ReadPadDirectInput(1, &d), 0);
  EXPECT_EQ(d.x, 1000);
  EXPECT_EQ(d.y, -1000);
  EXPECT_EQ(d.buttons[2], 0x80);
  EXPECT_EQ(d.buttons[0], 0);
  EXPECT_EQ(d.pov[0], 13500u);
  EXPECT_EQ(d.pov[1], 0xFFFFFFFFu);
  XInputState x;
  EXPECT_EQ(ReadPadXInput(1, &x), -1);
  inspect::SetVirtualPadHat(0);
  ReadPadDirectInput(1, &d);
  EXPECT_EQ(d.pov[0], 0xFFFFFFFFu);
}

}  // namespace
