// The recorder and the player of replays, driven by the frame loop's hooks:
// a game is recorded from the build of its first stage to the frame in which
// it leaves for the title (or the window is closed), and a playback feeds a
// recorded game its seeds and input and checks its digests as it goes.
#include "shell/replay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>

#include "platform/platform.h"
#include "shell/fnv.h"
#include "shell/game_files.h"
#include "shell/input.h"
#include "shell/report.h"
#include "shell/save.h"
#include "shell/shell_state.h"

namespace {

enum class Mode { Idle, Recording, Armed, Playing };

struct Session {
  Mode mode = Mode::Idle;
  bool recordingOn = true;
  bool savesHeld = false;
  Replay replay;  // being recorded, or being played
  uint32_t frame = 0;
  uint32_t sampledFrame = 0;
  Fnv1a64 running;
  // playback
  PlaybackOptions options;
  PlaybackReport report;
  size_t seedIndex = 0;
  size_t runIndex = 0;
  uint32_t runUsed = 0;
  int32_t liveButtons = 0;
  // what a playback gives back when it ends
  HiScoreRecord hiScores[2] = {};
  int32_t achievements[8] = {};
  int randomMode = 0;
  bool upJumps = false;
  // the last recorded game
  std::string lastWritten;
  // The last replay write failed (and said so): the next failure says nothing
  // more, and the next write that works says so.
  bool writeFailing = false;
  Replay lastRecorded;
  bool keepLines = false;
  std::vector<std::pair<uint32_t, std::string>> recordedLines;
};

Session& S() {
  static Session s;
  return s;
}

// Kept apart from the session, which a reset clears: the program sets it once.
StateLineSource g_stateSource = nullptr;

uint16_t InputWordNow() {
  return static_cast<uint16_t>((static_cast<uint32_t>(Buttons) & kReplayInputButtons) |
                               (KeyState[kScanBackspace] != 0 ? kReplayInputBackspace : 0));
}

// Takes the state line into the running digest; returns the digest.
uint32_t TakeSample(std::string* line) {
  Session& s = S();
  *line = g_stateSource != nullptr ? g_stateSource() : std::string();
  s.running.Add(line->data(), line->size());
  // A separator, so that two lines never run into one another.
  s.running.AddByte('\n');
  s.sampledFrame = s.frame;
  const uint64_t h = s.running.Value();
  return static_cast<uint32_t>(h >> 32) ^ static_cast<uint32_t>(h);
}

void SampleWhileRecording() {
  Session& s = S();
  std::string line;
  s.replay.digests.push_back(TakeSample(&line));
  if (s.keepLines) s.recordedLines.emplace_back(s.frame, line);
}

void SampleWhilePlaying() {
  Session& s = S();
  std::string line;
  const uint32_t digest = TakeSample(&line);
  if (s.options.keepStateLines) s.report.samples.emplace_back(s.frame, line);
  const size_t index = (s.frame - 1) / kReplaySampleFrames;
  const bool same = index < s.replay.digests.size() && s.replay.digests[index] == digest;
  if (same && s.report.firstDifferentFrame < 0) s.report.lastEqualFrame = s.frame;
  if (!same && s.report.firstDifferentFrame < 0) s.report.firstDifferentFrame = s.frame;
}

void StartRecording() {
  Session& s = S();
  s.replay = Replay{};
  s.replay.randomMode = RandomMode != 0;
  s.replay.upJumps = UpJumps;
  s.replay.gameVersion = GameVersionText();
  s.replay.startTime = static_cast<int64_t>(std::time(nullptr));
  s.replay.hiScoreAtStart = HiScores[RandomMode != 0 ? 1 : 0].score;
  s.replay.inputBefore = InputWordNow();
  std::memcpy(s.replay.achievementsAtStart, Achievements, sizeof Achievements);
  s.replay.tileClockAtStart = TileAnimClock;
  s.frame = 0;
  s.sampledFrame = 0;
  s.running = Fnv1a64{};
  s.recordedLines.clear();
  s.mode = Mode::Recording;
}

// The UTC date and time as YYYYMMDD-HHMMSS, from the calendar arithmetic
// alone: the same text on every system.
std::string FileTimeText(int64_t seconds) {
  using namespace std::chrono;
  const sys_seconds t{std::chrono::seconds{seconds}};
  const sys_days day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::seconds> time{t - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// Keeps the newest recorded games; the best of each mode are other files.
void PruneReplays(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::set<std::string> games;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("game-", 0) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".qvr") == 0)
      games.insert(name);
  }
  while (games.size() > static_cast<size_t>(kKeptReplays)) {
    fs::remove(folder / *games.begin(), ec);
    games.erase(games.begin());
  }
}

