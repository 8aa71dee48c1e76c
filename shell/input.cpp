#include "shell/input.h"

#include <cstring>

namespace {
// A pad read as released: axes and buttons 0, every hat centred.
constexpr DirectInputState kReleasedDirectInput = {
    0, 0, 0, 0, 0, 0, {0, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, {}};

// Keys held when the current screen began and not read released since,
// 1 each; ScreenKeyHeld leaves them out.
uint8_t g_heldOver[256] = {};
}  // namespace

int32_t Buttons = 0;
int32_t PrevButtons = 0;
uint8_t KeyState[256] = {};
XInputState XInputPad = {};
DirectInputState DirectInputPad = kReleasedDirectInput;

// The keys and masks never change after start-up; they hold their values from
// program start so that the mapping works even before InitInput has run.
int32_t DownKey = kScanDown;
int32_t LeftKey = kScanLeft;
int32_t RightKey = kScanRight;
int32_t UpKey = kScanUp;
int32_t PauseKey = kScanEscape;

int32_t JumpButtonMask = ButtonJump;
int32_t ActionButtonMask = ButtonAction;
int32_t ConfirmButtonMask = ButtonJump;
int32_t StartButtonMask = ButtonPause;
int32_t PauseButtonMask = ButtonPause;

namespace {

// The left stick counts from 40 percent of its range on: 13107 and -13108.
constexpr double kStickPositive = 13106.8;
constexpr double kStickNegative = -13107.2;
constexpr int32_t kAxisDeadZone = 100;

int32_t MapXInput(const XInputState& pad) {
  enum : int { kPadUp = 0, kPadDown = 1, kPadLeft = 2, kPadRight = 3, kStart = 4 };
  enum : int { kA = 12, kB = 13, kX = 14, kY = 15 };
  auto held = [&pad](int i) { return pad.buttons[i] == 1; };
  int32_t b = 0;
  if (held(kPadUp)) b |= ButtonUp;
  if (held(kPadDown)) b |= ButtonDown;
  if (held(kPadLeft)) b |= ButtonLeft;
  if (held(kPadRight)) b |= ButtonRight;
  // Thumb y is positive upwards.
  if (pad.thumbLY > kStickPositive) b |= ButtonUp;
  if (pad.thumbLY < kStickNegative) b |= ButtonDown;
  if (pad.thumbLX < kStickNegative) b |= ButtonLeft;
  if (pad.thumbLX > kStickPositive) b |= ButtonRight;
  if (held(kA) || held(kY)) b |= JumpButtonMask;
  if (held(kB) || held(kX)) b |= ActionButtonMask;
  if (held(kStart)) b |= StartButtonMask | PauseButtonMask;
  return b;
}

int32_t MapHat(uint32_t hat) {
  switch (hat) {
    case 0:
      return ButtonUp;
    case 4500:
      return ButtonUp | ButtonRight;
    case 9000:
      return ButtonRight;
    case 13500:
      return ButtonRight | ButtonDown;
    case 18000:
      return ButtonDown;
    case 22500:
      return ButtonDown | ButtonLeft;
    case 27000:
      return ButtonLeft;
    case 31500:
      return ButtonLeft | ButtonUp;
    default:
      return 0;  // centred, or between the eight directions
  }
}

int32_t MapDirectInput(const DirectInputState& pad) {
  auto held = [&pad](int i) { return pad.buttons[i] == 0x80; };
  int32_t b = 0;
  // Y is positive downwards.
  if (pad.x < -kAxisDeadZone) b |= ButtonLeft;
  if (pad.x > kAxisDeadZone) b |= ButtonRight;
  if (pad.y < -kAxisDeadZone) b |= ButtonUp;
  if (pad.y > kAxisDeadZone) b |= ButtonDown;
  b |= MapHat(pad.pov[0]);
  if (held(0) || held(2)) b |= JumpButtonMask;
  if (held(1) || held(3)) b |= ActionButtonMask;
  if (held(5) || held(7)) b |= StartButtonMask | PauseButtonMask;
  return b;
}

int32_t MapKeyboard(const uint8_t keys[256]) {
  auto held = [keys](int32_t code) { return code >= 0 && code < 256 && keys[code] == 1; };
  int32_t b = 0;
  if (held(DownKey) || held(kScanS)) b |= ButtonDown;
  if (held(LeftKey) || held(kScanA)) b |= ButtonLeft;
  if (held(RightKey) || held(kScanD)) b |= ButtonRight;
  if (held(UpKey) || held(kScanW)) b |= ButtonUp;
  static constexpr int32_t kJumpKeys[] = {kScanZ, kScanC,         kScanSpace,
                                          kScanK, kScanSemicolon, kScanEnter};
  for (int32_t code : kJumpKeys)
    if (held(code)) b |= JumpButtonMask;
  if (held(kScanX) || held(kScanL)) b |= ActionButtonMask;
  if (held(PauseKey)) b |= PauseButtonMask;
  return b;
}

void SetKeysAndMasks() {
  DownKey = kScanDown;
  LeftKey = kScanLeft;
  RightKey = kScanRight;
  UpKey = kScanUp;
  PauseKey = kScanEscape;
  JumpButtonMask = ButtonJump;
  ActionButtonMask = ButtonAction;
  PauseButtonMask = ButtonPause;
  ConfirmButtonMask = ButtonJump;
  StartButtonMask = ButtonPause;
}

}  // namespace

void InitInput() {
  std::memset(KeyState, 0, sizeof KeyState);
  // Both reads, whatever the first one gives.
  ReadPadXInput(1, &XInputPad);
  ReadPadDirectInput(1, &DirectInputPad);
  SetKeysAndMasks();
}

void PollInput() {
  // KeyState still holds the keys as the last frame read them (a playback
  // has put the recorded ones there): a key up then is released, and counts
  // again from its next hold.
  int32_t code = 0;
  for (uint8_t& heldOver : g_heldOver) heldOver &= KeyState[code++];
  PrevButtons = Buttons;
  Buttons = 0;
  // The plain-joystick reading is taken only when pad 1 is no XInput pad;
  // otherwise its last reading stays and is mapped again below.
  if (ReadPadXInput(1, &XInputPad) != 0) ReadPadDirectInput(1, &DirectInputPad);
  ReadKeyboard(KeyState);
  Buttons |= MapXInput(XInputPad);
  Buttons |= MapDirectInput(DirectInputPad);
  Buttons |= MapKeyboard(KeyState);
}

int32_t ReadButtonsNow() {
  XInputState xinput{};
  DirectInputState dinput = kReleasedDirectInput;
  uint8_t keys[256];
  int32_t b = 0;
  if (ReadPadXInput(1, &xinput) == 0)
    b |= MapXInput(xinput);
  else if (ReadPadDirectInput(1, &dinput) == 0)
    b |= MapDirectInput(dinput);
  ReadKeyboard(keys);
  return b | MapKeyboard(keys);
}

void ResetInputState() {
  Buttons = 0;
  PrevButtons = 0;
  std::memset(KeyState, 0, sizeof KeyState);
  XInputPad = XInputState{};
  DirectInputPad = kReleasedDirectInput;
  std::memset(g_heldOver, 0, sizeof g_heldOver);
  SetKeysAndMasks();
}

void BeginScreenInput() { std::memcpy(g_heldOver, KeyState, sizeof g_heldOver); }

bool ScreenKeyHeld(int32_t scanCode) {
  return KeyState[scanCode] != 0 && g_heldOver[scanCode] == 0;
}
