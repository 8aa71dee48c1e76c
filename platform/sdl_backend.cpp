// The SDL backend: the window, the event pump, presentation, the audio
// device and pad 1.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/probe.h"

namespace plat {
namespace {

constexpr int kFramesPerPresent = kMixRate / 60;

// SDL's video drivers that show nothing.
bool IsInvisibleVideoDriver(const char* driver) {
  return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
}

// Whether SDL_VIDEODRIVER (a name, or a comma-separated list) names the driver.
bool VideoDriverAskedFor(const char* driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return false;
  const std::string list = asked;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(',', start), list.size());
    if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver) == 0) return true;
    start = end + 1;
  }
  return false;
}

// libwayland finds the compositor's socket in XDG_RUNTIME_DIR, unless
// WAYLAND_DISPLAY names the socket by its full path or WAYLAND_SOCKET hands
// over a connection. With none of them no Wayland connection can exist, and
// the attempt prints a line of libwayland's own ("error: XDG_RUNTIME_DIR is
// invalid or not set in the environment.") before the game's. SDL tries
// Wayland whenever X11 is not there: it is then told to try its other video
// drivers, in its own order. A driver the user asked for (SDL_VIDEODRIVER) is
// left as asked.
void LeaveOutImpossibleWayland() {
  if (SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr) return;  // the variable, too
  const auto absolute = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] == '/';
  };
  if (std::getenv("WAYLAND_SOCKET") != nullptr || absolute("WAYLAND_DISPLAY") ||
      absolute("XDG_RUNTIME_DIR"))
    return;
  std::string others;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (SDL_strcasecmp(driver, "wayland") == 0) continue;
    if (!others.empty()) others += ',';
    others += driver;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, others.c_str());
}

// What must be in place before SDL first connects to a display.
void BeforeVideoStarts() {
  IgnoreBrokenPipes();
  WatchDisplayOpening();
  LeaveOutImpossibleWayland();
}

// Full screen on an X server where nothing acted on the request: the window
// is put over the whole display (defined at the end of this file, after the
// X headers).
void CoverDisplayIfNobodyDid(SDL_Window* window);

int16_t ClampThumb(int v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

int32_t ScaleAxis(int v) {
  const long r = std::lround(v * 1000.0 / 32767.0);
  return static_cast<int32_t>(r > 1000 ? 1000 : r < -1000 ? -1000 : r);
}

uint32_t HatToPov(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return 0xFFFFFFFFu;
  }
}

class SdlBackend;
SdlBackend* g_sdl = nullptr;

class SdlBackend final : public Backend {
 public:
  int Init(const WindowConfig& cfg) override {
    ForgetDisplay();
    // The pump already holds the game still while the window is inactive; pad
    // input is taken whenever the game runs.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    BeforeVideoStarts();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "quenda-vox: cannot open the display: %s\n", SDL_GetError());
      Release();
      return -1;
    }
    // Without a display SDL falls back to drivers that draw nowhere; the game
    // would run unseen, spinning a core, until killed. Only a user who asks
    // for one through SDL_VIDEODRIVER gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && IsInvisibleVideoDriver(driver) && !VideoDriverAskedFor(driver)) {
      std::fprintf(stderr,
                   "quenda-vox: no display to open a window on (SDL would use its \"%s\" video "
                   "driver; set SDL_VIDEODRIVER=%s to run without one)\n",
                   driver, driver);
      Release();
      return -1;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (!cfg.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(cfg.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               cfg.width, cfg.height, flags);
    if (!window_) {
      std::fprintf(stderr, "quenda-vox: cannot open the window: %s\n", SDL_GetError());
      Release();
      return -1;
    }
    // From the window on: making the renderer can take a while, and the
    // display may go away meanwhile (see display_watch.cpp).
    const bool watched = WatchDisplayLoss(window_);
    GuardWindowMaking(watched);
    const bool drawable = MakeRenderer(cfg);
    GuardWindowMaking(false);
    if (!drawable) return -1;
    WindowStands();
    OpenAudio();
    OpenPad();
    g_sdl = this;
    return 0;
  }

  void Shutdown() override { Release(); }

