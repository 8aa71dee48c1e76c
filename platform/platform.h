// The platform kit: everything the game asks of the machine goes through these
// functions. The game never includes SDL, libpng or Vorbis headers itself.
//
// Handles are int32 values above 0. Graphs (images and off-screen targets),
// sounds and open files share one counter, so a handle is never reused within a
// run: a released handle, or a graph discarded by a screen-mode change, stays
// invalid for good. Operations handed an invalid handle do nothing (drawing
// draws nothing, playing plays nothing) and return -1 where they return a value.
//
// All functions are called from the game's one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Program
// ---------------------------------------------------------------------------

// Gives each standard stream (input, output, error) that the program was
// started without a stream onto the null device. Called first in main, before
// anything opens a file: the system hands out the lowest free descriptor, so
// the locked folder or the display's connection would otherwise become
// "standard error", and the first line the game says would go into it.
// (Windows: a windowed program's streams are none of the files it opens;
// nothing to do.)
void OpenMissingStandardStreams();

// From now on, until PlatformEnd, the terminal's hang-up (SIGHUP) no longer
// ends the process but is noted, and the first PumpMessages after PlatformInit
// asks the game to leave. Called first in the game's start-up, before anything
// on disk changes, so that a hang-up never cuts the start-up off halfway.
// PlatformInit does the same. A hang-up the program was started to ignore
// (under nohup) stays ignored.
void CatchHangUpSignal();

// Opens the window (or, with the headless backend, nothing) and the audio
// device. Returns 0, or -1 when the window cannot be made (said in one line
// on stderr). Without an audio device the sound still works silently (said
// once on stderr): every sound operation keeps its state. (The lock that keeps
// a second copy from the same save is the game's own: shell/game_files.h.)
int PlatformInit();
// Closes the window and the audio device and releases every handle.
void PlatformEnd();
// Handles window events. Returns non-zero once the window has been closed,
// and also once the terminal has hung up (SIGHUP, noted from CatchHangUpSignal
// or PlatformInit to PlatformEnd instead of ending the process, a hang-up
// before PlatformInit included) or the connection to the display
// has been lost: the game then leaves as if its window had been closed.
// While the window is minimised, or has lost the keyboard focus after having
// had it, the call does not return until the window is active again (or is
// closed).
int PumpMessages();
// Why PumpMessages asked the game to leave when nobody closed the window (the
// terminal hung up, the display went away), in a few words; "" when it did
// not, and once it has been asked.
std::string QuitReason();

void SetLogFileEnabled(bool enabled);  // there is no log file; kept for symmetry
void SetNarrowCodePage(int codePage);  // narrow text is always UTF-8
void SetWindowCaption(const char* utf8);
// Back buffer size in pixels. Before PlatformInit it sets the first window size;
// after it, it remakes the back buffer and discards every graph handle (sounds
// and files stay). Returns 0.
int SetScreenMode(int width, int height, int colourBits, int refreshRate);
// 1 nearest-neighbour, 0 bilinear: how the back buffer is scaled to a full
// screen display. Windows show the back buffer 1:1.
void SetFullScreenScaling(int nearest, int reserved);
// true: a window of the back buffer's size; false: full screen desktop.
void ChangeWindowMode(bool windowed);
// The largest whole factor, from 1 to `wanted`, by which a window showing
// width x height pixels can be scaled and still fit the usable area of the
// display (the desktop less its panels) with the window's borders, where the
// window system tells them: `wanted` when it fits or when there is no display
// to ask, 1 when nothing does. Before PlatformInit it asks about the display a
// new window opens on, after it about the window's own.
int WindowScaleThatFits(int width, int height, int wanted);

// Call before PlatformInit: no window, no audio device; a clock that moves on
// only as the program reads it or waits, and no keyboard or pad. For a run that nobody watches (a
// replay's verification).
void UseWindowlessPlatform();

// The working folder. Returns 0, or -1 when it does not exist.
int SetWorkingFolder(const char* utf8Path);

// ---------------------------------------------------------------------------
// Folders (system.cpp)
// ---------------------------------------------------------------------------

// The separator of a path's folders as the system writes it, and whether the
// system installs a program's data in share/ beside its bin/ folder (POSIX
// systems do; a Windows program carries its data beside it).
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
constexpr bool kSharedDataBesideBin = false;
#else
constexpr char kPathSeparator = '/';
constexpr bool kSharedDataBesideBin = true;
#endif

