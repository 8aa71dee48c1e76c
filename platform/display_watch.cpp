// Noticing that the X display has gone away (the X server ended, or the
// connection to a remote one broke), so that the game can still leave through
// its normal quit and write its save.
//
// Xlib ends the process with exit code 1 from inside whichever call first
// finds the connection broken. Since libX11 1.7 a program may put its own
// exit handler in place for a display; if that handler returns, the display
// stays marked as broken and every later Xlib call on it returns at once. The
// game's handler only notes the loss: the next PumpMessages reports the window
// closed. libX11 is looked up among the libraries already loaded (SDL loads it
// itself); with an older libX11 or another video driver nothing changes.
//
// Kept apart from the SDL backend because the X headers define macros (None,
// Bool, Status) that would clash with the platform's own names.
#include <dlfcn.h>

#include "platform/internal.h"

// Last: the X headers' macros must not reach the platform's own header.
#include <SDL.h>
#include <SDL_syswm.h>

namespace plat {

namespace {

bool g_displayLost = false;

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's own handler would print its line and end the process right here.
int OnConnectionBroken(Display*) {
  g_displayLost = true;
  return 0;
}
void OnDisplayLost(Display*, void*) { g_displayLost = true; }
#endif

}  // namespace

bool WatchDisplayLoss(SDL_Window* window) {
  g_displayLost = false;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr)
    return false;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return false;
  using ExitHandler = void (*)(Display*, void*);
  using SetExitHandler = void (*)(Display*, ExitHandler, void*);
  using IoHandler = int (*)(Display*);
  using SetIoHandler = IoHandler (*)(IoHandler);
  const auto set = reinterpret_cast<SetExitHandler>(dlsym(x11, "XSetIOErrorExitHandler"));
  const auto setIo = reinterpret_cast<SetIoHandler>(dlsym(x11, "XSetIOErrorHandler"));
  if (set != nullptr && setIo != nullptr) {
    setIo(OnConnectionBroken);
    set(info.info.x11.display, OnDisplayLost, nullptr);
  }
  // The handle only counted one more reference to the loaded library.
  dlclose(x11);
  return set != nullptr && setIo != nullptr;
#else
  (void)window;
  return false;
#endif
}

bool DisplayLost() { return g_displayLost; }

}  // namespace plat