  int PumpMessages() override {
    SDL_Event e;
    pressedSincePump_.fill(0);
    while (SDL_PollEvent(&e)) Handle(e);
    // An inactive window holds the game still until it is active again. A
    // hang-up or a lost display ends the wait like a closed window.
    while (!Gone() && (minimised_ || (hadFocus_ && !focused_))) {
      if (SDL_WaitEventTimeout(&e, 100)) Handle(e);
    }
    return Gone() ? 1 : 0;
  }

  void Present(const Surface& picture, int scale) override {
    if (!texture_ || texW_ != picture.w || texH_ != picture.h) MakeTexture(picture.w, picture.h);
    if (texture_) {
      SDL_UpdateTexture(texture_, nullptr, picture.px.data(), picture.w * 4);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      // The back buffer's size: the window's, unless full screen.
      const int bw = picture.w * scale, bh = picture.h * scale;
      int ow = 0, oh = 0;
      SDL_GetRendererOutputSize(renderer_, &ow, &oh);
      SDL_Rect dst{0, 0, bw, bh};
      if (ow != bw || oh != bh) {
        // Full screen: the largest picture of the back buffer's shape.
        const double fit = std::min(double(ow) / bw, double(oh) / bh);
        dst.w = static_cast<int>(bw * fit);
        dst.h = static_cast<int>(bh * fit);
        dst.x = (ow - dst.w) / 2;
        dst.y = (oh - dst.h) / 2;
      }
      SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
      SDL_RenderPresent(renderer_);
    }
    if (!audio_) {
      // No audio device: the mixer still runs, unheard, so sounds end and
      // music moves on as they would.
      silent_.resize(static_cast<size_t>(kFramesPerPresent) * 2);
      MixAudio(silent_.data(), kFramesPerPresent);
    }
  }