// The absolute folder of the running program's file, or "" when unknown.
std::string ProgramFolder();
// Whether the path names a folder, and whether this process may also create
// files in it.
bool IsFolder(const char* utf8Path);
bool IsWritableFolder(const char* utf8Path);
// Makes the folder and every missing folder above it, each private to the
// user (mode 0700 where folders have modes); folders that exist stay as they
// are. Returns 0 when the folder exists afterwards, else -1.
int MakeFolders(const char* utf8Path);
// The folder where the user's programs keep the files they write, each in a
// folder of its own: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share (the home folder from $HOME when that is an absolute path,
// else the user database); on Windows %LOCALAPPDATA%, else %APPDATA%, each
// only when it is an absolute path. "" when none is known. Always absolute.
std::string UserDataFolder();

// ---------------------------------------------------------------------------
// Drawing
//
// Pixels are 32-bit 0xAARRGGBB. The back buffer and off-screen targets made
// without alpha are opaque: their alpha byte is always 255.
//
// Source alpha and "transparency":
//   - Images keep the alpha of their PNG file. When an image is loaded, every
//     pixel whose red, green and blue equal the transparent colour (see
//     SetTransparentColour) gets alpha 0.
//   - Transparency on: a source pixel's alpha a (0..255) is its coverage.
//     a = 0 draws nothing; otherwise the pixel is blended by coverage.
//   - Transparency off: every source pixel counts as a = 255.
//
// Writing one source pixel s onto destination d, per colour channel (0..255):
//   c  = s.channel * multiply.channel / 255, rounded to nearest
//   k  = coverage: a under blend none; a * param / 255 rounded under alpha
//        and additive blend
//   none, alpha: d' = (c * k + d * (255 - k)) / 255, rounded to nearest
//   additive:    d' = min(255, d + c * k / 255 rounded)
// "Rounded" means round half up, computed exactly in integers. With k = 255
// none and alpha copy c; with k = 0 nothing changes. Rectangles and segments
// use the same rules with their colour as s (its alpha byte ignored) and
// a = 255. The alpha byte of the destination follows the same rules with
// c = 255: opaque targets stay opaque; an off-screen target made with alpha
// starts transparent black (0x00000000) and gains coverage where drawn.
//
// Geometry: a pixel (x, y) covers [x, x+1) x [y, y+1); its centre is
// (x + 0.5, y + 0.5). Rectangles are half-open: (x1, y1)-(x2, y2) covers
// x1 <= x < x2, y1 <= y < y2 (x2 <= x1 or y2 <= y1 covers nothing). The clip
// rectangle is half-open too; nothing is ever written outside it, and an
// empty clip (zero width or height) draws nothing.
//
// Further rules:
//   - DrawPartRotated: p lies in the turned rectangle when 0 <= u < w and
//     0 <= v < h. Mirroring turns the column floor(u) into w - 1 - floor(u)
//     (rows likewise). A cosine or sine within 1e-12 of 0, 1 or -1 counts as
//     exactly that, so quarter turns are exact. A scale <= 0 or a coordinate,
//     scale or angle that is not finite draws nothing.
//   - DrawSegment: both ends are pixel centres, (x1 + 0.5, y1 + 0.5) and
//     (x2 + 0.5, y2 + 0.5). The thin line is the integer Bresenham line:
//     with dx = |x2 - x1|, dy = |y2 - y1| and err starting at dx - dy, at
//     each pixel e = 2 err; if e >= -dy, err -= dy and x steps; if e <= dx,
//     err += dx and y steps. The thick one takes the centres whose signed
//     distance e from the line (positive on the left of the direction of
//     travel as seen on screen) satisfies -thickness/2 <= e < thickness/2
//     and whose projection lies from the start line (included) to the end
//     line (excluded), so an axis-parallel segment is exactly `thickness`
//     pixels wide. A segment of length 0, or with a coordinate beyond
//     +-16777216, draws nothing.
//   - A graph drawn onto itself (the draw target as source) reads its pixels
//     as they were before the call.
//   - Releasing the current draw target, or discarding it with a screen-mode
//     change, makes the back buffer the target with the whole of it as clip.
//   - Off-screen targets and images are at most 16384 pixels each way. Any
//     graph, loaded images too, can be the draw target.
//   - SetBlend ignores any other mode. MakeColour and SetTransparentColour
//     clamp each component to 0..255, except that a negative component given
//     to SetTransparentColour turns the colour key off.
// ---------------------------------------------------------------------------

