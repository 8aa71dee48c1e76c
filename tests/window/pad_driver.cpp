// Plays the real game with a pad and nothing else: the real start-up, frame
// loop and SDL backend (a real window), in the working folder it is started
// from (which holds Data_b), with an SDL virtual pad plugged into the game's
// own process and worked frame by frame.
//
//   quenda-pad-driver controller   a game controller (read in the XInput layout)
//   quenda-pad-driver joystick     a plain joystick, no game controller
//
// The run: title (cursor down and up) -> START GAME -> READY, GO -> run right,
// shift up, jump twice -> pad unplugged while held, the game runs on with
// nothing held, pad plugged in again and the run goes on -> pause, resume,
// pause again -> EXIT TO TITLE -> pad unplugged and plugged in on the title ->
// EXIT GAME. Every step is checked on the game's own state; the path taken is
// printed. Exit status 0 when every check held, 1 at the first that did not.
#include <sys/stat.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "actors/actor_state.h"
#include "actors/player.h"
#include "game/game_main.h"
#include "map/map_info.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "screens/pause_menu.h"
#include "screens/title.h"
#include "shell/input.h"
#include "shell/shell_state.h"
#include "shell/task.h"
#include "tests/support/find_task.h"

namespace {

bool g_controller = true;
int g_frame = 0;
bool g_running = false;

[[noreturn]] void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fprintf(stderr, "FAIL (frame %d): ", g_frame);
  std::vfprintf(stderr, format, args);
  std::fprintf(stderr, "\n");
  va_end(args);
  std::exit(1);
}

void Note(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::printf("[pad %s, frame %4d] ", g_controller ? "controller" : "joystick", g_frame);
  std::vprintf(format, args);
  std::printf("\n");
  std::fflush(stdout);
  va_end(args);
}

#define CHECK(cond, ...)            \
  do {                              \
    if (!(cond)) Fail(__VA_ARGS__); \
  } while (0)

using harness::FindTask;

GrompPlayerKorbTask* Player() { return FindTask<GrompPlayerKorbTask>(); }
VexoTitleScreenTask* Title() { return FindTask<VexoTitleScreenTask>(); }
GrompPauseMenuTask* PauseMenu() { return FindTask<GrompPauseMenuTask>(); }

bool OnStage() { return LiveMap().layerCount > 0; }
bool OnTitle() { return Title() != nullptr && LiveMap().layerCount == 0; }

// Keeps the player out of harm's way: the stage's ghosts and hazards would
// otherwise decide where this run goes.
void Shield() {
  if (GrompPlayerKorbTask* p = Player()) p->invincibleFrames = std::max(p->invincibleFrames, 2);
}

// One frame of the real game. The game must go on running.
void Step() {
  Shield();
  CHECK(GameStep(), "the game quit");
  ++g_frame;
  CHECK(RequestedScene == SceneStay, "a scene request %d is left over", RequestedScene);
}

void Steps(int n) {
  for (int i = 0; i < n; ++i) Step();
}

// Frames until pred() holds, at most `limit` of them. Returns the frames run.
int StepUntil(const std::function<bool()>& pred, int limit, const char* what) {
  for (int i = 0; i < limit; ++i) {
    if (pred()) return i;
    Step();
  }
  CHECK(pred(), "not %s after %d frames", what, limit);
  return limit;
}

// ---- the pad ----

enum Dir { DirNone, DirUp, DirDown, DirLeft, DirRight };

// Controller buttons in SDL's order.
constexpr int kA = 0, kB = 1, kX = 2, kY = 3, kStart = 6;
constexpr int kPadUp = 11, kPadDown = 12, kPadLeft = 13, kPadRight = 14;

void Plug() {
  CHECK(inspect::AttachVirtualPad(g_controller) == 0, "SDL did not plug in a virtual %s",
        g_controller ? "game controller" : "joystick");
}

void Unplug() { inspect::DetachVirtualPad(); }