  void ApplyWindowConfig(const WindowConfig& cfg) override {
    config_ = cfg;
    if (!window_) return;
    if (cfg.windowed) NoteBorders();  // full screen has none
    SDL_SetWindowFullscreen(window_, cfg.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (cfg.windowed) {
      SDL_SetWindowSize(window_, cfg.width, cfg.height);
      Centre(cfg.width, cfg.height);
    } else {
      CoverDisplayIfNobodyDid(window_);
    }
    MakeTexture(texW_, texH_);  // its scaling filter may have changed
  }

  void SetCaption(const std::string& caption) override {
    if (window_) SDL_SetWindowTitle(window_, caption.c_str());
  }

  int64_t NowMicroseconds() override { return SteadyMicroseconds(); }
  void SleepMicroseconds(int64_t us) override { RealSleepMicroseconds(us); }
  int64_t SleepUntilMicroseconds(int64_t deadline) override {
    return RealSleepUntilMicroseconds(deadline);
  }

  // The keys held now, and those pressed since the last pump: a tap that
  // went down and up again between two frames (a slow frame, a quick finger)
  // is read as held for one frame instead of being lost.
  void ReadKeyboard(uint8_t keys[256]) override {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    std::array<uint8_t, SDL_NUM_SCANCODES> seen = pressedSincePump_;
    for (int i = 0; i < std::min<int>(count, SDL_NUM_SCANCODES); ++i) seen[i] |= state[i];
    MapKeyboard(seen.data(), SDL_NUM_SCANCODES, keys);
  }

  int ReadPadXInput(XInputState* s) override {
    ZeroXInput(s);
    if (!controller_) return -1;
    SDL_GameController* c = controller_;
    auto button = [c](SDL_GameControllerButton b) -> uint8_t {
      return SDL_GameControllerGetButton(c, b) ? 1 : 0;
    };
    s->buttons[0] = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    s->buttons[1] = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    s->buttons[2] = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    s->buttons[3] = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    s->buttons[4] = button(SDL_CONTROLLER_BUTTON_START);
    s->buttons[5] = button(SDL_CONTROLLER_BUTTON_BACK);
    s->buttons[6] = button(SDL_CONTROLLER_BUTTON_LEFTSTICK);
    s->buttons[7] = button(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    s->buttons[8] = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    s->buttons[9] = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    s->buttons[12] = button(SDL_CONTROLLER_BUTTON_A);
    s->buttons[13] = button(SDL_CONTROLLER_BUTTON_B);
    s->buttons[14] = button(SDL_CONTROLLER_BUTTON_X);
    s->buttons[15] = button(SDL_CONTROLLER_BUTTON_Y);
    auto axis = [c](SDL_GameControllerAxis a) { return int(SDL_GameControllerGetAxis(c, a)); };
    s->leftTrigger =
        static_cast<uint8_t>(std::max(0, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT)) * 255 / 32767);
    s->rightTrigger =
        static_cast<uint8_t>(std::max(0, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) * 255 / 32767);
    // The pad's y axes point down; the XInput layout's point up.
    s->thumbLX = ClampThumb(axis(SDL_CONTROLLER_AXIS_LEFTX));
    s->thumbLY = ClampThumb(-axis(SDL_CONTROLLER_AXIS_LEFTY));
    s->thumbRX = ClampThumb(axis(SDL_CONTROLLER_AXIS_RIGHTX));
    s->thumbRY = ClampThumb(-axis(SDL_CONTROLLER_AXIS_RIGHTY));
    return 0;
  }

  int ReadPadDirectInput(DirectInputState* s) override {
    ZeroDirectInput(s);
    if (!joystick_) return -1;
    SDL_Joystick* j = joystick_;
    const int axes = SDL_JoystickNumAxes(j);
    int32_t* axisOut[8] = {&s->x,  &s->y,  &s->z,          &s->rx,
                           &s->ry, &s->rz, &s->sliders[0], &s->sliders[1]};
    for (int a = 0; a < axes && a < 8; ++a) *axisOut[a] = ScaleAxis(SDL_JoystickGetAxis(j, a));
    const int hats = SDL_JoystickNumHats(j);
    for (int h = 0; h < hats && h < 4; ++h) s->pov[h] = HatToPov(SDL_JoystickGetHat(j, h));
    const int buttons = SDL_JoystickNumButtons(j);
    for (int b = 0; b < buttons && b < 32; ++b)
      s->buttons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
    return 0;
  }

  // Pad 1 is the first device SDL lists: a game controller is read in the
  // XInput layout, anything else as a plain joystick.
  void OpenPad() {
    ClosePad();
    if (SDL_NumJoysticks() < 1) return;
    if (SDL_IsGameController(0)) {
      controller_ = SDL_GameControllerOpen(0);
    } else {
      joystick_ = SDL_JoystickOpen(0);
    }
  }

  int virtualIndex = -1;

  // For the present probe (inspect::PresentedOnto): a present into a
  // renderer of the caller's, with no window; its texture goes with it.
  void PresentInto(SDL_Renderer* renderer, const Surface& picture, int scale) {
    renderer_ = renderer;
    Present(picture, scale);
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    renderer_ = nullptr;
  }

  // The usable area of the window's display less the window's borders.
  bool Room(int* w, int* h) {
    SDL_Rect area;
    if (!UsableArea(&area)) return false;
    NoteBorders();
    RoomInsideBorders(area.w, area.h, borders_, w, h);
    return true;
  }

 private:
  bool UsableArea(SDL_Rect* area) const {
    const int display = SDL_GetWindowDisplayIndex(window_);
    return display >= 0 && SDL_GetDisplayUsableBounds(display, area) == 0;
  }

  // A window manager tells a window's borders once it has framed it; a full
  // screen window has none, so the last ones seen in a window are kept.
  void NoteBorders() {
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return;
    WindowBorders b;
    if (SDL_GetWindowBordersSize(window_, &b.top, &b.left, &b.bottom, &b.right) == 0 &&
        b.top + b.left + b.bottom + b.right > 0)
      borders_ = b;
  }

  // Centres the window of w x h, with its borders, in the usable area of its
  // display; one too big for it keeps its top-left corner (and its title bar)
  // on the display.
  void Centre(int w, int h) {
    SDL_Rect area;
    if (!UsableArea(&area)) {
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      return;
    }
    const WindowBorders& b = borders_;
    const int x = area.x + b.left + std::max(0, (area.w - b.left - b.right - w) / 2);
    const int y = area.y + b.top + std::max(0, (area.h - b.top - b.bottom - h) / 2);
    SDL_SetWindowPosition(window_, x, y);
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_KEYDOWN:
        if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
          pressedSincePump_[e.key.keysym.scancode] = 1;
        break;
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            closed_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = hadFocus_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            minimised_ = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            minimised_ = false;
            break;
          default:
            break;
        }
        break;
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED:
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
        OpenPad();
        break;
      default:
        break;
    }
  }

  bool Gone() const { return closed_ || HangUpReceived() || DisplayFailure() != nullptr; }

  // The window's renderer and texture; false, said in one line, when the
  // window cannot be drawn into. A display that refused a request meanwhile
  // leaves the game to the first PumpMessages, which ends it through its quit
  // and says why.
  bool MakeRenderer(const WindowConfig& cfg) {
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    config_ = cfg;
    if (renderer_ && MakeTexture(cfg.width, cfg.height)) {
      if (!cfg.windowed) CoverDisplayIfNobodyDid(window_);
      return true;
    }
    if (DisplayFailure() != nullptr) return true;
    if (!renderer_)
      std::fprintf(stderr, "quenda-vox: cannot draw into the window: %s\n", SDL_GetError());
    Release();
    return false;
  }

  // The texture that pictures of w x h pixels are uploaded into.
  bool MakeTexture(int w, int h) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) return false;
    texW_ = w;
    texH_ = h;
    SDL_SetTextureScaleMode(texture_,
                            ScalesNearest(config_) ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return true;
  }

  static void AudioCallback(void*, Uint8* stream, int len) {
    MixAudio(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * 2));
  }

  // Without a device the game plays on silently, and says so once.
  void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "quenda-vox: no sound: %s; playing silently\n", SDL_GetError());
      return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_)
      SDL_PauseAudioDevice(audio_, 0);
    else
      std::fprintf(stderr, "quenda-vox: no sound: %s; playing silently\n", SDL_GetError());
  }

  void ClosePad() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (joystick_) SDL_JoystickClose(joystick_);
    controller_ = nullptr;
    joystick_ = nullptr;
  }

  void Release() {
    if (g_sdl == this) g_sdl = nullptr;
    if (audio_) SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    ClosePad();
    // A display that went away, or refused a request, is asked nothing more:
    // closing the window or the connection would talk to an X server that is
    // gone (or bring back errors for a window that is gone), which Xlib would
    // answer by ending the process. They are left to end with it; everything
    // else shuts down.
    bool displayWorks = window_ == nullptr || DisplayFailure() == nullptr;
    if (displayWorks && window_ != nullptr) {
      if (texture_) SDL_DestroyTexture(texture_);
      if (renderer_) SDL_DestroyRenderer(renderer_);
      if (window_) SDL_DestroyWindow(window_);
      // SDL puts Xlib's own error handler back before it closes the display.
      displayWorks = DisplayAnswers();
    }
    if (displayWorks) {
      if (SDL_WasInit(0)) SDL_Quit();
      ForgetDisplay();
    } else {
      SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
    }
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  WindowConfig config_;
  WindowBorders borders_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texW_ = 0, texH_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  std::vector<float> silent_;
  SDL_GameController* controller_ = nullptr;
  SDL_Joystick* joystick_ = nullptr;
  bool closed_ = false;
  bool focused_ = false;
  bool hadFocus_ = false;
  bool minimised_ = false;
  std::array<uint8_t, SDL_NUM_SCANCODES> pressedSincePump_{};
};

