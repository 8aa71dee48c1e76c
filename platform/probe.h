// Test and tooling access to the platform: choosing the headless backend,
// driving its virtual clock and scripted input, and looking at pixels and
// sound state. The shipped game does not call these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {
struct Surface;
}

namespace inspect {

// ---- backend choice (platform.cpp) ----
// Call before PlatformInit: no window, no audio device; a virtual clock and
// scripted input instead. Stays selected until UseHeadless(false).
void UseHeadless(bool on = true);
bool IsHeadless();

// ---- headless backend (headless.cpp) ----
// The virtual clock starts at 1000000 us and moves forward by `step` us at
// every NowMicroseconds/NowMilliseconds reading (default 1).
void SetClockStep(int64_t step);
// The real (steady) clock and real sleeps instead of the virtual clock, for
// benchmarks of the frame pacing. Off by default.
void UseRealClock(bool on);
// Virtual microseconds slept (SleepMicroseconds) since PlatformInit.
int64_t SleptMicroseconds();
void AdvanceClock(int64_t us);
// Sets the clock outright (tests that need a known clock reading).
void SetClockTo(int64_t us);
int64_t PeekClock();  // without advancing
// Scripted keyboard: 256 bytes by DirectInput scan code.
void SetKeys(const uint8_t keys[256]);
void SetKey(int scanCode, bool held);
void ReleaseAllKeys();
// Pads: null means "no such pad".
void SetXInputPad(const XInputState* state);
void SetDirectInputPad(const DirectInputState* state);
// The next PumpMessages reports the window closed.
void RequestClose();
// PresentFrame calls so far; every present also mixes 735 frames (1/60 s) of
// audio into the capture (see TakeCapturedAudio).
int64_t PresentCount();
// The back buffer as the last PresentFrame showed it (the game draws into it
// again only during its next frame).
const plat::Surface& LastPresented();
std::string WindowCaption();
void WindowSize(int* w, int* h, bool* windowed);
// Whether the window's picture would be scaled without smoothing.
bool ScalesNearest();
// The room a window's inside has on the headless backend's display, borders
// and panels taken off (WindowScaleThatFits); 0 x 0, the default, is no
// display to ask. Kept until changed, across runs.
void SetDisplayRoom(int w, int h);

// ---- renderer (render.cpp) ----
const plat::Surface* GraphPixels(int32_t handle);  // null if invalid
const plat::Surface& BackBufferPixels();
int32_t CurrentDrawTarget();
// Makes a graph from pixels (tests draw from small fixtures).
int32_t MakeGraphFromPixels(int w, int h, const std::vector<uint32_t>& argb, bool hasAlpha = true);
// Writes a surface or a graph as PNG; false on failure.
bool SavePng(const std::string& path, const plat::Surface& s);
bool SaveGraphPng(const std::string& path, int32_t handle);
// Called at every DrawPart and DrawPartRotated with a non-empty rectangle,
// before anything is clipped or refused: the graph handle as given, the
// source rectangle and where its top-left lands on the target (for a turned
// draw, where it would land unturned and unscaled). Null (the default)
// watches nothing.
struct DrawnPart {
  int32_t handle;
  int sx, sy, w, h;
  int x, y;
};
using DrawPartWatch = void (*)(const DrawnPart& part);
void WatchDrawPart(DrawPartWatch watch);

// ---- mixer (audio.cpp) ----
// plat::MixAudio (internal.h) can be called directly to move the sound on.
struct VoiceInfo {
  bool playing = false;
  bool looping = false;
  int64_t position = 0;  // in source sample frames; a finished buffer is at 0
};
struct SoundInfo {
  bool valid = false;
  int volume = 255;
  double gain = 1.0;         // linear gain from the volume law
  int64_t lengthFrames = 0;  // source sample frames
  int sampleRate = 0;
  int64_t loopPointFrames = 0;
  bool streamed = false;
  std::vector<VoiceInfo> voices;  // one per playback buffer
};
SoundInfo GetSoundInfo(int32_t handle);  // valid false for an invalid handle
// Linear gain of a kit volume (the volume law).
double VolumeToGain(int v);
// Audio mixed by the headless backend since the last call (stereo float).
std::vector<float> TakeCapturedAudio();
// The record of sound operations below is kept only while recording is on
// (off at program start; turning it off empties it). The harness turns it on.
void RecordSoundLog(bool on);
// Every sound operation, one line each, also those refused (handle as given):
//   load <handle or -1> <utf-8 path> <buffers after clamping>
//   play <handle> once|loop start|resume   (loop for PlayLoop, once otherwise)
//   stop <handle>
//   volume <handle> <v as given>
//   looppoint <handle> <milliseconds as given>
//   release <handle>                        (ReleaseHandle of a sound)
//   release all                             (PlatformEnd)
// IsSoundPlaying and the inspect functions are not logged.
const std::vector<std::string>& SoundLog();
void ClearSoundLog();

}  // namespace inspect

namespace inspect {

// ---- SDL backend (sdl_keys.cpp, sdl_backend.cpp) ----
// The DirectInput scan code that a key (by its SDL name: "Left", "Z", ";",
// "Return", "Delete", ...) is reported under, or -1 when it is not mapped.
int ScanCodeForKeyName(const char* sdlKeyName);
// A virtual pad for tests of the SDL backend (after PlatformInit). controller
// true: a game controller (read as XInput); false: a plain joystick with 6
// axes, 1 hat and 12 buttons (read as DirectInput). Returns 0 or -1.
int AttachVirtualPad(bool controller);
void DetachVirtualPad();
// Controller axes: 0 left x, 1 left y, 2 right x, 3 right y, 4 left trigger,
// 5 right trigger; joystick axes 0..5. Values as SDL gives them
// (-32768..32767, y down).
void SetVirtualPadAxis(int axis, int value);
// Controller buttons in SDL's order (0 A, 1 B, 2 X, 3 Y, 4 Back, 5 Guide,
// 6 Start, 7 left stick, 8 right stick, 9 left shoulder, 10 right shoulder,
// 11 d-pad up, 12 down, 13 left, 14 right); joystick buttons 0..11.
void SetVirtualPadButton(int button, bool held);
// Hat bits: 1 up, 2 right, 4 down, 8 left (0 centred).
void SetVirtualPadHat(int bits);
// What the SDL backend's present shows of a picture handed over scaled
// `scale` times, on an output of outW x outH pixels (the window's inside, or
// the display in full screen) that held magenta before: drawn by SDL's
// software renderer into memory, with no window or display, and sampled
// nearest-neighbour as the game always asks. Empty when SDL cannot draw it.
plat::Surface PresentedOnto(const plat::Surface& picture, int scale, int outW, int outH);
// Queues a key event as the window system would send it (by SDL key name);
// the next PumpMessages takes it. SDL's own key state does not change.
void PushKeyEvent(const char* sdlKeyName, bool down);

}  // namespace inspect
