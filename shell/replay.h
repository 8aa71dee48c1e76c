// Replays: every game is recorded from START GAME to its end, and a recorded
// game can be played back frame for frame, in the window or headless, and
// verified against the digests taken while it was played.
//
// The replay file (".qvr"), all integers little-endian:
//
//   header, 44 bytes
//     0   4  magic "QVRP"
//     4   2  format version, 2 (a reader refuses any later one; it reads
//            version 1, which differs only at 38)
//     6   2  flags: 0x1 random mode, 0x2 up jumps; no other bit
//     8  16  game version, text padded with zero bytes
//    24   8  start time, seconds since 1970-01-01 UTC (signed)
//    32   4  hi-score of the game's mode when the game started (signed)
//    36   2  input word held before the game's first frame
//    38   2  the achievements when the game started, 2 bits each, entry i
//            in bits 2i and 2i + 1: 0 locked, 1 new, 2 seen (never 3); the
//            game earns them, so its play back starts from them (zero in a
//            version 1 file: every achievement locked)
//    40   4  the tile animations' clock when the game started (the title
//            left it running; the stage shows it until READY ends)
//   seeds: the seeds the game drew from the clock, in the order drawn
//     u32 count (at most kMaxReplaySeeds), then count x u32
//   input: the input word of every frame, run-length encoded
//     u32 run count, then per run: u16 input word, then the run's length in
//     frames (at least 1) as an unsigned LEB128 number of at most 5 bytes
//   trailer
//     i32 final score, i32 final stage, i32 final lives
//     u32 frame count (the runs add up to it; at most kMaxReplayFrames)
//     u8  how the game ended: 1 back to the title, 2 the window was closed
//     u32 digest count, (frame count + 59) / 60
//     digests, u32 each: the running digest of the game state after frames
//     60, 120, ... and after the last frame
//   u32 CRC-32 (as zlib's) of every byte before it
//
// An input word holds the logical buttons the game read in that frame (the
// Button bits, mask 0x85F) and, as bit 0x1000, the Backspace key, the only
// key a screen of a game reads directly (the pause menu hides while it is
// held). No other bit is set. A file is at most kMaxReplayBytes long.
//
// The running digest absorbs, every 60 frames and after the last, the state
// line of the game (ReplayStateLine, game/replay_state.h): the shell's and the
// actors' globals and a hash of every task group.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr uint16_t kReplayFormatVersion = 2;
constexpr int kReplayHeaderBytes = 44;
constexpr int kReplaySampleFrames = 60;
constexpr uint16_t kReplayInputButtons = 0x085F;
constexpr uint16_t kReplayInputBackspace = 0x1000;
constexpr uint16_t kReplayInputMask = kReplayInputButtons | kReplayInputBackspace;
constexpr uint16_t kReplayFlagRandomMode = 0x1;
constexpr uint16_t kReplayFlagUpJumps = 0x2;
// A day of frames: no game lasts that long, pauses and all.
constexpr uint32_t kMaxReplayFrames = 60u * 60u * 60u * 24u;
constexpr uint32_t kMaxReplaySeeds = 4096;
constexpr int64_t kMaxReplayBytes = int64_t{8} << 20;

enum ReplayEnd : uint8_t { ReplayEndTitle = 1, ReplayEndWindowClosed = 2 };

struct ReplayRun {
  uint16_t input = 0;
  uint32_t frames = 0;
};

struct Replay {
  // header
  bool randomMode = false;
  bool upJumps = false;
  std::string gameVersion;  // at most 16 bytes
  int64_t startTime = 0;
  int32_t hiScoreAtStart = 0;
  uint16_t inputBefore = 0;
  int32_t achievementsAtStart[8] = {};  // AchievementState each
  int32_t tileClockAtStart = 0;
  // body
  std::vector<uint32_t> seeds;
  std::vector<ReplayRun> runs;
  // trailer
  int32_t finalScore = 0;
  int32_t finalStage = 0;
  int32_t finalLives = 0;
  uint32_t frameCount = 0;
  uint8_t end = ReplayEndTitle;
  std::vector<uint32_t> digests;
};