SdlBackend* VirtualHost() { return g_sdl; }

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

bool SdlWindowRoom(int* w, int* h) {
  if (g_sdl) return g_sdl->Room(w, h);
  // No window yet: the display a new one opens on (the first). The video
  // subsystem started to ask it stays for PlatformInit, which would only
  // connect to the display once more (SDL_Quit ends it). A window manager
  // tells the borders only of a window it has framed.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    BeforeVideoStarts();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  SDL_Rect area;
  if (driver == nullptr || IsInvisibleVideoDriver(driver) ||
      SDL_GetDisplayUsableBounds(0, &area) != 0)
    return false;
  *w = area.w;
  *h = area.h;
  return true;
}

}  // namespace plat

namespace inspect {

namespace {
SDL_Joystick* g_virtual = nullptr;
}

int AttachVirtualPad(bool controller) {
  plat::SdlBackend* host = plat::VirtualHost();
  if (!host) return -1;
  DetachVirtualPad();
  const int index = controller
                        ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0)
                        : SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 6, 12, 1);
  if (index < 0) return -1;
  g_virtual = SDL_JoystickOpen(index);
  host->virtualIndex = index;
  PumpMessages();  // the device-added events reopen pad 1
  host->OpenPad();
  return g_virtual ? 0 : -1;
}

