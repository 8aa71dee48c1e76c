// Input mapping: once per frame the keyboard and pad 1 are folded into one
// set of logical button bits. Tasks read Buttons and PrevButtons (a press is a
// bit set now and clear in the previous frame); a few screens also read single
// keys as held (Escape, Delete, Backspace) through ScreenKeyHeld.
//
// A menu acts on a fresh press: a key held across a change of screen counts
// on the new screen only after it has been released. A button press is seen
// in one frame only, so a held button never turns into a press on the next
// screen; the keys read as held get the same from BeginScreenInput, which a
// screen calls when it begins (built, opened, or handed the input back).
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Logical button bits. No other bit is ever set.
enum Button : int32_t {
  ButtonDown = 0x1,
  ButtonLeft = 0x2,
  ButtonRight = 0x4,
  ButtonUp = 0x8,
  ButtonJump = 0x10,    // jump, and confirm in menus
  ButtonAction = 0x40,  // action (the player's pounce)
  ButtonPause = 0x800,  // pause, and the second confirm of the title and option menus
};

// DirectInput scan codes of the keys the game reads.
constexpr int32_t kScanEscape = 0x01;
constexpr int32_t kScanBackspace = 0x0E;
constexpr int32_t kScanW = 0x11;
constexpr int32_t kScanEnter = 0x1C;
constexpr int32_t kScanA = 0x1E;
constexpr int32_t kScanS = 0x1F;
constexpr int32_t kScanD = 0x20;
constexpr int32_t kScanK = 0x25;
constexpr int32_t kScanL = 0x26;
constexpr int32_t kScanSemicolon = 0x27;
constexpr int32_t kScanZ = 0x2C;
constexpr int32_t kScanX = 0x2D;
constexpr int32_t kScanC = 0x2E;
constexpr int32_t kScanSpace = 0x39;
constexpr int32_t kScanUp = 0xC8;
constexpr int32_t kScanLeft = 0xCB;
constexpr int32_t kScanRight = 0xCD;
constexpr int32_t kScanDown = 0xD0;
constexpr int32_t kScanDelete = 0xD3;

extern int32_t Buttons;                  // logical buttons held in this frame
extern int32_t PrevButtons;              // logical buttons held in the previous frame
extern uint8_t KeyState[256];            // by DirectInput scan code, 1 held
extern XInputState XInputPad;            // pad 1 as last read in the XInput layout
extern DirectInputState DirectInputPad;  // pad 1 as last read as a plain joystick

// Keys read as the four directions and as pause.
extern int32_t DownKey;
extern int32_t LeftKey;
extern int32_t RightKey;
extern int32_t UpKey;
extern int32_t PauseKey;

// Which logical bit means what.
extern int32_t JumpButtonMask;
extern int32_t ActionButtonMask;
extern int32_t ConfirmButtonMask;
extern int32_t StartButtonMask;
extern int32_t PauseButtonMask;

// Start-up: clears KeyState, reads pad 1 once both ways, sets the keys and
// masks.
void InitInput();
// Once per frame, before any task: PrevButtons := Buttons, then Buttons is
// rebuilt from the pads and the keyboard.
void PollInput();
// The logical buttons held right now, read from the keyboard and pad 1
// without touching Buttons, PrevButtons or the stored states (the replay
// viewer's own controls).
int32_t ReadButtonsNow();
// Every input global back to its program-start value (used by tests).
void ResetInputState();

// From now on, the keys held right now count for ScreenKeyHeld only after
// they have been released once.
void BeginScreenInput();
// A key read as held by a screen: held in this frame, and either not held
// when the screen began (BeginScreenInput) or released since. A release
// counts once a frame has read it, from KeyState as the game saw it, so a
// replay's recorded keys decide it as they decided it while recording.
bool ScreenKeyHeld(int32_t scanCode);

// A press: held now, not held in the previous frame.
inline bool ButtonPressed(int32_t mask) {
  return (Buttons & mask) != 0 && (PrevButtons & mask) == 0;
}
inline bool ButtonHeld(int32_t mask) { return (Buttons & mask) != 0; }
