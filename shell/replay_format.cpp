// The replay file: encoding, the careful reader, and the whole-or-nothing
// write (the layout is described in replay.h).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os.h"
#include "platform/platform.h"
#include "shell/file_write.h"
#include "shell/replay.h"

namespace {

constexpr uint8_t kMagic[4] = {'Q', 'V', 'R', 'P'};
// A flag bit outside these two makes ReadHeader refuse the file.
constexpr uint16_t kKnownFlags = kReplayFlagRandomMode | kReplayFlagUpJumps;
// This is the width of the header's version text. EncodeReplay cuts a longer gameVersion at 16
// bytes and pads a shorter one with zero bytes; ReadHeader stops at the first zero byte, or takes
// all 16 when there is none.
constexpr int kVersionBytes = 16;

// Replays start with these four bytes. DecodeReplay compares them before it builds a Reader, so a
// file of another kind gets its own message instead of a header fault.
uint32_t Crc32(const uint8_t* data, size_t size) {
  static const auto table = [] {
    struct Table {
      uint32_t v[256];
    } t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t.v[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  // Each byte is xored into the low byte of the running value, which picks the table entry that
  // replaces the eight bits shifted out.
  for (size_t i = 0; i < size; ++i) c = table.v[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Builds the whole file in memory, every integer little-endian with the lowest byte first.
class Writer {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    for (int i = 0; i < 2; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // This is unsigned LEB128: seven bits per byte from the lowest, with the high bit set on every
  // byte but the last. 300 becomes 0xAC 0x02 and 0 becomes one byte 0x00. A uint32 never needs
  // more than the 5 bytes that Reader::Leb accepts.
  void Leb(uint32_t v) {
    do {
      const uint8_t low = v & 0x7Fu;
      v >>= 7;
      U8(v != 0 ? (low | 0x80u) : low);
    } while (v != 0);
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads fields in order; the first shortage or bad value stops it and keeps
// the sentence that says why.
class Reader {
 public:
  // The Reader keeps only the pointer, so the caller's bytes must outlive it.
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  size_t Offset() const { return pos_; }
  // Only the first failure is kept. After it, Have returns false, so every later read returns 0
  // without moving pos_, and the section readers can go on without checking each step.
  void Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
  }

  uint8_t U8() {
    if (!Have(1)) return 0;
    return data_[pos_++];
  }
  uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
  uint64_t U64() { return Le(8); }
  // An unsigned LEB128 number of at most 5 bytes that fits 32 bits.
  uint32_t Leb() {
    uint64_t v = 0;
    for (int i = 0; i < 5; ++i) {
      if (!Have(1)) return 0;
      const uint8_t b = data_[pos_++];
      v |= static_cast<uint64_t>(b & 0x7Fu) << (7 * i);
      if ((b & 0x80u) == 0) {
        // A fifth byte can carry bits 28 to 34. A value above 32 bits, or a fifth byte that still
        // has its high bit set, falls through to the failure below.
        if (v > 0xFFFFFFFFu) break;
        return static_cast<uint32_t>(v);
      }
    }
    Fail("damaged: a run length is not a number the format allows");
    return 0;
  }
  void Bytes(uint8_t* out, size_t n) {
    if (!Have(n)) return;
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
  }
  // Whether n more bytes are there; otherwise the file counts as truncated.
  bool Have(size_t n) {
    if (!Ok()) return false;
    // This subtraction cannot wrap, because pos_ only advances after Have has confirmed the bytes
    // are there.
    if (size_ - pos_ >= n) return true;
    Fail("truncated: it ends after " + std::to_string(size_) + " bytes, inside its " + part_);
    return false;
  }
  // This names the section in the truncation message. Each section reader sets it before its first
  // read; "header" is the default.
  void Part(const char* part) { part_ = part; }

 private:
  uint64_t Le(int n) {
    if (!Have(static_cast<size_t>(n))) return 0;
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += static_cast<size_t>(n);
    return v;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  const char* part_ = "header";
  std::string error_;
};

// It returns false so that callers can write return SetError(...).
bool SetError(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The file's sections, read in order after the magic and the version; the
// first fault stops the Reader and is kept in it.

void ReadHeader(Reader& in, uint16_t version, Replay* r) {
  const uint16_t flags = in.U16();
  // Unknown bits fail the read, but the known ones are still copied; DecodeReplay drops r on any
  // failure.
  if (in.Ok() && (flags & ~kKnownFlags) != 0) in.Fail("damaged: unknown flags in its header");
  r->randomMode = (flags & kReplayFlagRandomMode) != 0;
  r->upJumps = (flags & kReplayFlagUpJumps) != 0;
  uint8_t versionText[kVersionBytes] = {};
  in.Bytes(versionText, sizeof versionText);
  size_t versionLength = 0;
  while (versionLength < sizeof versionText && versionText[versionLength] != 0) ++versionLength;
  r->gameVersion.assign(reinterpret_cast<const char*>(versionText), versionLength);
  r->startTime = static_cast<int64_t>(in.U64());
  r->hiScoreAtStart = static_cast<int32_t>(in.U32());
  r->inputBefore = in.U16();
  if (in.Ok() && (r->inputBefore & ~kReplayInputMask) != 0)
    in.Fail("damaged: its first input holds bits that no button has");
  const uint16_t achievements = in.U16();
  // In version 1 this field must be zero. In version 2 it holds the packed states.
  if (in.Ok() && version == 1 && achievements != 0)
    in.Fail("damaged: its header's zero field is not zero");
  for (int i = 0; i < 8; ++i) {
    // For example, a field of 0x0009 gives entry 0 the state 1 (new), entry 1 the state 2 (seen),
    // and every other entry 0.
    r->achievementsAtStart[i] = (achievements >> (2 * i)) & 3;
    if (in.Ok() && r->achievementsAtStart[i] == 3)
      in.Fail("damaged: achievement " + std::to_string(i) + " is in a state no achievement has");
  }
  r->tileClockAtStart = static_cast<int32_t>(in.U32());
}

void ReadSeeds(Reader& in, Replay* r) {
  in.Part("seeds");
  const uint32_t seedCount = in.U32();
  if (in.Ok() && seedCount > kMaxReplaySeeds)
    in.Fail("too large: " + std::to_string(seedCount) + " seeds, and a replay holds at most " +
            std::to_string(kMaxReplaySeeds));
  // All 4 * count bytes are confirmed present before any seed is pushed. A large count read from a
  // short file therefore fails as truncated without growing the vector. After a fault the size
  // passed is 0, but Have is still false, so nothing is pushed.
  if (in.Have(size_t{4} * (in.Ok() ? seedCount : 0)))
    for (uint32_t i = 0; i < seedCount; ++i) r->seeds.push_back(in.U32());
}

// The input runs; returns the frames they add up to.
uint64_t ReadInput(Reader& in, size_t size, Replay* r) {
  in.Part("input");
  const uint32_t runCount = in.U32();
  if (in.Ok() && runCount > kMaxReplayFrames)
    in.Fail("too large: " + std::to_string(runCount) + " input runs, more than the " +
            std::to_string(kMaxReplayFrames) + " frames a replay may hold");
  // Every run takes at least 3 bytes: no reserving beyond what the file holds.
  if (in.Ok() && runCount > (size - in.Offset()) / 3) in.Have(size);
  uint64_t frames = 0;
  for (uint32_t i = 0; i < runCount && in.Ok(); ++i) {
    ReplayRun run;
    run.input = in.U16();
    run.frames = in.Leb();
    if (!in.Ok()) break;
    if ((run.input & ~kReplayInputMask) != 0)
      in.Fail("damaged: input run " + std::to_string(i) + " holds bits that no button has");
    else if (run.frames == 0)
      in.Fail("damaged: input run " + std::to_string(i) + " is empty");
    // frames is 64-bit, so adding a length up to 2^32 - 1 cannot wrap before the limit check
    // below.
    frames += run.frames;
    if (in.Ok() && frames > kMaxReplayFrames)
      in.Fail("too large: its input runs for more than " + std::to_string(kMaxReplayFrames) +
              " frames");
    // A run that failed a check is still appended; DecodeReplay discards r in that case.
    r->runs.push_back(run);
  }
  return frames;
}

void ReadTrailer(Reader& in, uint64_t frames, Replay* r) {
  in.Part("trailer");
  r->finalScore = static_cast<int32_t>(in.U32());
  r->finalStage = static_cast<int32_t>(in.U32());
  r->finalLives = static_cast<int32_t>(in.U32());
  r->frameCount = in.U32();
  r->end = in.U8();
  if (in.Ok() && r->frameCount != frames)
    in.Fail("damaged: its frame count " + std::to_string(r->frameCount) +
            " is not the length of its input, " + std::to_string(frames));
  if (in.Ok() && r->end != ReplayEndTitle && r->end != ReplayEndWindowClosed)
    in.Fail("damaged: it does not say how the game ended");
  const uint32_t digestCount = in.U32();
  // For example, a frameCount of 125 must come with 3 digests.
  if (in.Ok() && digestCount != ReplayDigestCount(r->frameCount))
    in.Fail("damaged: " + std::to_string(digestCount) + " digests for " +
            std::to_string(r->frameCount) + " frames");
  if (in.Have(size_t{4} * (in.Ok() ? digestCount : 0)))
    for (uint32_t i = 0; i < digestCount; ++i) r->digests.push_back(in.U32());
}

}  // namespace

const char* GameVersionText() { return "1.00"; }

// There is one sample after each full 60 frames, plus one after the last frame when it is not a
// multiple of 60. So 125 frames give 2 + 1 = 3 digests, 120 give 2, and 0 give 0.
uint32_t ReplayDigestCount(uint32_t frames) {
  return frames / kReplaySampleFrames + (frames % kReplaySampleFrames != 0 ? 1 : 0);
}

uint16_t PackAchievements(const int32_t (&states)[8]) {
  uint16_t packed = 0;
  int shift = 0;
  for (const int32_t state : states) {
    // Masking with 3 keeps an out-of-range state from spilling into its neighbour's bits. For
    // example, states {1, 2, 0, ...} pack to 1 | 2 << 2 = 0x0009.
    packed |= static_cast<uint16_t>((state & 3) << shift);
    shift += 2;
  }
  return packed;
}

// Fields are written in the order the Reader's sections read them. The counts come from the
// vectors' sizes and are not checked against the limits or against frameCount.
std::vector<uint8_t> EncodeReplay(const Replay& r) {
  Writer w;
  for (uint8_t m : kMagic) w.U8(m);
  w.U16(kReplayFormatVersion);
  w.U16(static_cast<uint16_t>((r.randomMode ? kReplayFlagRandomMode : 0) |
                              (r.upJumps ? kReplayFlagUpJumps : 0)));
  for (int i = 0; i < kVersionBytes; ++i)
    w.U8(i < static_cast<int>(r.gameVersion.size()) ? static_cast<uint8_t>(r.gameVersion[i]) : 0);
  w.U64(static_cast<uint64_t>(r.startTime));
  w.U32(static_cast<uint32_t>(r.hiScoreAtStart));
  w.U16(r.inputBefore);
  w.U16(PackAchievements(r.achievementsAtStart));
  w.U32(static_cast<uint32_t>(r.tileClockAtStart));
  w.U32(static_cast<uint32_t>(r.seeds.size()));
  for (uint32_t seed : r.seeds) w.U32(seed);
  w.U32(static_cast<uint32_t>(r.runs.size()));
  for (const ReplayRun& run : r.runs) {
    w.U16(run.input);
    w.Leb(run.frames);
  }
  w.U32(static_cast<uint32_t>(r.finalScore));
  w.U32(static_cast<uint32_t>(r.finalStage));
  w.U32(static_cast<uint32_t>(r.finalLives));
  w.U32(r.frameCount);
  w.U8(r.end);
  w.U32(static_cast<uint32_t>(r.digests.size()));
  for (uint32_t d : r.digests) w.U32(d);
  // The CRC covers every byte written so far, magic included, and is appended last.
  w.U32(Crc32(w.Bytes().data(), w.Bytes().size()));
  return std::move(w.Bytes());
}

bool DecodeReplay(const uint8_t* data, size_t size, Replay* out, std::string* error) {
  // The size is checked before any byte is looked at.
  if (size > static_cast<uint64_t>(kMaxReplayBytes))
    return SetError(error, "too large: " + std::to_string(size) +
                               " bytes, and a replay is at most " +
                               std::to_string(kMaxReplayBytes) + " bytes");
  // memcmp runs only after the size is known to be at least 4, so it never reads past the data.
  if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0)
    return SetError(error, "not a replay file (it does not start with \"QVRP\")");
  Reader in(data, size);
  uint8_t magic[4];
  in.Bytes(magic, sizeof magic);
  const uint16_t version = in.U16();
  // Version 0 and any version above 2 are refused before the header is read. Any other version is
  // passed to ReadHeader for the field at offset 38.
  if (in.Ok() && (version == 0 || version > kReplayFormatVersion))
    return SetError(error, version == 0 ? "damaged: its format version is 0"
                                        : "made by a newer version of the game: replay format " +
                                              std::to_string(version) + ", and this game reads " +
                                              std::to_string(kReplayFormatVersion));
  // Decoding goes into a local so that *out stays unchanged on every failure.
  Replay r;
  ReadHeader(in, version, &r);
  ReadSeeds(in, &r);
  const uint64_t frames = ReadInput(in, size, &r);
  ReadTrailer(in, frames, &r);
  // This is where the checked body ends and the CRC begins; the checksum covers data[0, body).
  const size_t body = in.Offset();
  const uint32_t crc = in.U32();
  if (!in.Ok()) return SetError(error, in.Error());
  if (in.Offset() != size)
    return SetError(error,
                    "damaged: " + std::to_string(size - in.Offset()) + " bytes follow its end");
  // The checksum is checked last. A file with a structural fault therefore reports that fault
  // rather than a checksum mismatch.
  if (crc != Crc32(data, body)) return SetError(error, "damaged: its checksum does not match");
  *out = std::move(r);
  return true;
}

bool ReadReplayFile(const std::string& path, Replay* out, std::string* error) {
  os::FileRefusal refusal = os::FileRefusal::None;
  std::string why;
  // A FIFO or device given as a replay is refused at once, never waited on.
  const int fd = os::OpenForRead(path.c_str(), &refusal, &why);
  if (fd < 0 && refusal == os::FileRefusal::NotAFile)
    return SetError(error, "cannot read it: not a file");
  if (fd < 0) return SetError(error, "cannot open it: " + why);
  const int64_t size = os::RegularFileSizeOf(fd);
  if (size < 0) {
    // errno is saved before CloseFile can change it.
    const int e = errno;
    os::CloseFile(fd);
    return SetError(error, std::string("cannot read it: ") + std::strerror(e));
  }
  if (size > kMaxReplayBytes) {
    os::CloseFile(fd);
    return SetError(error, "too large: " + std::to_string(size) +
                               " bytes, and a replay is at most " +
                               std::to_string(kMaxReplayBytes) + " bytes");
  }
  std::vector<uint8_t> bytes;
  // One byte beyond the limit tells a file that grows while it is read.
  const size_t limit = static_cast<size_t>(kMaxReplayBytes) + 1;
  // The buffer is one byte larger than the reported size. With a size of 100, 101 bytes are asked
  // for. Filling all 101 means the file grew, so the buffer doubles, up to kMaxReplayBytes + 1.
  // Reaching that size makes DecodeReplay refuse the file as too large.
  bytes.resize(std::min(limit, static_cast<size_t>(size) + 1));
  size_t total = 0;
  while (total < bytes.size()) {
    const int64_t n = os::ReadSome(fd, bytes.data() + total, bytes.size() - total);
    if (n < 0) {
      const int e = errno;
      os::CloseFile(fd);
      return SetError(error, std::string("cannot read it: ") + std::strerror(e));
    }
    // At end of file the loop stops. A file that shrank while it was read is decoded as far as it
    // went.
    if (n == 0) break;
    total += static_cast<size_t>(n);
    if (total == bytes.size() && bytes.size() < limit) bytes.resize(std::min(limit, 2 * total));
  }
  os::CloseFile(fd);
  bytes.resize(total);
  return DecodeReplay(bytes.data(), bytes.size(), out, error);
}

bool WriteReplayFile(const std::string& path, const Replay& replay, std::string* error) {
  const std::vector<uint8_t> bytes = EncodeReplay(replay);
  return WriteWholeFile(path, bytes.data(), bytes.size(), error);
}
