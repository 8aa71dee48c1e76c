// The replay file: its byte layout, and the reader on damaged, truncated,
// oversized and future-version files (each a clear error, nothing read).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/replay_state.h"
#include "shell/replay.h"
#include "shell/shell_state.h"
#include "tests/support/bytes.h"

namespace {

using test_bytes::Bytes;

// A small replay of every field, and its bytes written out by hand from the
// layout (the CRC-32 computed apart, as zlib computes it).
Replay Sample() {
  Replay r;
  r.randomMode = true;
  r.upJumps = true;
  r.gameVersion = "1.00";
  r.startTime = 0x0102030405060708;
  r.hiScoreAtStart = 1000;
  r.inputBefore = 0x0004;
  r.achievementsAtStart[0] = AchievementNew;
  r.achievementsAtStart[1] = AchievementSeen;
  r.achievementsAtStart[7] = AchievementSeen;
  r.tileClockAtStart = 104;
  r.seeds = {7};
  r.runs = {{0x0004, 200}, {0x1010, 1}};
  r.finalScore = 1234;
  r.finalStage = 2;
  r.finalLives = 1;
  r.frameCount = 201;
  r.end = ReplayEndTitle;
  r.digests = {10, 11, 12, 13};
  return r;
}

// clang-format off
const Bytes kSampleBytes = {
    'Q', 'V', 'R', 'P', 2, 0, 3, 0,                                  // magic, version, flags
    '1', '.', '0', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,          // game version
    8, 7, 6, 5, 4, 3, 2, 1,                                          // start time
    0xE8, 3, 0, 0, 4, 0, 0x09, 0x80, 104, 0, 0, 0,                   // hi-score, input, ...
    1, 0, 0, 0, 7, 0, 0, 0,                                          // one seed
    2, 0, 0, 0, 4, 0, 0xC8, 1, 0x10, 0x10, 1,                        // runs: 200 x right, 1 x ...
    0xD2, 4, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 201, 0, 0, 0, 1,          // score, stage, lives, ...
    4, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0,  // digests
    0x15, 0xA6, 0x47, 0x59,                                          // CRC-32
};
// The same replay as the first format wrote it: no achievements (the field
// at 38 zero), and its own checksum.
const Bytes kVersion1Bytes = {
    'Q', 'V', 'R', 'P', 1, 0, 3, 0,                                  // magic, version, flags
    '1', '.', '0', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,          // game version
    8, 7, 6, 5, 4, 3, 2, 1,                                          // start time
    0xE8, 3, 0, 0, 4, 0, 0, 0, 104, 0, 0, 0,                         // hi-score, input, 0, clock
    1, 0, 0, 0, 7, 0, 0, 0,                                          // one seed
    2, 0, 0, 0, 4, 0, 0xC8, 1, 0x10, 0x10, 1,                        // runs: 200 x right, 1 x ...
    0xD2, 4, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 201, 0, 0, 0, 1,          // score, stage, lives, ...
    4, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0,  // digests
    0x42, 0x82, 0x7F, 0x6D,                                          // CRC-32
};
// clang-format on

bool SameReplay(const Replay& a, const Replay& b) {
  auto runs = [](const Replay& r) {
    std::vector<std::pair<uint16_t, uint32_t>> v;
    for (const ReplayRun& run : r.runs) v.emplace_back(run.input, run.frames);
    return v;
  };
  return a.randomMode == b.randomMode && a.upJumps == b.upJumps && a.gameVersion == b.gameVersion &&
         a.startTime == b.startTime && a.hiScoreAtStart == b.hiScoreAtStart &&
         a.inputBefore == b.inputBefore &&
         std::equal(std::begin(a.achievementsAtStart), std::end(a.achievementsAtStart),
                    std::begin(b.achievementsAtStart)) &&
         a.tileClockAtStart == b.tileClockAtStart && a.seeds == b.seeds && runs(a) == runs(b) &&
         a.finalScore == b.finalScore && a.finalStage == b.finalStage &&
         a.finalLives == b.finalLives && a.frameCount == b.frameCount && a.end == b.end &&
         a.digests == b.digests;
}

TEST(ReplayFormat, WritesTheDocumentedLayout) { EXPECT_EQ(EncodeReplay(Sample()), kSampleBytes); }

// A replay of these runs, its frame count and digests to match.
Replay WithRuns(std::vector<ReplayRun> runs) {
  Replay r = Sample();
  r.runs = std::move(runs);
  r.frameCount = 0;
  for (const ReplayRun& run : r.runs) r.frameCount += run.frames;
  r.digests.assign(ReplayDigestCount(r.frameCount), 0xDEADBEEF);
  return r;
}

// n runs of one frame each, the input changing every frame.
Replay ChangingEveryFrame(uint32_t n) {
  std::vector<ReplayRun> runs(n);
  for (uint32_t i = 0; i < n; ++i) runs[i] = {static_cast<uint16_t>(i % 2 != 0 ? 0x0004 : 0), 1};
  return WithRuns(std::move(runs));
}

TEST(ReplayFormat, ReadsBackWhatItWrote) {
  Replay read;
  std::string error;
  ASSERT_TRUE(DecodeReplay(kSampleBytes.data(), kSampleBytes.size(), &read, &error)) << error;
  EXPECT_TRUE(SameReplay(read, Sample()));
  // A replay of the first format: the same, every achievement locked.
  Replay first;
  ASSERT_TRUE(DecodeReplay(kVersion1Bytes.data(), kVersion1Bytes.size(), &first, &error)) << error;
  Replay locked = Sample();
  std::fill(std::begin(locked.achievementsAtStart), std::end(locked.achievementsAtStart), 0);
  EXPECT_TRUE(SameReplay(first, locked));

  // Every replay the format allows, up to each of its limits.
  auto edited = [](Replay r, std::function<void(Replay&)> edit) {
    edit(r);
    return r;
  };
  struct Case {
    const char* what;
    Replay replay;
  };
  const Case cases[] = {
      // Runs longer than one LEB128 byte, a long game's worth of them.
      {"long runs", WithRuns({{0x0004, 1u << 20}, {0x085F, 127}, {0x0000, 128}})},
      {"the most seeds", edited(Sample(), [](Replay& r) { r.seeds.assign(kMaxReplaySeeds, 9); })},
      {"a run every frame", ChangingEveryFrame(200)},
      {"the most frames", WithRuns({{0x0004, kMaxReplayFrames}})},
      {"no version text", edited(Sample(), [](Replay& r) { r.gameVersion = ""; })},
      {"a version text of 16 bytes",
       edited(Sample(), [](Replay& r) { r.gameVersion = "1.00-0123456789a"; })},
  };
  for (const Case& c : cases) {
    const Bytes bytes = EncodeReplay(c.replay);
    Replay got;
    EXPECT_TRUE(DecodeReplay(bytes.data(), bytes.size(), &got, &error)) << c.what << ": " << error;
    EXPECT_TRUE(SameReplay(got, c.replay)) << c.what;
  }
  // The largest file: 2734997 runs of 3 bytes, their digests, and 301 seeds
  // fill it to the last byte.
  Replay largest = ChangingEveryFrame(2734997);
  largest.seeds.assign(301, 5);
  const Bytes bytes = EncodeReplay(largest);
  EXPECT_EQ(bytes.size(), static_cast<size_t>(kMaxReplayBytes));
  EXPECT_TRUE(DecodeReplay(bytes.data(), bytes.size(), &read, &error)) << error;
  EXPECT_TRUE(SameReplay(read, largest));
}

TEST(ReplayFormat, DigestCountsFollowTheFrames) {
  EXPECT_EQ(ReplayDigestCount(0), 0u);
  EXPECT_EQ(ReplayDigestCount(1), 1u);
  EXPECT_EQ(ReplayDigestCount(60), 1u);
  EXPECT_EQ(ReplayDigestCount(61), 2u);
  EXPECT_EQ(ReplayDigestCount(10800), 180u);
}

// Every way a file can be wrong: the error names what is wrong, and the
// replay handed in keeps what it held.
TEST(ReplayFormat, RefusesDamagedFilesWithAClearError) {
  auto patched = [](std::function<void(Bytes&)> edit) {
    Bytes b = kSampleBytes;
    edit(b);
    return b;
  };
  // The first input run's length (200, bytes 58 and 59) written as these bytes.
  auto firstRunLength = [&patched](Bytes length) {
    return patched([length](Bytes& b) {
      b.erase(b.begin() + 58, b.begin() + 60);
      b.insert(b.begin() + 58, length.begin(), length.end());
    });
  };
  // The 32-bit count at this offset read as 0xFFFFFFFF.
  auto allOnesCount = [&patched](size_t at) {
    return patched([at](Bytes& b) { std::fill_n(b.begin() + at, 4, 0xFF); });
  };
  // The sample's first bytes, up to this many.
  auto cut = [](size_t bytes) { return Bytes(kSampleBytes.begin(), kSampleBytes.begin() + bytes); };
  auto encoded = [](std::function<void(Replay&)> edit) {
    Replay r = Sample();
    edit(r);
    return EncodeReplay(r);
  };
  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;
  };
  const size_t n = kSampleBytes.size();
  const Case cases[] = {
      {"empty", {}, "not a replay file"},
      {"other magic", patched([](Bytes& b) { b[0] = 'P'; }), "not a replay file"},
      {"a save file", Bytes(96, 0), "not a replay file"},
      {"future version", patched([](Bytes& b) { b[4] = 3; }),
       "made by a newer version of the game: replay format 3, and this game reads 2"},
      {"version 0", patched([](Bytes& b) { b[4] = 0; }), "damaged: its format version is 0"},
      {"magic only", cut(4), "truncated: it ends after 4 bytes, inside its header"},
      {"cut in the header", cut(30), "truncated: it ends after 30 bytes, inside its header"},
      {"cut in the seeds", cut(50), "truncated: it ends after 50 bytes, inside its seeds"},
      {"cut in the input", cut(58), "truncated: it ends after 58 bytes, inside its input"},
      {"cut in the game version", cut(12), "truncated: it ends after 12 bytes, inside its header"},
      {"cut inside a run length", cut(62), "truncated: it ends after 62 bytes, inside its input"},
      {"cut after the last run", cut(63), "truncated: it ends after 63 bytes, inside its trailer"},
      {"cut before the ending", cut(79), "truncated: it ends after 79 bytes, inside its trailer"},
      {"cut in the digests", cut(90), "truncated: it ends after 90 bytes, inside its trailer"},
      {"no checksum", Bytes(kSampleBytes.begin(), kSampleBytes.end() - 2),
       "truncated: it ends after 102 bytes, inside its trailer"},
      {"a byte too many", patched([](Bytes& b) { b.push_back(0); }),
       "damaged: 1 bytes follow its end"},
      {"a digest changed", patched([n](Bytes& b) { b[n - 8] ^= 1; }),
       "damaged: its checksum does not match"},
      {"the score changed", patched([](Bytes& b) { b[63] ^= 0x10; }),
       "damaged: its checksum does not match"},
      {"unknown flag", patched([](Bytes& b) { b[6] |= 0x04; }),
       "damaged: unknown flags in its header"},
      {"a first format's zero field set", patched([](Bytes& b) {
         b[4] = 1;
         b[38] = 1;
       }),
       "damaged: its header's zero field is not zero"},
      {"an achievement in no state", patched([](Bytes& b) { b[39] |= 0x30; }),
       "damaged: achievement 6 is in a state no achievement has"},
      {"input bits of no button", encoded([](Replay& r) { r.runs[1].input = 0x2000; }),
       "damaged: input run 1 holds bits that no button has"},
      {"first input of no button", encoded([](Replay& r) { r.inputBefore = 0x0020; }),
       "damaged: its first input holds bits that no button has"},
      {"empty run", encoded([](Replay& r) {
         r.runs.push_back({0, 0});
       }),
       "damaged: input run 2 is empty"},
      {"frames and runs apart", encoded([](Replay& r) { r.frameCount = 200; }),
       "damaged: its frame count 200 is not the length of its input, 201"},
      {"digests missing", encoded([](Replay& r) { r.digests.pop_back(); }),
       "damaged: 3 digests for 201 frames"},
      {"no ending", encoded([](Replay& r) { r.end = 7; }),
       "damaged: it does not say how the game ended"},
      {"too many seeds", encoded([](Replay& r) { r.seeds.assign(kMaxReplaySeeds + 1, 1); }),
       "too large: 4097 seeds, and a replay holds at most 4096"},
      {"too many frames", encoded([](Replay& r) {
         r.runs = {{0, kMaxReplayFrames}, {4, 1}};
         r.frameCount = kMaxReplayFrames + 1;
       }),
       "too large: its input runs for more than 5184000 frames"},
      {"a run count beyond the file", allOnesCount(52), "too large: 4294967295 input runs"},
      // As many runs as a replay may have frames is not too many: the file
      // just does not hold them.
      {"the most runs, beyond the file", patched([](Bytes& b) {
         for (int i = 0; i < 4; ++i) b[52 + i] = static_cast<uint8_t>(kMaxReplayFrames >> (8 * i));
       }),
       "truncated: it ends after 104 bytes, inside its input"},
      {"a seed count beyond the file", allOnesCount(44), "too large: 4294967295 seeds"},
      {"a digest count beyond the file", allOnesCount(80),
       "damaged: 4294967295 digests for 201 frames"},
      {"a run length of more than five bytes", firstRunLength({0x80, 0x80, 0x80, 0x80, 0xC8, 0x01}),
       "damaged: a run length is not a number the format allows"},
      {"a run length beyond 32 bits", firstRunLength({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
       "damaged: a run length is not a number the format allows"},
      // 200 again, padded with bytes of no value
      {"a run length of six bytes", firstRunLength({0xC8, 0x81, 0x80, 0x80, 0x80, 0x00}),
       "damaged: a run length is not a number the format allows"},
      {"a run length of 2^32", firstRunLength({0x80, 0x80, 0x80, 0x80, 0x10}),
       "damaged: a run length is not a number the format allows"},
      {"a run length of 2^32 - 1", firstRunLength({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
       "too large: its input runs for more than 5184000 frames"},
      {"oversized", Bytes(static_cast<size_t>(kMaxReplayBytes) + 1, 'Q'),
       "too large: 8388609 bytes, and a replay is at most 8388608 bytes"},
  };
  for (const Case& c : cases) {
    Replay out;
    out.finalScore = 77;
    std::string error;
    EXPECT_FALSE(DecodeReplay(c.bytes.data(), c.bytes.size(), &out, &error)) << c.what;
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.what << ": " << error;
    EXPECT_EQ(out.finalScore, 77) << c.what << ": a refused file changed the replay";
  }
}

// What the golden test prints when a state line differs: each field whose
// value differs, or that only one line has, in the order of the lines.
TEST(ReplayStateLine, DifferingFieldsAreNamedInTheirOrder) {
  const struct {
    const char* actual;
    const char* expected;
    std::vector<std::string> differences;
  } kCases[] = {
      {"Score=100 Stage=1", "Score=100 Stage=1", {}},
      {"Score=120 Stage=1", "Score=100 Stage=1", {"Score 120 (expected 100)"}},
      {"Score=100 Stage=2", "Score=100 Stage=1", {"Stage 2 (expected 1)"}},
      {"Score=100 Lives=3", "Score=100", {"Lives 3 (not recorded)"}},
      {"Score=100", "Score=100 Lives=3", {"Lives missing (expected 3)"}},
      {"Stage=2 Score=9 New=1",
       "Score=8 Stage=1 Gone=4",
       {"Stage 2 (expected 1)", "Score 9 (expected 8)", "New 1 (not recorded)",
        "Gone missing (expected 4)"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.actual) + " | " + c.expected);
    EXPECT_EQ(DifferingStateFields(c.actual, c.expected), c.differences);
  }
}

// How many files this process has open (Linux; elsewhere always 0).
long OpenFileCount() {
  std::error_code ec;
  long count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
       it.increment(ec))
    ++count;
  return count;
}

TEST(ReplayFormat, FilesAreReadWholeAndWrittenWithoutATemporaryLeft) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("quenda-replay-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "a.qvr").string();
  std::string error;
  ASSERT_TRUE(WriteReplayFile(path, Sample(), &error)) << error;
  EXPECT_EQ(test_bytes::ReadBytes(path), kSampleBytes);
  EXPECT_TRUE(test_bytes::TemporaryFilesIn(dir).empty());
  Replay read;
  ASSERT_TRUE(ReadReplayFile(path, &read, &error)) << error;
  EXPECT_TRUE(SameReplay(read, Sample()));

  EXPECT_FALSE(ReadReplayFile((dir / "none.qvr").string(), &read, &error));
  EXPECT_EQ(error, "cannot open it: No such file or directory");
  EXPECT_FALSE(ReadReplayFile(dir.string(), &read, &error));
  EXPECT_EQ(error, "cannot read it: not a file");
  // An empty file is a file, just not a replay.
  test_bytes::WriteBytes(dir / "empty.qvr", {});
  EXPECT_FALSE(ReadReplayFile((dir / "empty.qvr").string(), &read, &error));
  EXPECT_EQ(error.substr(0, 17), "not a replay file");
#ifdef __linux__  // (files of the Linux kernel)
  // A file holding more than its size says (0 here) is read on to its end.
  EXPECT_FALSE(ReadReplayFile("/proc/self/status", &read, &error));
  EXPECT_EQ(error.substr(0, 17), "not a replay file");
  // A file the system cannot read (here memory at address 0) says so.
  EXPECT_FALSE(ReadReplayFile("/proc/self/mem", &read, &error));
  EXPECT_EQ(error, "cannot read it: Input/output error");
#endif
  // A file on disk beyond the limit is refused without being read whole,
  // and named by its size, however large; one of the limit's size is read.
  const long descriptors = OpenFileCount();
  for (const uintmax_t size : {uintmax_t{kMaxReplayBytes} + 1, uintmax_t{3} << 30}) {
    fs::resize_file(path, size);
    EXPECT_FALSE(ReadReplayFile(path, &read, &error));
    EXPECT_EQ(error, "too large: " + std::to_string(size) + " bytes, and a replay is at most " +
                         std::to_string(kMaxReplayBytes) + " bytes");
  }
  EXPECT_EQ(OpenFileCount(), descriptors);
  fs::resize_file(path, static_cast<uintmax_t>(kMaxReplayBytes));
  EXPECT_FALSE(ReadReplayFile(path, &read, &error));
  EXPECT_EQ(error.find("too large"), std::string::npos) << error;
  // Writing into a folder that is not there fails and says so.
  EXPECT_FALSE(WriteReplayFile((dir / "no" / "b.qvr").string(), Sample(), &error));
  EXPECT_EQ(error, "No such file or directory");
  // A folder in the file's place is not replaced: that fails, and says so.
  const fs::path taken = dir / "taken.qvr";
  fs::create_directories(taken / "inside");
  EXPECT_FALSE(WriteReplayFile(taken.string(), Sample(), &error));
#ifndef _WIN32  // (the reason is in the system's own words)
  EXPECT_EQ(error, "Is a directory");
#endif
  EXPECT_TRUE(fs::is_directory(taken / "inside"));
  EXPECT_TRUE(test_bytes::TemporaryFilesIn(dir).empty());
  fs::remove_all(dir);
}

// Started with its standard input closed, the game gets descriptor 0 for the
// first file it opens: that is a file like any other.
TEST(ReplayFormat, FilesWorkWithTheStandardInputClosed) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("quenda-replay0-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "a.qvr").string();
  const int saved = dup(0);
  close(0);
  std::string writeError, readError;
  const bool written = WriteReplayFile(path, Sample(), &writeError);
  Replay read;
  const bool readBack = ReadReplayFile(path, &read, &readError);
  if (saved >= 0) {
    dup2(saved, 0);
    close(saved);
  }
  EXPECT_TRUE(written) << writeError;
  EXPECT_TRUE(readBack) << readError;
  EXPECT_TRUE(SameReplay(read, Sample()));
  fs::remove_all(dir);
}

}  // namespace