// The d-pad (controller) or the hat (joystick).
void Pad(Dir d) {
  if (g_controller) {
    inspect::SetVirtualPadButton(kPadUp, d == DirUp);
    inspect::SetVirtualPadButton(kPadDown, d == DirDown);
    inspect::SetVirtualPadButton(kPadLeft, d == DirLeft);
    inspect::SetVirtualPadButton(kPadRight, d == DirRight);
  } else {
    const int bits[] = {0, 1, 4, 8, 2};
    inspect::SetVirtualPadHat(bits[d]);
  }
}

// The left stick (controller) or axes 0 and 1 (joystick), pushed all the way.
void Stick(Dir d) {
  inspect::SetVirtualPadAxis(0, d == DirLeft ? -32768 : d == DirRight ? 32767 : 0);
  inspect::SetVirtualPadAxis(1, d == DirUp ? -32768 : d == DirDown ? 32767 : 0);
}

void Button(int b, bool held) { inspect::SetVirtualPadButton(b, held); }

// Jump and confirm: A or Y; buttons 0 or 2 of a joystick.
int JumpButton(bool second) { return g_controller ? (second ? kY : kA) : (second ? 2 : 0); }
// Action: B or X; buttons 1 or 3.
int ActionButton(bool second) { return g_controller ? (second ? kX : kB) : (second ? 3 : 1); }
// Pause: Start; buttons 5 or 7.
int PauseButton(bool second) { return g_controller ? kStart : (second ? 7 : 5); }

// Held for three frames, in which the game must read `mask`, then let go for
// two.
void Press(const std::function<void(bool)>& hold, int32_t mask, const char* what) {
  hold(true);
  bool seen = false;
  for (int i = 0; i < 3; ++i) {
    Step();
    seen = seen || (Buttons & mask) == mask;
  }
  hold(false);
  Steps(2);
  CHECK(seen, "%s was not read as buttons 0x%x (read 0x%x)", what, mask, Buttons);
}

void PressButton(int b, int32_t mask, const char* what) {
  Press([b](bool held) { Button(b, held); }, mask, what);
}

void PressPad(Dir d, int32_t mask, const char* what) {
  Press([d](bool held) { Pad(held ? d : DirNone); }, mask, what);
}

void PressStick(Dir d, int32_t mask, const char* what) {
  Press([d](bool held) { Stick(held ? d : DirNone); }, mask, what);
}

void ExpectNothingHeld(const char* when) {
  CHECK(Buttons == 0, "buttons 0x%x read %s", Buttons, when);
}

// ---- the run ----

void TitleMenu() {
  VexoTitleScreenTask* title = Title();
  CHECK(title != nullptr && !OnStage(), "the game did not start on the title");
  const int wait = StepUntil([] { return Title()->cursorAlpha > 200; }, 120, "taking input");
  Note("title menu takes input after %d frames", wait);
  ExpectNothingHeld("on the title with the pad untouched");
  CHECK(Title()->cursor == TitleStart, "the cursor starts on %d", Title()->cursor);
  PressPad(DirDown, ButtonDown, "d-pad down");
  CHECK(Title()->cursor == TitleRecords, "down moved the cursor to %d", Title()->cursor);
  PressStick(DirUp, ButtonUp, "stick up");
  CHECK(Title()->cursor == TitleStart, "up moved the cursor to %d", Title()->cursor);
  Note("title cursor down to RECORDS and back up to START GAME");
}

void StartGame() {
  PressButton(JumpButton(false), ButtonJump, "A (button 0)");
  CHECK(Title() != nullptr && Title()->state == TitlePhaseStarting, "START GAME was not chosen");
  const int built = StepUntil(OnStage, 240, "on a stage");
  Note("START GAME: stage built %d frames later (%d map layers)", built, LiveMap().layerCount);
  CHECK(!Paused && !Pausable, "the stage did not start with READY");
  const int go = StepUntil([] { return !FreezeFlag && Pausable && Player() != nullptr; }, 400,
                           "past READY with a player");
  Note("GO after %d more frames; the player stands at (%.1f, %.1f)", go, Player()->x, Player()->y);
}

