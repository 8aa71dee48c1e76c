// The replay reader on any bytes: DecodeReplay, and ReadReplayFile on the
// same bytes as a file. Besides the sanitizers it checks what replay.h
// promises: a refused input gives a sentence and leaves the replay handed in
// as it was; an accepted one keeps the format's rules (its runs add up to its
// frame count, every input word holds only button bits, one digest per 60
// frames begun), and what the writer makes of it reads back the same and is
// written again byte for byte.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "shell/replay.h"

namespace {

void CheckRules(const Replay& r) {
  uint64_t frames = 0;
  for (const ReplayRun& run : r.runs) {
    FUZZ_CHECK(run.frames > 0);
    FUZZ_CHECK((run.input & ~kReplayInputMask) == 0);
    frames += run.frames;
  }
  FUZZ_CHECK(frames == r.frameCount);
  FUZZ_CHECK(r.frameCount <= kMaxReplayFrames);
  FUZZ_CHECK(r.seeds.size() <= kMaxReplaySeeds);
  FUZZ_CHECK(r.digests.size() == ReplayDigestCount(r.frameCount));
  FUZZ_CHECK((r.inputBefore & ~kReplayInputMask) == 0);
  FUZZ_CHECK(r.gameVersion.size() <= 16);
  FUZZ_CHECK(r.end == ReplayEndTitle || r.end == ReplayEndWindowClosed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterPrivateFolder();
  Replay replay;
  replay.finalScore = -12345;
  std::string error;
  const bool ok = DecodeReplay(data, size, &replay, &error);

  // The same bytes as a file give the same answer.
  fuzz::WriteFile("fuzzed.qvr", data, size);
  Replay fromFile;
  std::string fileError;
  FUZZ_CHECK(ReadReplayFile("fuzzed.qvr", &fromFile, &fileError) == ok);
  FUZZ_CHECK(fileError == error);
  fuzz::RemoveFile("fuzzed.qvr");

  if (!ok) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(replay.finalScore == -12345 && replay.runs.empty() && replay.digests.empty());
    return 0;
  }
  CheckRules(replay);
  FUZZ_CHECK(EncodeReplay(fromFile) == EncodeReplay(replay));
  // Written again: read back alike, and written byte for byte the same.
  const std::vector<uint8_t> written = EncodeReplay(replay);
  Replay again;
  FUZZ_CHECK(DecodeReplay(written.data(), written.size(), &again, &error));
  CheckRules(again);
  FUZZ_CHECK(EncodeReplay(again) == written);
  // The writer's form is the shortest: never longer than what was read.
  FUZZ_CHECK(written.size() <= size);
  return 0;
}
