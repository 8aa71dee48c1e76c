// The headless backend: no window and no audio device. A virtual clock,
// scripted keyboard and pads, and a capture of the mixed sound, so that tests
// run the real game deterministically.
#include <cstring>
#include <optional>

#include "platform/internal.h"
#include "platform/probe.h"

namespace plat {
namespace {

// Each Init puts the virtual clock back to this value, so every run reads the same times.
constexpr int64_t kClockStart = 1000000;
// 44100 / 60 = 735 frames, so each present stands for one sixtieth of a second of sound.
constexpr int kFramesPerPresent = kMixRate / 60;                          // 735
// 44100 × 2 × 30 = 2,646,000 interleaved floats.
constexpr size_t kCaptureLimit = static_cast<size_t>(kMixRate) * 2 * 30;  // 30 s of stereo

struct HeadlessState {
  int64_t clock = kClockStart;
  // Each HeadlessClockRead moves the clock on by this many microseconds.
  int64_t step = 1;
  bool realClock = false;  // the steady clock instead of the virtual one (benchmarks)
  int64_t slept = 0;       // virtual microseconds slept since the backend started
  uint8_t keys[256] = {};
  // Empty means no pad: reads then zero the caller's state and return -1.
  std::optional<XInputState> xinput;
  std::optional<DirectInputState> dinput;
  // RequestClose sets the request; the next PumpMessages turns it into closed and returns 1 from
  // then on.
  bool closeRequested = false;
  bool closed = false;
  int64_t presents = 0;
  std::string caption;
  WindowConfig config;
  int roomW = 0, roomH = 0;  // the usable display area; 0 x 0: no display
  std::vector<float> capture;
  std::vector<float> scratch;
};

HeadlessState& State() {
  static HeadlessState state;
  return state;
}

class HeadlessBackend final : public Backend {
 public:
  int Init(const WindowConfig& cfg) override {
    HeadlessState& s = State();
    // Each run starts from the same clock, with nothing held.
    s.clock = kClockStart;
    s.slept = 0;
    s.closeRequested = false;
    s.closed = false;
    s.presents = 0;
    s.capture.clear();
    s.config = cfg;
    s.caption = cfg.caption;
    // Keys, pads, step, clock choice and display room are kept across Init.
    return 0;
  }
  void Shutdown() override {}
  int PumpMessages() override {
    HeadlessState& s = State();
    if (s.closeRequested) s.closed = true;
    return s.closed ? 1 : 0;
  }
  // The picture is ignored; only the count and the mixed sound are kept.
  void Present(const Surface&, int) override {
    HeadlessState& s = State();
    ++s.presents;
    s.scratch.resize(static_cast<size_t>(kFramesPerPresent) * 2);
    MixAudio(s.scratch.data(), kFramesPerPresent);
    // Capture grows by 1470 floats per present and 2,646,000 = 1800 × 1470, so dropping one
    // present's worth keeps it at or under the limit, oldest sound first.
    if (s.capture.size() + s.scratch.size() > kCaptureLimit) {
      // Keep the newest sound only.
      s.capture.erase(s.capture.begin(),
                      s.capture.begin() + static_cast<std::ptrdiff_t>(s.scratch.size()));
    }
    s.capture.insert(s.capture.end(), s.scratch.begin(), s.scratch.end());
  }
  void ApplyWindowConfig(const WindowConfig& cfg) override { State().config = cfg; }
  void SetCaption(const std::string& caption) override { State().caption = caption; }
  int64_t NowMicroseconds() override {
    return State().realClock ? SteadyMicroseconds() : HeadlessClockRead();
  }
  void SleepMicroseconds(int64_t us) override {
    if (State().realClock) {
      RealSleepMicroseconds(us);
    } else {
      inspect::AdvanceClock(us);
      State().slept += us;
    }
  }
  int64_t SleepUntilMicroseconds(int64_t deadline) override {
    if (State().realClock) return RealSleepUntilMicroseconds(deadline);
    // The virtual clock jumps straight to the deadline, so it is never late and 0 is returned; a
    // deadline already passed leaves the clock as it is.
    if (deadline > State().clock) {
      State().slept += deadline - State().clock;
      State().clock = deadline;
    }
    return 0;
  }
  void ReadKeyboard(uint8_t keys[256]) override { std::memcpy(keys, State().keys, 256); }
  int ReadPadXInput(XInputState* out) override {
    if (!State().xinput) {
      ZeroXInput(out);
      return -1;
    }
    *out = *State().xinput;
    return 0;
  }
  int ReadPadDirectInput(DirectInputState* out) override {
    if (!State().dinput) {
      ZeroDirectInput(out);
      return -1;
    }
    *out = *State().dinput;
    return 0;
  }
};

}  // namespace

// The reading is taken before the step: with step 1 from the start, reads give 1000000, 1000001
// and so on.
int64_t HeadlessClockRead() {
  HeadlessState& s = State();
  const int64_t now = s.clock;
  s.clock += s.step;
  return now;
}

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

bool HeadlessWindowRoom(int* w, int* h) {
  const HeadlessState& s = State();
  if (s.roomW <= 0 || s.roomH <= 0) return false;
  *w = s.roomW;
  *h = s.roomH;
  return true;
}

}  // namespace plat

namespace inspect {

using plat::State;

// A negative step becomes 0, which freezes the clock except for sleeps and explicit moves.
void SetClockStep(int64_t step) { State().step = step < 0 ? 0 : step; }
void UseRealClock(bool on) { State().realClock = on; }
int64_t SleptMicroseconds() { return State().slept; }
void AdvanceClock(int64_t us) {
  if (us > 0) State().clock += us;
}
void SetClockTo(int64_t us) { State().clock = us; }
int64_t PeekClock() { return State().clock; }
void SetKeys(const uint8_t keys[256]) { std::memcpy(State().keys, keys, 256); }
void SetKey(int scanCode, bool held) {
  if (scanCode >= 0 && scanCode < 256) State().keys[scanCode] = held ? 1 : 0;
}
void ReleaseAllKeys() { std::memset(State().keys, 0, 256); }
void SetXInputPad(const XInputState* state) {
  if (state)
    State().xinput = *state;
  else
    State().xinput.reset();
}
void SetDirectInputPad(const DirectInputState* state) {
  if (state)
    State().dinput = *state;
  else
    State().dinput.reset();
}
void RequestClose() { State().closeRequested = true; }
int64_t PresentCount() { return State().presents; }
// The back buffer as drawn now, not a copy kept by Present.
const plat::Surface& LastPresented() { return plat::BackBufferSurface(); }
std::string WindowCaption() { return State().caption; }
void WindowSize(int* w, int* h, bool* windowed) {
  const plat::WindowConfig& c = State().config;
  if (w) *w = c.width;
  if (h) *h = c.height;
  if (windowed) *windowed = c.windowed;
}
bool ScalesNearest() { return plat::ScalesNearest(State().config); }
void SetDisplayRoom(int w, int h) {
  State().roomW = w;
  State().roomH = h;
}
// The swap hands over all captured sound and leaves the capture empty, so the next call gets only
// newer sound.
std::vector<float> TakeCapturedAudio() {
  std::vector<float> out;
  out.swap(State().capture);
  return out;
}

}  // namespace inspect