// Holds right for `frames`, hopping over walls with the jump button (A or
// button 0) when the player stands stuck, and checks that the player ran
// right.
double RunRight(int frames, bool stick, const char* what) {
  GrompPlayerKorbTask* p = Player();
  const double x0 = p->x;
  if (stick)
    Stick(DirRight);
  else
    Pad(DirRight);
  Step();
  CHECK((Buttons & ButtonRight) != 0, "%s held was not read as right (0x%x)", what, Buttons);
  int stuck = 0, hops = 0, jumpFrames = 0;
  double last = p->x;
  for (int i = 1; i < frames; ++i) {
    if (jumpFrames > 0) {
      if (--jumpFrames == 0) Button(JumpButton(false), false);
    } else if (stuck >= 6 && p->onGround) {
      Button(JumpButton(false), true);
      jumpFrames = 14;
      stuck = 0;
      ++hops;
    }
    Step();
    stuck = std::fabs(p->x - last) < 0.5 ? stuck + 1 : 0;
    last = p->x;
  }
  Button(JumpButton(false), false);
  const double ran = p->x - x0;
  CHECK(ran > 0.5 * frames, "%s: the player ran only %.1f pixels in %d frames", what, ran, frames);
  Note("%s: ran right from x %.1f to %.1f in %d frames (gear %d, speed %.2f, %d hops over walls)",
       what, x0, p->x, frames, PlayerGear, PlayerSpeed, hops);
  return ran;
}

// A jump with the given button while running; checks the player went up.
void Jump(bool second) {
  StepUntil([] { return Player()->onGround; }, 120, "on the ground");
  GrompPlayerKorbTask* p = Player();
  const double y0 = p->y;
  const int b = JumpButton(second);
  Button(b, true);
  double top = y0;
  bool rising = false;
  for (int i = 0; i < 10; ++i) {
    Step();
    CHECK((Buttons & ButtonJump) != 0, "jump button %d not read", b);
    top = std::min(top, p->y);
    rising = rising || p->vy < 0;
  }
  Button(b, false);
  for (int i = 0; i < 30; ++i) {
    Step();
    top = std::min(top, p->y);
  }
  CHECK(rising && top < y0 - 16, "button %d: the player did not jump (y %.1f, top %.1f)", b, y0,
        top);
  StepUntil([] { return Player()->onGround; }, 180, "landed");
  Note("jump with %s: up from y %.1f to %.1f, landed at (%.1f, %.1f)",
       g_controller ? (second ? "Y" : "A") : (second ? "button 2" : "button 0"), y0, top, p->x,
       p->y);
}

void RunAndJump() {
  RunRight(40, /*stick=*/true, g_controller ? "left stick" : "axis 0");
  // Shifting up: right let go and pressed again on the d-pad (hat).
  Stick(DirNone);
  Step();
  const int gear = PlayerGear;
  PressPad(DirRight, ButtonRight, "d-pad right");
  Pad(DirRight);
  Step();
  CHECK(PlayerGear > gear, "a press of right did not shift up (gear %d, was %d)", PlayerGear, gear);
  RunRight(30, /*stick=*/false, g_controller ? "d-pad" : "hat");
  Jump(false);
  Jump(true);
  // The action buttons reach the game as the pounce.
  PressButton(ActionButton(false), ButtonAction, g_controller ? "B" : "button 1");
  PressButton(ActionButton(true), ButtonAction, g_controller ? "X" : "button 3");
  Pad(DirNone);
  Step();
}

