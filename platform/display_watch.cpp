// Noticing that the X display has gone away (the X server ended, or the
// connection to a remote one broke), so that the game can still leave through
// its normal quit and write its save.
//
// A dying X server can end a client in three ways, and each is turned into a
// note that the next PumpMessages reads as a closed window:
// - A write to the broken connection raises SIGPIPE, which would end the
//   process before Xlib even sees the error: the signal is ignored, so the
//   write fails with EPIPE and Xlib takes it as a broken connection.
// - Xlib ends the process with exit code 1 from inside whichever call first
//   finds the connection broken. Since libX11 1.7 a program may put its own
//   exit handler in place for a display; if that handler returns, the display
//   stays marked as broken and every later Xlib call on it returns at once.
// - While the server tears down, it may answer a request for a window it has
//   already destroyed with an error (GLXBadDrawable for the swap of the
//   picture) before it closes the connection. Xlib's default error handler
//   would print it and end the process. The game's handler only notes it; the
//   next check asks the server for a round trip outside the handler: a broken
//   connection then counts as lost, and an error from a display that still
//   answers ends the game too (the game cannot go on drawing into it), with
//   the error named.
// libX11 is looked up among the libraries already loaded (SDL loads it
// itself); with an older libX11 or another video driver nothing changes.
//
// Kept apart from the SDL backend because the X headers define macros (None,
// Bool, Status) that would clash with the platform's own names.
#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/internal.h"

// Last: the X headers' macros must not reach the platform's own header.
#include <SDL.h>
#include <SDL_syswm.h>

namespace plat {

namespace {

bool g_displayLost = false;
// A protocol error that reached the game's handler and has not been looked at.
volatile bool g_errorPending = false;
std::string g_failure;  // why the display can no longer be used; "" while it can

#if defined(SDL_VIDEO_DRIVER_X11)
struct XlibCalls {
  int (*sync)(Display*, int) = nullptr;
  int (*errorText)(Display*, int, char*, int) = nullptr;
};
XlibCalls g_xlib;
Display* g_display = nullptr;
XErrorEvent g_error{};

// Xlib's own handler would print its line and end the process right here.
int OnConnectionBroken(Display*) {
  g_displayLost = true;
  return 0;
}
void OnDisplayLost(Display*, void*) { g_displayLost = true; }

// Called by Xlib with the display locked: it may make no request, so the
// error is only kept (the first one: later ones tend to follow from it).
int OnProtocolError(Display*, XErrorEvent* error) {
  if (!g_errorPending) g_error = *error;
  g_errorPending = true;
  return 0;
}

// The error as Xlib names it: "GLXBadDrawable (request 152.11)".
std::string ErrorSentence(Display* display, const XErrorEvent& e) {
  char text[160] = "";
  if (g_xlib.errorText != nullptr) g_xlib.errorText(display, e.error_code, text, sizeof text);
  if (text[0] == '\0') std::snprintf(text, sizeof text, "error %d", e.error_code);
  char request[48];
  std::snprintf(request, sizeof request, " (request %d.%d)", e.request_code, e.minor_code);
  return std::string(text) + request;
}
#endif

}  // namespace

void ForgetDisplay() {
  g_displayLost = false;
  g_errorPending = false;
  g_failure.clear();
#if defined(SDL_VIDEO_DRIVER_X11)
  g_display = nullptr;
#endif
}

bool WatchDisplayLoss(SDL_Window* window) {
  ForgetDisplay();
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
  using ErrorHandler = int (*)(Display*, XErrorEvent*);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  const auto set = reinterpret_cast<SetExitHandler>(dlsym(x11, "XSetIOErrorExitHandler"));
  const auto setIo = reinterpret_cast<SetIoHandler>(dlsym(x11, "XSetIOErrorHandler"));
  const auto setError = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
  g_xlib.sync = reinterpret_cast<decltype(g_xlib.sync)>(dlsym(x11, "XSync"));
  g_xlib.errorText = reinterpret_cast<decltype(g_xlib.errorText)>(dlsym(x11, "XGetErrorText"));
  const bool watched = set != nullptr && setIo != nullptr;
  if (watched) {
    setIo(OnConnectionBroken);
    set(info.info.x11.display, OnDisplayLost, nullptr);
    // SDL's own handler (restoring the desktop's mode, which the game never
    // changes) would hand the error on to Xlib's, which ends the process.
    if (setError != nullptr && g_xlib.sync != nullptr) {
      setError(OnProtocolError);
      g_display = info.info.x11.display;
    }
  }
  // The handle only counted one more reference to the loaded library.
  dlclose(x11);
  return watched;
#else
  (void)window;
  return false;
#endif
}

void IgnoreBrokenPipes() {
  // The display's connection is a socket: without this, the first write after
  // the server went away would end the process with SIGPIPE. The write fails
  // instead, and Xlib takes it as the broken connection it is.
  std::signal(SIGPIPE, SIG_IGN);
}

bool DisplayLost() { return g_displayLost; }

bool DisplayAnswers() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Whatever the requests so far brought back arrives now, while the game's
  // handlers are in place.
  if (g_display != nullptr && !g_displayLost) g_xlib.sync(g_display, 0);
#endif
  return DisplayFailure() == nullptr;
}

const char* DisplayFailure() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (g_errorPending && g_failure.empty() && g_display != nullptr) {
    // A round trip tells a server that went away (the sync finds the
    // connection broken, and the handler above notes it) from one that lives.
    if (!g_displayLost) g_xlib.sync(g_display, 0);
    if (!g_displayLost)
      g_failure = "the display refused a request: " + ErrorSentence(g_display, g_error);
  }
#endif
  if (g_displayLost) return "the connection to the display was lost";
  return g_failure.empty() ? nullptr : g_failure.c_str();
}

}  // namespace plat
