// The input mapping on the headless backend: scripted keys and pads, one
// PollInput per simulated frame.
#include "shell/input.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/platform.h"
#include "platform/probe.h"
#include "tests/support/harness.h"

namespace {

constexpr uint32_t kCentred = 0xFFFFFFFFu;

XInputState ReleasedXInput() { return XInputState{}; }

DirectInputState ReleasedDirectInput() {
  DirectInputState s{};
  for (uint32_t& hat : s.pov) hat = kCentred;
  return s;
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inspect::UseHeadless(true);
    NoPads();
    inspect::ReleaseAllKeys();
    ASSERT_EQ(PlatformInit(), 0);
    ResetInputState();
    InitInput();
  }
  void TearDown() override {
    NoPads();
    inspect::ReleaseAllKeys();
    ResetInputState();
    PlatformEnd();
  }
  static void NoPads() {
    inspect::SetXInputPad(nullptr);
    inspect::SetDirectInputPad(nullptr);
  }
  // One simulated frame; the buttons it leaves.
  static int32_t Frame() {
    PollInput();
    return Buttons;
  }
  // A fresh pair of frames for one case: everything released, then `setUp`.
  template <class F>
  static int32_t FrameWith(F setUp) {
    NoPads();
    inspect::ReleaseAllKeys();
    Frame();  // also refreshes the stale plain-joystick reading
    setUp();
    return Frame();
  }
};

TEST_F(InputTest, HeldKeyIsAPressInItsFirstFrameOnly) {
  inspect::SetKey(kScanZ, true);
  for (int frame = 0; frame < 3; ++frame) {
    Frame();
    EXPECT_EQ(ButtonPressed(JumpButtonMask), frame == 0) << "frame " << frame;
    EXPECT_TRUE(ButtonHeld(JumpButtonMask)) << "frame " << frame;
  }
  inspect::SetKey(kScanZ, false);
  Frame();
  EXPECT_FALSE(ButtonHeld(JumpButtonMask));
  EXPECT_FALSE(ButtonPressed(JumpButtonMask));
  inspect::SetKey(kScanZ, true);
  Frame();
  EXPECT_TRUE(ButtonPressed(JumpButtonMask));  // pressed again after a release
}

TEST_F(InputTest, FirstFrameAfterStartSeesHeldButtonsAsPresses) {
  inspect::SetKey(kScanLeft, true);
  inspect::SetKey(kScanX, true);
  Frame();
  EXPECT_EQ(PrevButtons, 0);
  EXPECT_TRUE(ButtonPressed(ButtonLeft | ButtonAction));
  EXPECT_FALSE(ButtonPressed(ButtonRight));
}