void DetachVirtualPad() {
  plat::SdlBackend* host = plat::VirtualHost();
  if (g_virtual) SDL_JoystickClose(g_virtual);
  g_virtual = nullptr;
  if (host && host->virtualIndex >= 0) {
    SDL_JoystickDetachVirtual(host->virtualIndex);
    host->virtualIndex = -1;
    PumpMessages();
    host->OpenPad();
  }
}

void SetVirtualPadAxis(int axis, int value) {
  if (g_virtual) SDL_JoystickSetVirtualAxis(g_virtual, axis, static_cast<Sint16>(value));
  SDL_JoystickUpdate();
  SDL_GameControllerUpdate();
}

void SetVirtualPadButton(int button, bool held) {
  if (g_virtual) SDL_JoystickSetVirtualButton(g_virtual, button, held ? 1 : 0);
  SDL_JoystickUpdate();
  SDL_GameControllerUpdate();
}

plat::Surface PresentedOnto(const plat::Surface& picture, int scale, int outW, int outH) {
  plat::Surface out;
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, outW, outH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
  if (renderer) {
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 255, 0, 255));
    // Without an audio device the present moves the mixer on by a frame, as
    // it does for a window; nothing plays here.
    plat::SdlBackend backend;
    backend.PresentInto(renderer, picture, scale);
    out.w = outW;
    out.h = outH;
    out.px.resize(static_cast<size_t>(outW) * outH);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.px.data(),
                             outW * 4) != 0)
      out = plat::Surface{};
    SDL_DestroyRenderer(renderer);
  }
  if (target) SDL_FreeSurface(target);
  return out;
}

void PushKeyEvent(const char* sdlKeyName, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_GetScancodeFromName(sdlKeyName);
  SDL_PushEvent(&e);
}

void SetVirtualPadHat(int bits) {
  if (g_virtual) SDL_JoystickSetVirtualHat(g_virtual, 0, static_cast<Uint8>(bits));
  SDL_JoystickUpdate();
  SDL_GameControllerUpdate();
}

}  // namespace inspect

// Last: SDL_syswm.h brings in the X headers, whose macros (None, Bool,
// Status) must not reach the code above.
#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <dlfcn.h>
#endif

namespace plat {
namespace {

// SDL asks the window manager to take a full-screen window over the display
// and from then on counts the window as display-sized. With no window manager
// nobody does: the X server keeps the window at its windowed size, and the
// picture laid out for the display comes out cut. The window is then moved
// and sized over the display as a window manager would have done. libX11 is
// the one SDL has loaded.
void CoverDisplayIfNobodyDid(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr)
    return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
  using MoveResize = int (*)(Display*, Window, int, int, unsigned, unsigned);
  using Sync = int (*)(Display*, Bool);
  const auto getAttributes = reinterpret_cast<GetAttributes>(dlsym(x11, "XGetWindowAttributes"));
  const auto moveResize = reinterpret_cast<MoveResize>(dlsym(x11, "XMoveResizeWindow"));
  const auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  XWindowAttributes now;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_Rect bounds;
  if (getAttributes != nullptr && moveResize != nullptr && sync != nullptr &&
      getAttributes(display, xwindow, &now) != 0 && (now.width != w || now.height != h) &&
      SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) == 0) {
    moveResize(display, xwindow, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
               static_cast<unsigned>(bounds.h));
    sync(display, False);
  }
  dlclose(x11);
#else
  (void)window;
#endif
}

}  // namespace
}  // namespace plat