void WriteRecording() {
  namespace fs = std::filesystem;
  Session& s = S();
  s.lastWritten.clear();
  s.lastRecorded = s.replay;
  const fs::path folder = ReplayFolder();
  std::error_code ec;
  PrepareWriteFolder();
  fs::create_directories(folder, ec);
  // Named by the start time and numbered on within the second, so that the
  // names sort in the order the games were played (also after the oldest of
  // a second were pruned).
  const std::string stem = "game-" + FileTimeText(s.replay.startTime) + "-";
  int last = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stem, 0) == 0) last = std::max(last, std::atoi(name.c_str() + stem.size()));
  }
  std::string path;
  if (last < 9999) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", last + 1);
    path = (folder / (stem + number + ".qvr")).string();
  }
  std::string error = "too many games in one second";
  if (path.empty() || !WriteReplayFile(path, s.replay, &error)) {
    if (!s.writeFailing)
      std::fprintf(stderr, "quenda-vox: cannot write the replay of this game into %s: %s\n",
                   ShownPath(folder.string()).c_str(), error.c_str());
    s.writeFailing = true;
    return;
  }
  s.lastWritten = path;
  PruneReplays(folder);
  // The game that set its mode's hi-score is kept beside the others.
  bool written = true;
  if (NewRecordFlag && s.replay.finalScore > s.replay.hiScoreAtStart) {
    const fs::path best = folder / (s.replay.randomMode ? "best-random.qvr" : "best-normal.qvr");
    written = WriteReplayFile(best.string(), s.replay, &error);
    if (!written && !s.writeFailing)
      std::fprintf(stderr, "quenda-vox: cannot write the replay %s: %s\n",
                   ShownPath(best.string()).c_str(), error.c_str());
  }
  if (written && s.writeFailing)
    std::fprintf(stderr, "quenda-vox: replays are written into %s again\n",
                 ShownPath(folder.string()).c_str());
  s.writeFailing = !written;
}

void FinishRecording(uint8_t end) {
  Session& s = S();
  if (s.frame != s.sampledFrame) SampleWhileRecording();
  s.replay.finalScore = Score;
  s.replay.finalStage = Stage;
  s.replay.finalLives = Lives;
  s.replay.frameCount = s.frame;
  s.replay.end = end;
  s.mode = Mode::Idle;
  WriteRecording();
}

std::string FrameSentence(const PlaybackReport& r) {
  std::string why =
      "the game parts from the recording by frame " + std::to_string(r.firstDifferentFrame);
  if (r.lastEqualFrame >= 0)
    why += " (its state was last the same at frame " + std::to_string(r.lastEqualFrame) + ")";
  else
    why += " (no sample matched)";
  return why;
}

}  // namespace

void SetReplayStateSource(StateLineSource source) { g_stateSource = source; }

// ---- recording ----

std::string ReplayFolder() { return WrittenFilePath("replays"); }

void SetReplayRecording(bool on) {
  S().recordingOn = on;
  if (!on && S().mode == Mode::Recording) S().mode = Mode::Idle;
}

const std::string& LastReplayWritten() { return S().lastWritten; }
const Replay& LastRecordedReplay() { return S().lastRecorded; }

void KeepRecordedStateLines(bool on) { S().keepLines = on; }

const std::vector<std::pair<uint32_t, std::string>>& RecordedStateLines() {
  return S().recordedLines;
}

// ---- playback ----

void BeginPlayback(const Replay& replay, const PlaybackOptions& options) {
  Session& s = S();
  std::memcpy(s.hiScores, HiScores, sizeof s.hiScores);
  std::memcpy(s.achievements, Achievements, sizeof s.achievements);
  s.randomMode = RandomMode;
  s.upJumps = UpJumps;
  s.replay = replay;
  s.options = options;
  s.report = PlaybackReport{};
  s.seedIndex = 0;
  s.runIndex = 0;
  s.runUsed = 0;
  s.frame = 0;
  s.sampledFrame = 0;
  s.running = Fnv1a64{};
  // The settings that change play, and the record the game was measured
  // against (it decides when the new-record flag goes up).
  RandomMode = replay.randomMode ? 1 : 0;
  UpJumps = replay.upJumps;
  HiScores[RandomMode].score = replay.hiScoreAtStart;
  // The game earns achievements: it starts from those the player had.
  std::memcpy(Achievements, replay.achievementsAtStart, sizeof Achievements);
  ExtraLifeCount = 0;
  s.mode = Mode::Armed;
}