constexpr int32_t BackBuffer = -2;  // SetDrawTarget: the back buffer

enum BlendMode : int { BlendNone = 0, BlendAlpha = 1, BlendAdd = 2 };

// An off-screen target of w x h pixels, usable as a draw target and as a
// source. withAlpha false makes it opaque. Returns a graph handle or -1.
int32_t MakeOffscreen(int w, int h, bool withAlpha);
// Chooses the draw target (an off-screen graph handle or BackBuffer) and resets
// the clip to the whole target. An invalid handle leaves the target unchanged
// and returns -1; otherwise 0.
int SetDrawTarget(int32_t handle);
// Clip rectangle, half-open, in target pixels; cut to the target.
void SetClipRect(int x1, int y1, int x2, int y2);
void ResetClipRect();
// Fills the whole draw target (not only the clip) with opaque black.
void ClearDrawTarget();
// Shows the back buffer, waiting for the vertical blank.
void PresentFrame();

// The image stretched over the half-open rectangle (x1, y1)-(x2, y2) with
// nearest-neighbour sampling: destination pixel centre maps to source
// floor((px + 0.5 - x1) * srcW / (x2 - x1)). x2 < x1 or y2 < y1 mirror.
void DrawStretched(int x1, int y1, int x2, int y2, int32_t handle, bool transparent);
// The rectangle (sx, sy, w, h) of the image with its top-left at (x, y).
// Mirror x flips left-right within the rectangle, mirror y top-bottom. Source
// pixels outside the image are not drawn.
void DrawPart(int x, int y, int sx, int sy, int w, int h, int32_t handle, bool transparent,
              bool mirrorX, bool mirrorY);
// The rectangle (sx, sy, w, h) scaled by `scale`, turned by `angle` radians
// clockwise, centred on (cx, cy). Each destination pixel whose centre p lies in
// the turned rectangle takes the source pixel at
//   u = w/2 + (dx cos a + dy sin a) / scale,  v = h/2 + (-dx sin a + dy cos a) / scale
// with (dx, dy) = p - (cx, cy), floor(u), floor(v) (mirroring applied to u, v).
// At angle 0 and scale 1 with whole-pixel corners this equals DrawPart at
// (cx - w/2, cy - h/2).
void DrawPartRotated(double cx, double cy, int sx, int sy, int w, int h, double scale, double angle,
                     int32_t handle, bool transparent, bool mirrorX, bool mirrorY);
// Filled: the half-open rectangle. Frame: its one-pixel border.
void DrawRectangle(int x1, int y1, int x2, int y2, uint32_t colour, bool filled);
// Thickness 1 or less: the Bresenham line from (x1, y1) towards (x2, y2), the
// end point excluded. Thicker: every pixel whose centre lies within thickness/2
// of the segment, measured perpendicular to it, between its two end lines.
void DrawSegment(int x1, int y1, int x2, int y2, uint32_t colour, int thickness);
// Mode BlendNone, BlendAlpha or BlendAdd; param is clamped to 0..255. Stays
// until changed.
void SetBlend(int mode, int param);
// Per-channel multiplier 0..255 (clamped), applied to every drawn pixel. Stays
// until changed; 255, 255, 255 draws colours as they are.
void SetColourMultiply(int r, int g, int b);
// An opaque colour value 0xFFRRGGBB.
uint32_t MakeColour(int r, int g, int b);
// Pixels of this colour in images loaded from now on become transparent.
// The default is pure green (0, 255, 0).
void SetTransparentColour(int r, int g, int b);
// Size of a graph. Returns 0, or -1 for an invalid handle.
int GetGraphSize(int32_t handle, int* w, int* h);

// Any PNG (palette, grey, RGB, with or without alpha, 1 to 16 bits) into a
// graph handle, or -1 when the file is missing, truncated or corrupt, or
// larger than the game can use: more than kMaxImageSide pixels either way, or
// a file of more than kMaxImageFileBytes.
int32_t LoadImageFile(const char* utf8Path);
int32_t LoadImageFile(const char16_t* path);
// Whether LoadImageFile would take the picture: it is read and decoded
// whole, then let go (no handle is made). When it would not, false, with
// the reason in LoadFailureReason.
bool CanLoadImageFile(const char* utf8Path);
// The game's sheets are a few hundred pixels each way; 4096 is the largest
// texture every graphics card of the game's time could hold.
constexpr int kMaxImageSide = 4096;
// A 4096 x 4096 picture at 16 bits per channel, stored uncompressed, fits.
constexpr int64_t kMaxImageFileBytes = int64_t{160} << 20;

