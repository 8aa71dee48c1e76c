// Shared inside the platform layer only: the pieces that the renderer, the
// mixer and the two backends (SDL and headless) hand each other.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/os.h"
#include "platform/platform.h"

struct SDL_Window;

namespace plat {

// A picture or draw target: 0xAARRGGBB pixels, row after row.
struct Surface {
  int w = 0;
  int h = 0;
  bool hasAlpha = true;
  std::vector<uint32_t> px;
  uint32_t* Row(int y) { return px.data() + static_cast<size_t>(y) * w; }
  const uint32_t* Row(int y) const { return px.data() + static_cast<size_t>(y) * w; }
};

// ---- handles (handles.cpp) ----
enum class HandleKind : uint8_t { None, Graph, Sound, File };
// A fresh handle of the kind; never one given out before.
int32_t NewHandle(HandleKind kind);
HandleKind KindOf(int32_t handle);
// Forgets the handle for good.
void RetireHandle(int32_t handle);

// ---- renderer (render.cpp) ----
// Graph registry. Adopt takes a surface and returns its handle.
int32_t AdoptGraph(Surface&& s);
Surface* GraphSurface(int32_t handle);
int ReleaseGraph(int32_t handle);
// Drops every graph (screen-mode change, shutdown).
void DiscardAllGraphs();
// The back buffer: remade at each SetScreenMode. Its pixels as drawn (a
// picture kept for the window to scale is written out first).
Surface& BackBufferSurface();
// When the back buffer stands for a picture scaled up by a whole factor that
// has not been written out: that picture, with the factor in *scale.
// Otherwise null.
const Surface* ScaledBackBuffer(int* scale);
void ResizeBackBuffer(int w, int h);
// Resets draw state (target back buffer, clip, blend none, multiply white).
void ResetRenderState();
// The colour key for images being loaded: (r, g, b) or -1 for none.
uint32_t TransparentKeyRGB();

// ---- load failures (platform.cpp) ----
// Records why a load failed (LoadFailureReason).
void SetLoadFailure(std::string why);

// ---- PNG (png_read.cpp, png_write.cpp) ----
// False on failure, with the reason in *why when why is given.
bool ReadPng(const std::string& path, Surface* out, std::string* why = nullptr);
bool WritePng(const std::string& path, const Surface& s);

// ---- mixer (audio.cpp) ----
constexpr int kMixRate = 44100;
// Mixes `frames` stereo frames of float samples into out (overwrites).
// Thread-safe against the sound operations.
void MixAudio(float* out, int frames);
int ReleaseSound(int32_t handle);
void ReleaseAllSounds();

// ---- files (files.cpp) ----
int ReleaseFile(int32_t handle);
void ReleaseAllFiles();

// ---- the operating system (posix.cpp) ----
using FileRefusal = os::FileRefusal;
// The opener behind os::OpenForRead (posix.cpp).
int OpenRegularFile(const char* path, FileRefusal* refusal, std::string* why);
// The same as a stdio stream (null when refused).
std::FILE* OpenRegularFileStream(const char* path, FileRefusal* refusal, std::string* why);
// The hang-up signal (the terminal closed): from CatchHangUp on, it no longer
// ends the process but is noted, and the window counts as closed
// (PumpMessages); a second CatchHangUp keeps what was noted. ReleaseHangUp
// puts the previous handling back and forgets the hang-up. A hang-up already
// ignored (started under nohup) stays ignored.
void CatchHangUp();
void ReleaseHangUp();
bool HangUpReceived();

// ---- the X display (display_watch.cpp) ----
// Before SDL first connects to the display: from now on a connection to an X
// display that breaks while the window is being made (until WindowStands)
// ends the run with the game's line and exit code 0. Nothing has been written
// by then, so there is nothing to save.
void WatchDisplayOpening();
// From now on a lost connection to the window's X display, and an error the
// display answers a request with, no longer end the process but are noted.
// False when that cannot be arranged (another video driver, a libX11 older
// than 1.7).
bool WatchDisplayLoss(SDL_Window* window);
// A write to a connection the other end closed fails instead of ending the
// process (SIGPIPE ignored): from before the display is opened.
void IgnoreBrokenPipes();
// The connection is broken: nothing more may be asked of the display, not
// even to close the window.
bool DisplayLost();
// Why the display can no longer be used ("the connection to the display was
// lost"), or null while it can. An error noted since the last call is looked
// into here, outside Xlib's handler.
const char* DisplayFailure();
// Waits for the display to answer every request made so far; true when it
// still works (also when it is not watched).
bool DisplayAnswers();
// Back to no display watched (a new window, or the display was closed).
void ForgetDisplay();
// The window and its renderer are made: a lost connection to the watched
// display is noted from now on, and the game leaves through its quit.
void WindowStands();
// While on: a fault (SIGSEGV, SIGBUS) after the watched display's connection
// has gone ends the run as a loss does while the window is being made; any
// other fault goes on to the handling in place before. Off puts that handling
// back.
void GuardWindowMaking(bool on);

// ---- backends ----
struct WindowConfig {
  std::string caption = "";
  int width = 640;
  int height = 480;
  bool windowed = true;
  bool nearestFullScreen = false;
};

// Whether the window's picture is scaled without smoothing: always in a
// window, and in full screen when the game asks for it.
inline bool ScalesNearest(const WindowConfig& c) { return c.windowed || c.nearestFullScreen; }

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int Init(const WindowConfig& cfg) = 0;
  virtual void Shutdown() = 0;
  virtual int PumpMessages() = 0;
  // Shows the picture scaled `scale` times (the back buffer, or the picture a
  // back buffer stands for) with nearest-neighbour sampling.
  virtual void Present(const Surface& picture, int scale) = 0;
  virtual void ApplyWindowConfig(const WindowConfig& cfg) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual int64_t NowMicroseconds() = 0;
  virtual void SleepMicroseconds(int64_t us) = 0;
  // Returns how late it woke (see ::SleepUntilMicroseconds).
  virtual int64_t SleepUntilMicroseconds(int64_t deadline) = 0;
  virtual void ReadKeyboard(uint8_t keys[256]) = 0;
  virtual int ReadPadXInput(XInputState* s) = 0;
  virtual int ReadPadDirectInput(DirectInputState* s) = 0;
};