void EndPlayback() {
  Session& s = S();
  if (s.mode != Mode::Armed && s.mode != Mode::Playing) return;
  PlaybackReport& r = s.report;
  if (s.mode == Mode::Playing && s.frame != s.sampledFrame) SampleWhilePlaying();
  r.frames = s.frame;
  r.score = Score;
  r.stage = Stage;
  r.lives = Lives;
  const Replay& rec = s.replay;
  if (r.firstDifferentFrame >= 0) {
    r.why = FrameSentence(r);
  } else if (s.seedIndex > rec.seeds.size()) {
    r.why = "the game drew more seeds than the recording holds";
  } else if (r.frames != rec.frameCount) {
    r.why = "the game ran " + std::to_string(r.frames) + " frames; the recording holds " +
            std::to_string(rec.frameCount);
  } else if (r.score != rec.finalScore) {
    r.why = "final score " + std::to_string(r.score) + "; the recording says " +
            std::to_string(rec.finalScore);
  } else if (s.seedIndex != rec.seeds.size()) {
    r.why = "the game drew " + std::to_string(s.seedIndex) + " seeds; the recording holds " +
            std::to_string(rec.seeds.size());
  }
  std::memcpy(HiScores, s.hiScores, sizeof HiScores);
  std::memcpy(Achievements, s.achievements, sizeof Achievements);
  RandomMode = s.randomMode;
  UpJumps = s.upJumps;
  s.mode = Mode::Idle;
}

bool PlaybackActive() { return S().mode == Mode::Armed || S().mode == Mode::Playing; }

bool PlaybackAtEnd() { return S().mode == Mode::Playing && S().frame >= S().replay.frameCount; }

const PlaybackReport& LastPlaybackReport() { return S().report; }

int32_t PlaybackLiveButtons() { return S().liveButtons; }

// ---- hooks ----

void ReplayOnNewGame() {
  Session& s = S();
  if (s.mode == Mode::Recording) FinishRecording(ReplayEndTitle);
  if (s.mode == Mode::Playing) EndPlayback();
  if (s.mode == Mode::Armed) {
    s.mode = Mode::Playing;
    // The first frame sees these as the buttons of the frame before.
    Buttons = s.replay.inputBefore & kReplayInputButtons;
    TileAnimClock = s.replay.tileClockAtStart;
    return;
  }
  if (s.recordingOn) StartRecording();
}

void ReplayOnInput() {
  Session& s = S();
  if (s.mode == Mode::Recording) {
    const uint16_t word = InputWordNow();
    std::vector<ReplayRun>& runs = s.replay.runs;
    if (!runs.empty() && runs.back().input == word)
      ++runs.back().frames;
    else
      runs.push_back({word, 1});
  } else if (s.mode == Mode::Playing) {
    s.liveButtons = Buttons;
    uint16_t word = 0;
    const std::vector<ReplayRun>& runs = s.replay.runs;
    while (s.runIndex < runs.size() && s.runUsed >= runs[s.runIndex].frames) {
      ++s.runIndex;
      s.runUsed = 0;
    }
    if (s.runIndex < runs.size()) {
      word = runs[s.runIndex].input;
      ++s.runUsed;
    }
    // The keyboard does not reach the game: only what was recorded.
    Buttons = word & kReplayInputButtons;
    std::memset(KeyState, 0, sizeof KeyState);
    KeyState[kScanBackspace] = (word & kReplayInputBackspace) != 0 ? 1 : 0;
  }
}

void ReplayOnFrameEnd() {
  Session& s = S();
  if (s.mode == Mode::Recording) {
    if (s.frame >= kMaxReplayFrames) {
      std::fprintf(stderr, "quenda-vox: this game has run for a day; it is no longer recorded\n");
      s.mode = Mode::Idle;
      return;
    }
    ++s.frame;
    if (s.frame % kReplaySampleFrames == 0) SampleWhileRecording();
  } else if (s.mode == Mode::Playing) {
    ++s.frame;
    if (s.frame % kReplaySampleFrames == 0 || s.frame == s.replay.frameCount) SampleWhilePlaying();
  }
}

void ReplayOnSceneRequest(int request) {
  Session& s = S();
  if (request == SceneNextStage) return;
  if (s.mode == Mode::Recording) {
    if (request == SceneQuit) {
      // Only the closed window quits from inside a game, in a frame that did
      // not run: the last sample is the state as the last frame left it.
      RequestedScene = SceneStay;
      FinishRecording(ReplayEndWindowClosed);
      RequestedScene = request;
    } else {
      FinishRecording(ReplayEndTitle);
    }
  } else if (s.mode == Mode::Playing) {
    s.report.gameEnded = request != SceneQuit;
    EndPlayback();
  }
}

uint32_t ReplayOutsideSeed() {
  Session& s = S();
  if (s.mode == Mode::Playing || s.mode == Mode::Armed) {
    if (s.seedIndex < s.replay.seeds.size()) return s.replay.seeds[s.seedIndex++];
    // Counted past the end: the report names it.
    ++s.seedIndex;
    if (s.report.firstDifferentFrame < 0) s.report.firstDifferentFrame = s.frame;
    return 0;
  }
  const uint32_t seed = static_cast<uint32_t>(NowMilliseconds());
  if (s.mode == Mode::Recording) s.replay.seeds.push_back(seed);
  return seed;
}

bool ReplayHoldsSaves() { return S().savesHeld || PlaybackActive(); }

void HoldSaves(bool held) { S().savesHeld = held; }

void ResetReplayState() { S() = Session{}; }
