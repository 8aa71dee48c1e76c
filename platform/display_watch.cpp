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
// libX11 is loaded before SDL opens the display (SDL then uses the same
// library); with an older libX11 or another video driver nothing changes.
//
// While the window and its renderer are being made, a lost connection ends
// the run at once instead, with the game's line and exit code 0. Until the
// window exists the display is not known, and Xlib would end the process as
// soon as its connection handler returned; once it exists, SDL (re-making the
// window for OpenGL) and the GL driver go on with their requests on the dead
// connection, and some of them fault inside Xlib or the driver. Nothing has
// been written at that point (the lock taken, a damaged save set aside, the
// save itself untouched), so there is nothing to save: the run says why
// it ends and "quitting". A fault while the window is being made, after the
// connection has gone, ends the run the same way (the driver may meet the
// closed socket before Xlib does); any other fault goes on to the handling
// that was in place before (the default's core dump, or the sanitizer's
// report).
//
// Kept apart from the SDL backend because the X headers define macros (None,
// Bool, Status) that would clash with the platform's own names.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/internal.h"

// Last: the X headers' macros must not reach the platform's own header.
#include <SDL.h>
#include <SDL_syswm.h>

namespace plat {

namespace {

// Read by the fault handler, too.
volatile std::sig_atomic_t g_displayLost = 0;
// A protocol error that reached the game's handler and has not been looked at.
volatile bool g_errorPending = false;
std::string g_failure;  // why the display can no longer be used; "" while it can
// The window stands (WindowStands): from now on a loss is noted, and the game
// leaves through its quit.
bool g_windowStands = false;
// The connection of the watched display, for the fault handler; -1 for none.
volatile std::sig_atomic_t g_connectionFd = -1;

// Ends the run for a lost display before the game has written anything:
// async-signal-safe, for the fault handler.
[[noreturn]] void EndRunForLostDisplay() {
  static const char kLine[] = "quenda-vox: the connection to the display was lost; quitting\n";
  if (::write(2, kLine, sizeof kLine - 1) < 0) {
    // Nobody to tell.
  }
  ::_exit(0);
}

// Whether the server closed the watched connection (async-signal-safe).
bool ConnectionClosed() {
  const int fd = g_connectionFd;
  if (fd < 0) return false;
  pollfd p{fd, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

struct sigaction g_previousSegv {};
struct sigaction g_previousBus {};
bool g_faultsGuarded = false;

void OnFault(int signal, siginfo_t* info, void*) {
  if (g_displayLost != 0 || ConnectionClosed()) EndRunForLostDisplay();
  // Not the display's doing: the fault goes on to the handling it had before.
  // Returning runs the faulting instruction again under it; a signal sent by
  // another process (no fault to repeat) is raised again instead.
  ::sigaction(signal, signal == SIGSEGV ? &g_previousSegv : &g_previousBus, nullptr);
  if (info->si_code <= 0) ::raise(signal);
}

#if defined(SDL_VIDEO_DRIVER_X11)
struct XlibCalls {
  int (*sync)(Display*, int) = nullptr;
  int (*errorText)(Display*, int, char*, int) = nullptr;
};
XlibCalls g_xlib;
void* g_x11 = nullptr;  // libX11, held from WatchDisplayOpening on
Display* g_display = nullptr;
Display* g_watched = nullptr;  // the display with the game's exit handler
XErrorEvent g_error{};

// Xlib's own handler would print its line and end the process right here.
// Only a display with the game's exit handler outlives the handler's return
// (any other would be ended by Xlib), and only once its window stands.
int OnConnectionBroken(Display* display) {
  g_displayLost = 1;
  if (!g_windowStands || display != g_watched) EndRunForLostDisplay();
  return 0;
}
void OnDisplayLost(Display*, void*) { g_displayLost = 1; }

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
  g_displayLost = 0;
  g_errorPending = false;
  g_failure.clear();
  g_windowStands = false;
  g_connectionFd = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  g_display = nullptr;
  g_watched = nullptr;
#endif
}

void WatchDisplayOpening() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Loaded now, so that the handler is in place before SDL connects.
  if (g_x11 == nullptr) g_x11 = dlopen("libX11.so.6", RTLD_LAZY);
  if (g_x11 == nullptr) return;
  using IoHandler = int (*)(Display*);
  using SetIoHandler = IoHandler (*)(IoHandler);
  const auto setIo = reinterpret_cast<SetIoHandler>(dlsym(g_x11, "XSetIOErrorHandler"));
  if (setIo != nullptr) setIo(OnConnectionBroken);
#endif
}

void WindowStands() { g_windowStands = true; }

void GuardWindowMaking(bool on) {
  if (on == g_faultsGuarded) return;
  if (on) {
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGSEGV, &action, &g_previousSegv);
    ::sigaction(SIGBUS, &action, &g_previousBus);
  } else {
    ::sigaction(SIGSEGV, &g_previousSegv, nullptr);
    ::sigaction(SIGBUS, &g_previousBus, nullptr);
  }
  g_faultsGuarded = on;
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
    g_watched = info.info.x11.display;
    g_connectionFd = ConnectionNumber(info.info.x11.display);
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

bool DisplayLost() { return g_displayLost != 0; }

bool DisplayAnswers() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Whatever the requests so far brought back arrives now, while the game's
  // handlers are in place.
  if (g_display != nullptr && g_displayLost == 0) g_xlib.sync(g_display, 0);
#endif
  return DisplayFailure() == nullptr;
}

const char* DisplayFailure() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (g_errorPending && g_failure.empty() && g_display != nullptr) {
    // A round trip tells a server that went away (the sync finds the
    // connection broken, and the handler above notes it) from one that lives.
    if (g_displayLost == 0) g_xlib.sync(g_display, 0);
    if (g_displayLost == 0)
      g_failure = "the display refused a request: " + ErrorSentence(g_display, g_error);
  }
#endif
  if (g_displayLost != 0) return "the connection to the display was lost";
  return g_failure.empty() ? nullptr : g_failure.c_str();
}

}  // namespace plat