std::unique_ptr<Backend> MakeSdlBackend();
std::unique_ptr<Backend> MakeHeadlessBackend();
// A window's borders, as its window manager frames it.
struct WindowBorders {
  int top = 0, left = 0, bottom = 0, right = 0;
};
// The room a window's inside has in a usable display area of areaW x areaH
// with its borders around it (platform.cpp).
void RoomInsideBorders(int areaW, int areaH, const WindowBorders& borders, int* w, int* h);
// The room a window's inside has on its display: the display's usable area
// less the window's borders where they are known (WindowScaleThatFits). False
// when there is no display to ask. The SDL backend's asks about the window's
// display once the window exists, before that about the first display; the
// headless backend's answers for the area a test has set (none by default).
bool SdlWindowRoom(int* w, int* h);
bool HeadlessWindowRoom(int* w, int* h);
Backend* ActiveBackend();  // null before PlatformInit (after it: the backend in use)
const WindowConfig& CurrentWindowConfig();

// Keyboard mapping (sdl_keys.cpp): an SDL scancode to its DirectInput scan
// code (-1 when unmapped), and SDL's key table to the game's 256 bytes.
int DirectInputScanCode(int sdlScancode);
void MapKeyboard(const uint8_t* sdlKeys, int sdlCount, uint8_t keys[256]);

// Clock for the SDL backend and for calls before PlatformInit (system.cpp):
// the monotonic clock, starting well above one frame so that the first frame
// never waits. The headless backend's virtual clock (each reading moves it on
// by its step).
int64_t SteadyMicroseconds();
int64_t HeadlessClockRead();
// Sleeps the calling thread for about us microseconds on the real clock
// (system.cpp); or until SteadyMicroseconds reads at least `deadline`.
void RealSleepMicroseconds(int64_t us);
// The latter returns how many microseconds after the deadline it woke (0 when
// the deadline had passed already).
int64_t RealSleepUntilMicroseconds(int64_t deadline);

// Fills the states with "no pad".
void ZeroXInput(XInputState* s);
void ZeroDirectInput(DirectInputState* s);

#ifdef _WIN32
// A UTF-8 text in Windows' wide characters, for its wide calls ("" for a
// null or empty text; system_windows.cpp).
std::wstring Wide(const char* utf8);
#endif

}  // namespace plat
