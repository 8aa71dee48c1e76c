// Program-level operations: backend choice, window settings, presentation,
// clocks and input, routed to the SDL backend or the headless one.
#include <cstdlib>  // defines __GLIBC__ with the GNU C library
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <string>
#include <utility>

#include "platform/internal.h"
#include "platform/os.h"
#include "platform/probe.h"

namespace plat {
namespace {
std::unique_ptr<Backend> g_backend;
bool g_headless = false;
WindowConfig g_config;
std::string g_loadFailure;
std::string g_quitReason;     // why the game must leave, until told
bool g_goneReported = false;  // the hang-up or the lost display was told
}  // namespace

void SetLoadFailure(std::string why) { g_loadFailure = std::move(why); }

Backend* ActiveBackend() { return g_backend.get(); }
const WindowConfig& CurrentWindowConfig() { return g_config; }

void ZeroXInput(XInputState* s) { *s = XInputState{}; }

void ZeroDirectInput(DirectInputState* s) {
  *s = DirectInputState{};
  for (uint32_t& pov : s->pov) pov = 0xFFFFFFFFu;
}

void RoomInsideBorders(int areaW, int areaH, const WindowBorders& borders, int* w, int* h) {
  *w = areaW - borders.left - borders.right;
  *h = areaH - borders.top - borders.bottom;
}

}  // namespace plat

void UseWindowlessPlatform() { plat::g_headless = true; }

namespace inspect {
void UseHeadless(bool on) { plat::g_headless = on; }
bool IsHeadless() { return plat::g_headless; }
}  // namespace inspect

void CatchHangUpSignal() { plat::CatchHangUp(); }

int PlatformInit() {
  using namespace plat;
  if (g_backend) return 0;
#ifdef __GLIBC__
  // Stage maps and their sheets are freed and allocated again at every scene
  // change. Keeping that memory in the heap, instead of handing it back to the
  // system and faulting it in again page by page, makes a stage build about
  // twice as fast.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  std::unique_ptr<Backend> backend = g_headless ? MakeHeadlessBackend() : MakeSdlBackend();
  if (backend->Init(g_config) != 0) return -1;
  g_backend = std::move(backend);
  CatchHangUp();
  g_goneReported = false;
  g_quitReason.clear();
  ResizeBackBuffer(g_config.width, g_config.height);
  ResetRenderState();
  return 0;
}

void PlatformEnd() {
  using namespace plat;
  ReleaseAllSounds();
  ReleaseAllFiles();
  DiscardAllGraphs();
  ResetRenderState();
  if (g_backend) g_backend->Shutdown();
  g_backend.reset();
  ReleaseHangUp();
}

const char* LoadFailureReason() { return plat::g_loadFailure.c_str(); }

int PumpMessages() {
  using namespace plat;
  if (!g_backend) return 0;
  const int closed = g_backend->PumpMessages();
  // Nobody may be left to close the window, or nothing left to show it in:
  // the game leaves as if it had been closed, and QuitReason says why once.
  const bool hangUp = HangUpReceived();
  const char* displayFailure = hangUp ? nullptr : DisplayFailure();
  if ((hangUp || displayFailure) && !g_goneReported) {
    g_goneReported = true;
    g_quitReason = hangUp ? "the terminal hung up (SIGHUP)" : displayFailure;
  }
  return closed != 0 || hangUp || displayFailure ? 1 : 0;
}

std::string QuitReason() { return std::exchange(plat::g_quitReason, std::string()); }

void SetLogFileEnabled(bool) {}
void SetNarrowCodePage(int) {}

void SetWindowCaption(const char* utf8) {
  plat::g_config.caption = utf8 ? utf8 : "";
  if (plat::g_backend) plat::g_backend->SetCaption(plat::g_config.caption);
}

int SetScreenMode(int width, int height, int, int) {
  using namespace plat;
  if (width <= 0 || height <= 0) return -1;
  g_config.width = width;
  g_config.height = height;
  if (g_backend) {
    // A new screen mode drops every picture; the game loads them again.
    DiscardAllGraphs();
    ResizeBackBuffer(width, height);
    ResetRenderState();
    g_backend->ApplyWindowConfig(g_config);
  }
  return 0;
}

void SetFullScreenScaling(int nearest, int) {
  plat::g_config.nearestFullScreen = nearest != 0;
  if (plat::g_backend) plat::g_backend->ApplyWindowConfig(plat::g_config);
}

void ChangeWindowMode(bool windowed) {
  plat::g_config.windowed = windowed;
  if (plat::g_backend) plat::g_backend->ApplyWindowConfig(plat::g_config);
}

int WindowScaleThatFits(int width, int height, int wanted) {
  using namespace plat;
  int roomW = 0, roomH = 0;
  const bool known =
      g_headless ? HeadlessWindowRoom(&roomW, &roomH) : SdlWindowRoom(&roomW, &roomH);
  if (!known) return wanted;
  int scale = wanted;
  while (scale > 1 && (width * scale > roomW || height * scale > roomH)) --scale;
  return scale;
}

int SetWorkingFolder(const char* utf8Path) { return os::ChangeFolder(utf8Path); }

void PresentFrame() {
  using namespace plat;
  if (!g_backend) return;
  // A window shows the back buffer 1:1, so a back buffer that stands for a
  // picture scaled up by a whole factor is handed over as that picture, for
  // the window to scale with the same nearest-neighbour sampling: a quarter
  // (at 2x) of the pixels to upload and none to stretch. Full screen scales
  // the back buffer once more, with the filter chosen for it.
  int scale = 1;
  const Surface* picture = g_config.windowed ? ScaledBackBuffer(&scale) : nullptr;
  if (picture)
    g_backend->Present(*picture, scale);
  else
    g_backend->Present(BackBufferSurface(), 1);
}

int64_t NowMicroseconds() {
  if (plat::g_backend) return plat::g_backend->NowMicroseconds();
  return plat::g_headless ? plat::HeadlessClockRead() : plat::SteadyMicroseconds();
}

int32_t NowMilliseconds() { return static_cast<int32_t>(NowMicroseconds() / 1000); }

void SleepMicroseconds(int64_t us) {
  if (us <= 0) return;
  if (plat::g_backend)
    plat::g_backend->SleepMicroseconds(us);
  else if (plat::g_headless)
    inspect::AdvanceClock(us);
  else
    plat::RealSleepMicroseconds(us);
}

int64_t SleepUntilMicroseconds(int64_t deadline) {
  if (plat::g_backend) return plat::g_backend->SleepUntilMicroseconds(deadline);
  if (plat::g_headless) {
    inspect::AdvanceClock(deadline - inspect::PeekClock());
    return 0;
  }
  return plat::RealSleepUntilMicroseconds(deadline);
}

int ReadKeyboard(uint8_t keys[256]) {
  if (plat::g_backend) {
    plat::g_backend->ReadKeyboard(keys);
  } else {
    for (int i = 0; i < 256; ++i) keys[i] = 0;
  }
  return 0;
}

int ReadPadXInput(int pad, XInputState* state) {
  if (!state) return -1;
  if (pad != 1 || !plat::g_backend) {
    plat::ZeroXInput(state);
    return -1;
  }
  return plat::g_backend->ReadPadXInput(state);
}

int ReadPadDirectInput(int pad, DirectInputState* state) {
  if (!state) return -1;
  if (pad != 1 || !plat::g_backend) {
    plat::ZeroDirectInput(state);
    return -1;
  }
  return plat::g_backend->ReadPadDirectInput(state);
}