// Why the last LoadImageFile, CanLoadImageFile, LoadSoundFile or file
// operation (OpenFileForRead, ReadFileBytes, ReadFileHead) that failed did
// so, in a few words ("No such file or directory", "not a regular file", "not
// an intact Ogg Vorbis file", ...), for the game's report of the file.
// Successes leave it as it is.
const char* LoadFailureReason();

// Releases a graph, sound or file handle. Returns 0, or -1 if invalid.
int ReleaseHandle(int32_t handle);

// ---------------------------------------------------------------------------
// Sound
//
// The mixer runs at 44100 Hz stereo. A sound handle owns 1 to 3 playback
// buffers: that many plays of it can sound at once. Files whose decoded length
// exceeds 10 seconds are streamed (decoded while they play); shorter ones are
// decoded whole at load. Mono and stereo files of any sample rate play, with
// linear interpolation to 44100 Hz; mono sounds on both sides. All playing
// buffers are added up and each output sample is clamped to -1..1.
// ---------------------------------------------------------------------------

enum PlayType : int { PlayOnce = 1, PlayLoop = 2 };

// Returns a sound handle, or -1 when the file is missing or not Ogg Vorbis.
// buffers is clamped to 1..3. A file counts as Ogg Vorbis only when it is
// whole and intact: nothing but Ogg pages, each complete, with a good checksum
// and in sequence, the last one ending the stream; Vorbis, mono or stereo, one
// rate from 8000 to 192000 Hz throughout; headers that the decoder can run
// and a first packet that decodes; at most 32 MiB. Anything else (truncated,
// damaged, other data) gives -1. Should a streamed file turn out damaged
// further on, its play ends where the decoder fails, as at the end of the
// file.
int32_t LoadSoundFile(const char* utf8Path, int buffers);
int32_t LoadSoundFile(const char16_t* path, int buffers);
// fromStart: the lowest-numbered buffer that is not playing starts from the
// beginning; when all buffers are playing, the one that started longest ago
// is restarted from the beginning.
// !fromStart: the buffer last started plays on from where it stopped (from
// the beginning if it had finished); if it is playing it simply goes on, and
// if no buffer has been started yet, buffer 1 starts from the beginning.
// Either way the play counts as a start of that buffer, and the buffer takes
// playType. A buffer that finishes stops and goes back to its beginning.
// PlayLoop: at the end the sound goes on from its loop point. Returns 0, or
// -1 (nothing done) for an invalid handle or a playType other than PlayOnce
// and PlayLoop.
int PlaySoundHandle(int32_t handle, int playType, bool fromStart);
// Stops every buffer of the handle, keeping their positions. Returns 0 or -1.
int StopSound(int32_t handle);
// v 0..255 (clamped): 50 * log10(v / 255) dB; 0, and anything below -100 dB
// (v of 1 and 2), is silence. Applies at once to every buffer of the handle;
// a new sound has 255. A silent sound still plays on. Returns 0 or -1.
int SetSoundVolume(int v, int32_t handle);
// Where a looping play goes on when it reaches the end, in source sample
// frames: milliseconds * rate / 1000 rounded down; negative counts as 0; the
// default is 0 (the start). Also applies to plays already under way. A loop
// point at or past the end loops to the start. Returns 0 or -1.
int SetSoundLoopPoint(int64_t milliseconds, int32_t handle);
// Whether any buffer of the handle is playing: 1, 0, or -1 if invalid.
int IsSoundPlaying(int32_t handle);
// While the output is paused the mixer gives silence and every playing
// buffer keeps its place; unpausing goes on from there. Sound operations work
// as usual meanwhile. PlatformEnd unpauses.
void SetSoundOutputPaused(bool paused);

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------