// The achievements as the header's field at 38 holds them: 2 bits each,
// entry i in bits 2i and 2i + 1.
uint16_t PackAchievements(const int32_t (&states)[8]);

// The version text of this build, as written into new replays.
const char* GameVersionText();

// The file's bytes. A replay that breaks the format's limits is written as
// it is; the reader refuses it.
std::vector<uint8_t> EncodeReplay(const Replay& replay);
// Reads a replay from bytes. False, with a sentence saying what is wrong in
// *error, for anything that is not an intact replay of this format or an
// older one; *out is then left as it was.
bool DecodeReplay(const uint8_t* data, size_t size, Replay* out, std::string* error);
bool ReadReplayFile(const std::string& path, Replay* out, std::string* error);
// Written whole or not at all: a temporary file beside it, then a rename.
bool WriteReplayFile(const std::string& path, const Replay& replay, std::string* error);

// The number of digests a replay of that many frames holds.
uint32_t ReplayDigestCount(uint32_t frames);

// ---- the game state the digests are taken from ----

// The line of the game's state that each digest absorbs (ReplayStateLine,
// game/replay_state.h). It reads the globals of every layer, so the program's
// top level hands it in at start-up; without it a digest absorbs nothing.
using StateLineSource = std::string (*)();
void SetReplayStateSource(StateLineSource source);

// ---- recording ----

// Where replays are kept: "replays" in the folder of written files, beside
// the save file (shell/game_files.h).
std::string ReplayFolder();
// Games are recorded unless this is off (a verification, tools).
void SetReplayRecording(bool on);
// At most this many recorded games are kept, besides the best of each mode.
constexpr int kKeptReplays = 20;
// The file written when the last recorded game ended ("" when none, or when
// writing failed).
const std::string& LastReplayWritten();
// The replay of the last recorded game, as it was written.
const Replay& LastRecordedReplay();

// While on, the state line of every sample of a recorded game is kept (the
// golden replays' .state files are written from them).
void KeepRecordedStateLines(bool on);
const std::vector<std::pair<uint32_t, std::string>>& RecordedStateLines();

// ---- playback ----

// What a playback found, filled in as it runs.
struct PlaybackReport {
  uint32_t frames = 0;     // frames played
  bool gameEnded = false;  // the game left its stages by itself
  int32_t score = 0, stage = 0, lives = 0;
  // The first frame whose digest differs from the recorded one (a sample
  // frame), and the last sample frame that matched; -1 when none.
  int64_t firstDifferentFrame = -1;
  int64_t lastEqualFrame = -1;
  std::string why;  // what parted first, in a sentence; empty when nothing did
  // The state line at every sample frame, when asked for.
  std::vector<std::pair<uint32_t, std::string>> samples;
  bool Verified() const { return why.empty(); }
};

struct PlaybackOptions {
  bool keepStateLines = false;
};

// Arms a playback: the next new game takes its settings, seeds and input
// from the replay instead of the clock and the player. The hi-scores, the
// achievements, the mode and the up-jumps setting are given back when the
// playback ends, and the save file is not written while it runs.
void BeginPlayback(const Replay& replay, const PlaybackOptions& options = {});
// Ends it (early or at its end); the report holds what it found.
void EndPlayback();
bool PlaybackActive();
// Whether every recorded frame has been played.
bool PlaybackAtEnd();
const PlaybackReport& LastPlaybackReport();
// The logical buttons that the player really held in the last frame of a
// playback (the game itself gets the recorded ones).
int32_t PlaybackLiveButtons();

// ---- hooks of the frame loop and the scene builder ----

// Before a new game is built.
void ReplayOnNewGame();
// Right after the input of a frame was read.
void ReplayOnInput();
// At the end of every frame that ran.
void ReplayOnFrameEnd();
// When a frame ended with a scene request, before the scene is left.
void ReplayOnSceneRequest(int request);
// A seed from outside the game (the clock): recorded while a game is
// recorded, taken from the replay while one plays back.
uint32_t ReplayOutsideSeed();
// Whether the save file is held back: while a playback runs, and while held
// (a verification writes nothing).
bool ReplayHoldsSaves();
void HoldSaves(bool held);

// Program-start state, nothing recorded or played (tests).
void ResetReplayState();