// The pad goes while right and jump are held: nothing stays held, the stage
// goes on; plugged in again, it drives the player again.
void UnplugAndPlugOnStage() {
  Stick(DirRight);
  Button(JumpButton(false), true);
  Steps(3);
  CHECK((Buttons & (ButtonRight | ButtonJump)) == (ButtonRight | ButtonJump), "not held: 0x%x",
        Buttons);
  const double x0 = Player()->x;
  Unplug();
  Step();
  ExpectNothingHeld("after the pad was unplugged with right and jump held");
  Steps(59);
  ExpectNothingHeld("a second after the pad was unplugged");
  CHECK(OnStage() && !Paused && Player() != nullptr, "the stage did not go on without the pad");
  Note("unplugged at x %.1f; 60 frames later the stage goes on at x %.1f, nothing held", x0,
       Player()->x);
  Plug();
  Step();
  ExpectNothingHeld("right after the pad was plugged in again");
  RunRight(60, /*stick=*/true, "plugged in again");
  Stick(DirNone);
  Step();
}

void PauseResumeAndLeave() {
  StepUntil([] { return Pausable; }, 60, "pausable");
  PressButton(PauseButton(false), ButtonPause, g_controller ? "Start" : "button 5");
  CHECK(Paused && PauseMenu() != nullptr, "the pause did not open");
  const double x = Player()->x;
  Steps(20);
  CHECK(Paused && Player()->x == x, "the stage moved during the pause");
  Note("paused with %s at x %.1f; the stage stands still", g_controller ? "Start" : "button 5", x);
  PressButton(PauseButton(true), ButtonPause, g_controller ? "Start" : "button 7");
  StepUntil([] { return !Paused; }, 60, "resumed");
  Note("resumed with %s", g_controller ? "Start" : "button 7");
  Steps(10);
  PressButton(PauseButton(true), ButtonPause, g_controller ? "Start" : "button 7");
  CHECK(Paused && PauseMenu() != nullptr, "the second pause did not open");
  PressPad(DirDown, ButtonDown, g_controller ? "d-pad down" : "hat down");
  CHECK(PauseMenu()->cursor == PauseExit, "the pause cursor is on %d", PauseMenu()->cursor);
  PressButton(JumpButton(true), ButtonJump, g_controller ? "Y" : "button 2");
  const int back = StepUntil(OnTitle, 120, "back on the title");
  CHECK(!Paused, "still paused on the title");
  Note("EXIT TO TITLE: title back %d frames later", back);
}

void UnplugOnTitleAndQuit() {
  Unplug();
  Steps(20);
  CHECK(OnTitle(), "the title went away without the pad");
  Plug();
  StepUntil([] { return Title()->cursorAlpha > 200; }, 120, "taking input again");
  PressPad(DirUp, ButtonUp, "up");
  CHECK(Title()->cursor == TitleExit, "up from START GAME moved the cursor to %d", Title()->cursor);
  PressButton(JumpButton(false), ButtonJump, "A");
  CHECK(Title()->state == TitlePhaseQuitting, "EXIT GAME was not chosen");
  Note("title: unplugged and plugged in again, then EXIT GAME");
  for (int i = 0; i < 400; ++i) {
    Shield();
    if (!GameStep()) {
      g_running = false;
      Note("the game quit %d frames after EXIT GAME", i + 1);
      return;
    }
    ++g_frame;
  }
  Fail("the game did not quit after EXIT GAME");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "controller") != 0 && std::strcmp(argv[1], "joystick"))) {
    std::fprintf(stderr, "usage: %s controller|joystick\n", argv[0]);
    return 2;
  }
  g_controller = std::strcmp(argv[1], "controller") == 0;
  CHECK(GameStartup() == 0, "the game did not start");
  g_running = true;
  Plug();
  Note("%s plugged in", g_controller ? "game controller" : "plain joystick");
  TitleMenu();
  StartGame();
  RunAndJump();
  UnplugAndPlugOnStage();
  PauseResumeAndLeave();
  UnplugOnTitleAndQuit();
  // The game works in its data folder: the save is there.
  struct stat st {};
  CHECK(stat("savedata.sav", &st) == 0 && st.st_size == 96,
        "no 96-byte save file after the game quit");
  Note("passed");
  return 0;
}