// Pad 1 in the XInput layout. buttons: 0 d-pad up, 1 down, 2 left, 3 right,
// 4 Start, 5 Back, 6 left thumb, 7 right thumb, 8 left shoulder, 9 right
// shoulder, 12 A, 13 B, 14 X, 15 Y; 1 = held. Thumb y is positive upwards.
struct XInputState {
  uint8_t buttons[16];
  uint8_t leftTrigger;
  uint8_t rightTrigger;
  int16_t thumbLX, thumbLY, thumbRX, thumbRY;
};

// Pad 1 as a plain joystick: axes -1000..1000 (y positive downwards), hats in
// hundredths of a degree clockwise from up or 0xFFFFFFFF when centred,
// buttons 0x80 when held.
struct DirectInputState {
  int32_t x, y, z, rx, ry, rz;
  int32_t sliders[2];
  uint32_t pov[4];
  uint8_t buttons[32];
};

// keys: 256 bytes indexed by DirectInput scan code, 1 held, 0 not. Returns 0.
int ReadKeyboard(uint8_t keys[256]);
// Pad 1 (pad must be 1) when it is a game controller: 0. Otherwise -1 and the
// state zeroed.
int ReadPadXInput(int pad, XInputState* state);
// Pad 1 when it is a joystick that is no game controller: 0. Otherwise -1 with
// axes and buttons 0 and every hat centred.
int ReadPadDirectInput(int pad, DirectInputState* state);

// ---------------------------------------------------------------------------
// Clocks and random numbers
// ---------------------------------------------------------------------------

// Monotonic. NowMicroseconds is at least 1000000 at its first reading.
int32_t NowMilliseconds();
int64_t NowMicroseconds();
// Gives the processor away for about us microseconds (at least that long,
// often a little more: wake-ups come late, never early). With the headless
// backend's virtual clock the clock simply moves on by us.
void SleepMicroseconds(int64_t us);
// Gives the processor away until NowMicroseconds reads about `deadline`
// (wake-ups come late, never early); returns at once when it has passed.
// Returns how many microseconds after the deadline the thread woke: 0 when it
// did not sleep, and always with the headless backend's virtual clock, which
// moves on to the deadline.
int64_t SleepUntilMicroseconds(int64_t deadline);
// MT19937 seeded as its 1998 reference: mt[0] = seed,
// mt[i] = 69069 * mt[i-1] mod 2^32.
void SeedRandom(uint32_t seed);
// 0..n: (x * (n + 1)) >> 32 for the next tempered 32-bit output x.
int RandomInt(int n);

// ---------------------------------------------------------------------------
// Files and text. "Wide" text is UTF-16 (char16_t).
// ---------------------------------------------------------------------------

// A file handle, or 0 when the file cannot be opened: missing, unreadable, or
// no regular file (a folder, FIFO or device is refused at once, never waited
// on). LoadFailureReason() then says why.
int32_t OpenFileForRead(const char* utf8Path);
int32_t OpenFileForRead(const char16_t* path);
// The size in bytes, or -1.
int64_t FileSizeOf(const char* utf8Path);
int64_t FileSizeOf(const char16_t* path);
// Reads up to n bytes. Returns the count read, or -1 on failure (and
// LoadFailureReason() says why).
int64_t ReadFileBytes(void* buffer, int64_t n, int32_t handle);
// Reads the first n bytes (or fewer, up to the end) of a regular file, as
// OpenFileForRead would open it. Returns the count read; -1 when nothing is at
// that path; -2 when something is there that cannot be read (no permission,
// an I/O error, not a regular file), with LoadFailureReason() saying why.
int64_t ReadFileHead(const char* utf8Path, void* buffer, int64_t n);

// printf-style into a buffer of `capacity` wide characters, always
// terminated, cut to fit. Conversions: %d %i %u %x %X %c %% with flags
// (-, 0, +, space), width and precision, the l and ll length modifiers, and
// %s for a wide (const char16_t*) string. Returns the length written.
int FormatWideN(char16_t* buffer, size_t capacity, const char16_t* format, ...);
template <size_t N, class... Args>
int FormatWide(char16_t (&buffer)[N], const char16_t* format, Args... args) {
  return FormatWideN(buffer, N, format, args...);
}
// 0 when equal; otherwise the sign of the first differing character.
int CompareWide(const char16_t* a, const char16_t* b);
// Leading blanks, an optional sign and decimal digits; 0 without digits.
int ParseWideInt(const char16_t* text);
// UTF-16 to UTF-8 and back (for paths).
size_t WideToUtf8(const char16_t* text, char* out, size_t capacity);
