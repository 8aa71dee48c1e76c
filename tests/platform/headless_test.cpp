/*
 * Tests the platform in headless mode: a virtual clock, scripted keyboard and pads, a close
 * request, the window caption and size, counted presents and screen mode changes. Each test starts
 * from the fixture's state, set before PlatformInit, and PlatformEnd closes it afterwards.
 */
#include <gtest/gtest.h>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"

namespace {

class HeadlessTest : public ::testing::Test {
 protected:
  // Everything is set before PlatformInit, which the tests then read back: caption "QUENDA-VOX", a
  // 1024 x 576 window, no keys held, no pads, a clock step of 1.
  void SetUp() override {
    inspect::UseHeadless(true);
    inspect::SetClockStep(1);
    inspect::ReleaseAllKeys();
    inspect::SetXInputPad(nullptr);
    inspect::SetDirectInputPad(nullptr);
    SetWindowCaption("QUENDA-VOX");
    SetScreenMode(1024, 576, 32, 60);
    ChangeWindowMode(true);
    ASSERT_EQ(PlatformInit(), 0);
  }
  void TearDown() override { PlatformEnd(); }
};

// With step 1, each reading advances the clock: reading first, then first + 1 leaves it at first +
// 2. With step 0 plus 16666 it stays at first + 2 + 16666, and milliseconds are that divided by
// 1000, truncated.
TEST_F(HeadlessTest, VirtualClockStartsHighAndStepsPerReading) {
  const int64_t first = NowMicroseconds();
  EXPECT_GE(first, 16666);
  EXPECT_EQ(NowMicroseconds(), first + 1);
  inspect::SetClockStep(0);
  inspect::AdvanceClock(16666);
  EXPECT_EQ(NowMicroseconds(), first + 2 + 16666);
  EXPECT_EQ(NowMicroseconds(), first + 2 + 16666);
  EXPECT_EQ(NowMilliseconds(), static_cast<int32_t>((first + 2 + 16666) / 1000));
}

TEST_F(HeadlessTest, ScriptedKeyboardAndPads) {
  uint8_t keys[256];
  inspect::SetKey(0x2C, true);  // Z
  ReadKeyboard(keys);
  EXPECT_EQ(keys[0x2C], 1);
  EXPECT_EQ(keys[0xCB], 0);
  inspect::ReleaseAllKeys();
  ReadKeyboard(keys);
  EXPECT_EQ(keys[0x2C], 0);

  XInputState x;
  x.buttons[12] = 1;
  // A missing pad returns -1 and zeroes the whole state, so buttons[12] goes from 1 back to 0.
  EXPECT_EQ(ReadPadXInput(1, &x), -1);  // no pad: zeroed
  EXPECT_EQ(x.buttons[12], 0);
  XInputState pad{};
  pad.thumbLX = 20000;
  inspect::SetXInputPad(&pad);
  EXPECT_EQ(ReadPadXInput(1, &x), 0);
  EXPECT_EQ(x.thumbLX, 20000);
  EXPECT_EQ(ReadPadXInput(2, &x), -1);  // only pad 1 exists

  DirectInputState d;
  EXPECT_EQ(ReadPadDirectInput(1, &d), -1);
  EXPECT_EQ(d.x, 0);
  // With no pad, the POV reads all ones, while axes and buttons read 0.
  EXPECT_EQ(d.pov[0], 0xFFFFFFFFu);
  EXPECT_EQ(d.buttons[0], 0);
}

// Once requested, the close is reported by every later pump, not just the next one.
TEST_F(HeadlessTest, CloseRequestIsReportedFromThenOn) {
  EXPECT_EQ(PumpMessages(), 0);
  inspect::RequestClose();
  EXPECT_NE(PumpMessages(), 0);
  EXPECT_NE(PumpMessages(), 0);
}

TEST_F(HeadlessTest, CaptionWindowAndPresents) {
  EXPECT_EQ(inspect::WindowCaption(), "QUENDA-VOX");
  SetWindowCaption("Error : Character::CharRegist() : Character over");
  EXPECT_EQ(inspect::WindowCaption(), "Error : Character::CharRegist() : Character over");
  int w = 0, h = 0;
  bool windowed = false;
  inspect::WindowSize(&w, &h, &windowed);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 576);
  EXPECT_TRUE(windowed);
  EXPECT_EQ(inspect::BackBufferPixels().w, 1024);
  EXPECT_EQ(inspect::PresentCount(), 0);
  PresentFrame();
  PresentFrame();
  EXPECT_EQ(inspect::PresentCount(), 2);
  // Every present mixes a sixtieth of a second of (silent) sound.
  EXPECT_EQ(inspect::TakeCapturedAudio().size(), 2u * 735u * 2u);
}

// A screen mode change frees off-screen graphs and resizes the back buffer, but handle numbers
// keep rising.
TEST_F(HeadlessTest, ScreenModeChangeDiscardsGraphsButNotHandlesCounter) {
  const int32_t off = MakeOffscreen(512, 288, false);
  ASSERT_GT(off, 0);
  SetScreenMode(512, 288, 32, 60);
  EXPECT_EQ(inspect::GraphPixels(off), nullptr);
  EXPECT_EQ(SetDrawTarget(off), -1);
  EXPECT_EQ(inspect::BackBufferPixels().w, 512);
  const int32_t again = MakeOffscreen(512, 288, false);
  EXPECT_GT(again, off);
}

}  // namespace