TEST_F(InputTest, EveryMappedKeySetsItsBitAndShowsInKeyState) {
  const struct {
    int code;
    int32_t bits;
  } cases[] = {
      {kScanDown, ButtonDown},
      {kScanS, ButtonDown},
      {kScanLeft, ButtonLeft},
      {kScanA, ButtonLeft},
      {kScanRight, ButtonRight},
      {kScanD, ButtonRight},
      {kScanUp, ButtonUp},
      {kScanW, ButtonUp},
      {kScanZ, ButtonJump},
      {kScanC, ButtonJump},
      {kScanSpace, ButtonJump},
      {kScanK, ButtonJump},
      {kScanSemicolon, ButtonJump},
      {kScanEnter, ButtonJump},
      {kScanX, ButtonAction},
      {kScanL, ButtonAction},
      {kScanEscape, ButtonPause},
      {kScanBackspace, 0},
      {kScanDelete, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scan code 0x" << std::hex << c.code);
    EXPECT_EQ(FrameWith([&] { inspect::SetKey(c.code, true); }), c.bits);
    EXPECT_EQ(KeyState[c.code], 1);
  }
}

TEST_F(InputTest, OtherKeysSetNothing) {
  const std::set<int> mapped = {kScanDown,      kScanS,     kScanLeft, kScanA, kScanRight, kScanD,
                                kScanUp,        kScanW,     kScanZ,    kScanC, kScanSpace, kScanK,
                                kScanSemicolon, kScanEnter, kScanX,    kScanL, kScanEscape};
  for (int code = 0; code < 256; ++code) {
    if (mapped.count(code)) continue;
    EXPECT_EQ(FrameWith([&] { inspect::SetKey(code, true); }), 0) << "scan code " << code;
  }
}

TEST_F(InputTest, OppositeDirectionsTogetherSetBoth) {
  inspect::SetKey(kScanLeft, true);
  inspect::SetKey(kScanD, true);
  EXPECT_EQ(Frame(), ButtonLeft | ButtonRight);
}

TEST_F(InputTest, EscapeIsStartAndPauseOnly) {
  EXPECT_EQ(FrameWith([] { inspect::SetKey(kScanEscape, true); }), 0x800);
  EXPECT_TRUE(ButtonPressed(StartButtonMask));
  EXPECT_TRUE(ButtonPressed(PauseButtonMask));
  EXPECT_FALSE(ButtonPressed(ConfirmButtonMask));
}

TEST_F(InputTest, StartUpSetsKeysAndMasks) {
  EXPECT_EQ(DownKey, 0xD0);
  EXPECT_EQ(LeftKey, 0xCB);
  EXPECT_EQ(RightKey, 0xCD);
  EXPECT_EQ(UpKey, 0xC8);
  EXPECT_EQ(PauseKey, 0x01);
  EXPECT_EQ(JumpButtonMask, 0x10);
  EXPECT_EQ(ActionButtonMask, 0x40);
  EXPECT_EQ(ConfirmButtonMask, 0x10);
  EXPECT_EQ(StartButtonMask, 0x800);
  EXPECT_EQ(PauseButtonMask, 0x800);
}

TEST_F(InputTest, XInputButtons) {
  const struct {
    int index;
    uint8_t value;
    int32_t bits;
  } cases[] = {
      {0, 1, ButtonUp},
      {1, 1, ButtonDown},
      {2, 1, ButtonLeft},
      {3, 1, ButtonRight},
      {4, 1, 0x800},
      {12, 1, ButtonJump},
      {15, 1, ButtonJump},
      {13, 1, ButtonAction},
      {14, 1, ButtonAction},
      // Back, thumb clicks, shoulders and the two unused slots do nothing.
      {5, 1, 0},
      {6, 1, 0},
      {7, 1, 0},
      {8, 1, 0},
      {9, 1, 0},
      {10, 1, 0},
      {11, 1, 0},
      // Only a byte of exactly 1 counts.
      {12, 2, 0},
      {0, 0x80, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.index << " = " << int{c.value});
    XInputState pad = ReleasedXInput();
    pad.buttons[c.index] = c.value;
    EXPECT_EQ(FrameWith([&] { inspect::SetXInputPad(&pad); }), c.bits);
  }
}

TEST_F(InputTest, XInputLeftStickCountsFromFortyPercent) {
  const struct {
    int16_t lx, ly;
    int32_t bits;
  } cases[] = {
      {13107, 0, ButtonRight},
      {13106, 0, 0},
      {-13108, 0, ButtonLeft},
      {-13107, 0, 0},
      {0, 13107, ButtonUp},
      {0, 13106, 0},
      {0, -13108, ButtonDown},
      {0, -13107, 0},
      {32767, 32767, ButtonRight | ButtonUp},
      {-32768, -32768, ButtonLeft | ButtonDown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stick " << c.lx << ", " << c.ly);
    XInputState pad = ReleasedXInput();
    pad.thumbLX = c.lx;
    pad.thumbLY = c.ly;
    EXPECT_EQ(FrameWith([&] { inspect::SetXInputPad(&pad); }), c.bits);
  }
}

TEST_F(InputTest, XInputRightStickAndTriggersDoNothing) {
  XInputState pad = ReleasedXInput();
  pad.thumbRX = 32767;
  pad.thumbRY = -32768;
  pad.leftTrigger = 255;
  pad.rightTrigger = 255;
  EXPECT_EQ(FrameWith([&] { inspect::SetXInputPad(&pad); }), 0);
  pad.thumbRX = -32768;
  pad.thumbRY = 32767;
  EXPECT_EQ(FrameWith([&] { inspect::SetXInputPad(&pad); }), 0);
}

TEST_F(InputTest, DirectInputAxesAreStrictBeyond100) {
  const struct {
    int32_t x, y;
    int32_t bits;
  } cases[] = {
      {100, 0, 0},           {101, 0, ButtonRight}, {-100, 0, 0},
      {-101, 0, ButtonLeft}, {0, 100, 0},           {0, 101, ButtonDown},
      {0, -100, 0},          {0, -101, ButtonUp},   {1000, 1000, ButtonRight | ButtonDown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "axes " << c.x << ", " << c.y);
    DirectInputState pad = ReleasedDirectInput();
    pad.x = c.x;
    pad.y = c.y;
    EXPECT_EQ(FrameWith([&] { inspect::SetDirectInputPad(&pad); }), c.bits);
  }
}

TEST_F(InputTest, DirectInputHatAtTheEightAnglesOnly) {
  const struct {
    uint32_t hat;
    int32_t bits;
  } cases[] = {
      {0, ButtonUp},       {4500, ButtonUp | ButtonRight},
      {9000, ButtonRight}, {13500, ButtonRight | ButtonDown},
      {18000, ButtonDown}, {22500, ButtonDown | ButtonLeft},
      {27000, ButtonLeft}, {31500, ButtonLeft | ButtonUp},
      {4000, 0},           {9001, 0},
      {35999, 0},          {36000, 0},
      {kCentred, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "hat " << c.hat);
    DirectInputState pad = ReleasedDirectInput();
    pad.pov[0] = c.hat;
    EXPECT_EQ(FrameWith([&] { inspect::SetDirectInputPad(&pad); }), c.bits);
  }
}

TEST_F(InputTest, DirectInputButtons) {
  for (int index = 0; index < 32; ++index) {
    int32_t expected = 0;
    if (index == 0 || index == 2) expected = ButtonJump;
    if (index == 1 || index == 3) expected = ButtonAction;
    if (index == 5 || index == 7) expected = 0x800;
    DirectInputState pad = ReleasedDirectInput();
    pad.buttons[index] = 0x80;
    EXPECT_EQ(FrameWith([&] { inspect::SetDirectInputPad(&pad); }), expected) << "button " << index;
    pad.buttons[index] = 1;  // only 0x80 counts
    EXPECT_EQ(FrameWith([&] { inspect::SetDirectInputPad(&pad); }), 0) << "button " << index;
  }
}

TEST_F(InputTest, DirectInputOtherAxesSlidersAndHatsDoNothing) {
  DirectInputState pad = ReleasedDirectInput();
  pad.z = pad.rx = pad.ry = pad.rz = 1000;
  pad.sliders[0] = pad.sliders[1] = -1000;
  pad.pov[1] = pad.pov[2] = pad.pov[3] = 9000;
  EXPECT_EQ(FrameWith([&] { inspect::SetDirectInputPad(&pad); }), 0);
}

TEST_F(InputTest, NoPadLeavesOnlyTheKeyboard) {
  inspect::SetKey(kScanK, true);
  EXPECT_EQ(Frame(), ButtonJump);
  EXPECT_EQ(DirectInputPad.pov[0], kCentred);
  EXPECT_EQ(DirectInputPad.x, 0);
}

TEST_F(InputTest, PlainJoystickIsReadOnlyWhileXInputFails) {
  const XInputState xpad = ReleasedXInput();
  DirectInputState jump = ReleasedDirectInput();
  jump.buttons[0] = 0x80;
  const DirectInputState released = ReleasedDirectInput();

  // An XInput pad answers: the joystick is not read, its old (released)
  // reading maps to nothing.
  inspect::SetXInputPad(&xpad);
  inspect::SetDirectInputPad(&jump);
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(DirectInputPad.buttons[0], 0);

  // No XInput pad: the joystick is read.
  inspect::SetXInputPad(nullptr);
  EXPECT_EQ(Frame(), ButtonJump);
  EXPECT_EQ(DirectInputPad.buttons[0], 0x80);

  // The XInput pad is back and the joystick released: the last joystick
  // reading keeps mapping, frame after frame.
  inspect::SetXInputPad(&xpad);
  inspect::SetDirectInputPad(&released);
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(Frame(), ButtonJump) << "frame " << frame;
  EXPECT_EQ(DirectInputPad.buttons[0], 0x80);

  // XInput fails again: the joystick is read afresh.
  inspect::SetXInputPad(nullptr);
  EXPECT_EQ(Frame(), 0);
}

TEST_F(InputTest, StaleJoystickHatAndAxisKeepMapping) {
  DirectInputState pad = ReleasedDirectInput();
  pad.pov[0] = 9000;
  pad.y = -500;
  inspect::SetDirectInputPad(&pad);
  EXPECT_EQ(Frame(), ButtonRight | ButtonUp);
  const XInputState xpad = ReleasedXInput();
  inspect::SetXInputPad(&xpad);
  inspect::SetDirectInputPad(nullptr);  // unplugged, but no longer read
  EXPECT_EQ(Frame(), ButtonRight | ButtonUp);
}

TEST_F(InputTest, StartUpReadsBothPadsWhateverTheFirstGives) {
  XInputState xpad = ReleasedXInput();
  xpad.buttons[13] = 1;
  DirectInputState jpad = ReleasedDirectInput();
  jpad.pov[0] = 27000;
  inspect::SetXInputPad(&xpad);
  inspect::SetDirectInputPad(&jpad);
  inspect::SetKey(kScanZ, true);
  KeyState[kScanW] = 1;
  InitInput();
  EXPECT_EQ(XInputPad.buttons[13], 1);
  EXPECT_EQ(DirectInputPad.pov[0], 27000u);
  EXPECT_EQ(KeyState[kScanW], 0);  // cleared, and the keyboard not read
  EXPECT_EQ(KeyState[kScanZ], 0);
  // The XInput pad answers from now on, so the primed joystick reading stays.
  EXPECT_EQ(Frame(), ButtonAction | ButtonLeft | ButtonJump);
}

TEST_F(InputTest, AllThreeSourcesAreCombined) {
  DirectInputState jpad = ReleasedDirectInput();
  jpad.buttons[3] = 0x80;
  inspect::SetDirectInputPad(&jpad);
  Frame();  // the joystick is read while there is no XInput pad
  XInputState xpad = ReleasedXInput();
  xpad.buttons[0] = 1;
  inspect::SetXInputPad(&xpad);
  inspect::SetKey(kScanEscape, true);
  EXPECT_EQ(Frame(), ButtonUp | ButtonAction | ButtonPause);
}

TEST_F(InputTest, ResetRestoresProgramStart) {
  DirectInputState jpad = ReleasedDirectInput();
  jpad.pov[0] = 0;
  inspect::SetDirectInputPad(&jpad);
  inspect::SetKey(kScanZ, true);
  Frame();
  Frame();
  ResetInputState();
  EXPECT_EQ(Buttons, 0);
  EXPECT_EQ(PrevButtons, 0);
  EXPECT_EQ(KeyState[kScanZ], 0);
  EXPECT_EQ(DirectInputPad.pov[0], kCentred);
  EXPECT_EQ(JumpButtonMask, 0x10);
  // Even before the start-up reads, an XInput pad that answers leaves
  // nothing mapped from the joystick.
  const XInputState xpad = ReleasedXInput();
  inspect::SetXInputPad(&xpad);
  inspect::ReleaseAllKeys();
  EXPECT_EQ(Frame(), 0);
}

// Through the real frame loop: a key held across frames is a press in the
// first frame only.
TEST(InputScenario, HeldKeyIsPressedOnceThroughTheFrameLoop) {
  harness::Game game;
  ASSERT_EQ(game.Start(), 0);
  game.Frames(2);
  game.Hold(harness::KeyX);
  ASSERT_TRUE(game.Frame());
  EXPECT_TRUE(ButtonPressed(ButtonAction));
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(game.Frame());
    EXPECT_TRUE(ButtonHeld(ButtonAction)) << "frame " << frame;
    EXPECT_FALSE(ButtonPressed(ButtonAction)) << "frame " << frame;
  }
  game.Release(harness::KeyX);
  ASSERT_TRUE(game.Frame());
  EXPECT_FALSE(ButtonHeld(ButtonAction));
  EXPECT_EQ(PrevButtons & ButtonAction, ButtonAction);
}

// What a replay's playback reads between frames: the buttons held at this
// instant, from an XInput pad when pad 1 is one, else from a plain joystick,
// and from the keyboard on top; the game's own buttons are left alone.
TEST_F(InputTest, ButtonsNowAreReadWithoutAFrame) {
  XInputState xinput = ReleasedXInput();
  xinput.buttons[12] = 1;  // A
  DirectInputState dinput = ReleasedDirectInput();
  dinput.pov[0] = 9000;  // right
  const struct {
    const char* what;
    const XInputState* xinput;
    const DirectInputState* dinput;
    int key;  // -1: none
    int32_t bits;
  } cases[] = {
      {"nothing", nullptr, nullptr, -1, 0},
      {"a key", nullptr, nullptr, kScanRight, ButtonRight},
      {"an XInput pad and a key", &xinput, nullptr, kScanEscape, ButtonJump | ButtonPause},
      {"a plain joystick", nullptr, &dinput, -1, ButtonRight},
      {"both pads: the XInput one counts", &xinput, &dinput, -1, ButtonJump},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    inspect::ReleaseAllKeys();
    inspect::SetXInputPad(c.xinput);
    inspect::SetDirectInputPad(c.dinput);
    if (c.key >= 0) inspect::SetKey(c.key, true);
    Buttons = PrevButtons = 0x40000;
    EXPECT_EQ(ReadButtonsNow(), c.bits);
    EXPECT_EQ(Buttons, 0x40000);
    EXPECT_EQ(PrevButtons, 0x40000);
  }
}

}  // namespace

// A key read as held by a screen: one held when the screen began counts only
// from its next hold after a release; one pressed later counts at once. By
// frame: the key held or up, BeginScreenInput after the frame's read or not,
// and whether the screen reads the key as held then.
TEST_F(InputTest, AKeyHeldWhenAScreenBeginsCountsOnlyAfterItsRelease) {
  struct Step {
    bool held, begin, counts;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"held when the screen began",
       {{true, true, false},
        {true, false, false},
        {true, false, false},
        {false, false, false},
        {true, false, true},
        {true, false, true}}},
      {"up when the screen began",
       {{false, true, false}, {true, false, true}, {false, false, false}, {true, false, true}}},
      {"held before any screen began", {{true, false, true}, {true, false, true}}},
      {"held while the next screen begins",
       {{true, false, true},
        {true, true, false},
        {true, false, false},
        {false, true, false},
        {true, false, true}}},
      {"released for one frame only",
       {{true, true, false}, {false, false, false}, {true, false, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetInputState();
    int frame = 0;
    for (const Step& step : c.steps) {
      inspect::SetKey(kScanEscape, step.held);
      Frame();
      if (step.begin) BeginScreenInput();
      EXPECT_EQ(ScreenKeyHeld(kScanEscape), step.counts) << "frame " << frame;
      // The mapping itself does not change: Escape is still the pause bit.
      EXPECT_EQ(KeyState[kScanEscape], step.held ? 1 : 0) << "frame " << frame;
      EXPECT_EQ(ButtonHeld(PauseButtonMask), step.held) << "frame " << frame;
      ++frame;
    }
  }
}

// Each key waits for its own release: another key pressed on the new screen
// counts at once.
TEST_F(InputTest, OnlyTheKeysHeldWhenAScreenBeginsWait) {
  inspect::SetKey(kScanDelete, true);
  Frame();
  BeginScreenInput();
  inspect::SetKey(kScanEscape, true);
  inspect::SetKey(kScanBackspace, true);
  Frame();
  EXPECT_FALSE(ScreenKeyHeld(kScanDelete));
  EXPECT_TRUE(ScreenKeyHeld(kScanEscape));
  EXPECT_TRUE(ScreenKeyHeld(kScanBackspace));
  inspect::SetKey(kScanDelete, false);
  Frame();
  inspect::SetKey(kScanDelete, true);
  Frame();
  EXPECT_TRUE(ScreenKeyHeld(kScanDelete));
}

// A release counts as the game read it: a playback puts its recorded keys
// into KeyState after each read, and the keyboard's own keys never decide.
TEST_F(InputTest, AReleaseCountsAsTheFramesReadIt) {
  inspect::SetKey(kScanBackspace, true);
  Frame();
  BeginScreenInput();
  // The keyboard keeps the key down, but the frame reads it up.
  Frame();
  KeyState[kScanBackspace] = 0;
  Frame();
  EXPECT_TRUE(ScreenKeyHeld(kScanBackspace));
  // The other way round: the keyboard lets go, the frames read it held.
  BeginScreenInput();
  inspect::SetKey(kScanBackspace, false);
  for (int frame = 0; frame < 3; ++frame) {
    Frame();
    KeyState[kScanBackspace] = 1;
    EXPECT_FALSE(ScreenKeyHeld(kScanBackspace)) << "frame " << frame;
  }
}

TEST_F(InputTest, ResetForgetsTheKeysHeldOver) {
  inspect::SetKey(kScanEscape, true);
  Frame();
  BeginScreenInput();
  ResetInputState();
  KeyState[kScanEscape] = 1;  // as a playback puts it there
  EXPECT_TRUE(ScreenKeyHeld(kScanEscape));
}
