// Ogg Vorbis decoding for the mixer (audio_ogg.cpp): checking a file held in
// memory, decoding it whole, and a streaming decoder that decodes a window of
// frames at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::audio {

// Sound files are refused above this size: twice the longest piece the game
// plays (its stage music, a little over three minutes) at the highest Vorbis
// bit rate still fits many times over.
constexpr int64_t kMaxSoundFileBytes = 32 << 20;
// The sample rates the mixer resamples from.
constexpr int kMinSoundRate = 8000;
constexpr int kMaxSoundRate = 192000;

// The whole file, or false (with the reason in *why) when it cannot be opened
// or read, or is larger than kMaxSoundFileBytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* why);

// The parts of a Vorbis setup header that decide whether the decoder can run
// it safely, with the bit positions where each field starts (bits counted from
// the start of the packet, least significant bit first, as Vorbis packs them).
struct VorbisSetup {
  struct Book {
    int dim = 0;
    int entries = 0;
    int mapType = 0;
    size_t dimBit = 0;
    size_t mapTypeBit = 0;
    size_t valuesBegin = 0;  // the quantized value list (empty without a mapping)
    size_t valuesEnd = 0;
  };
  struct Residue {
    int type = 0;
    size_t typeBit = 0;
    std::vector<int> books;  // every stage book of every class
  };
  std::vector<Book> books;
  std::vector<Residue> residues;
  size_t bits = 0;  // bits in the packet
};

// Parses a setup header packet up to the end of its residue configurations.
// False when it is not a setup header or is cut short.
bool ParseVorbisSetup(const uint8_t* packet, size_t size, VorbisSetup* out);

// Whether the decoder can run the setup: every codebook that maps entries to
// vectors has at least one dimension. A vector book of dimension 0 passes
// libvorbis's own checks and then divides by zero or loops for ever when a
// packet uses it.
bool SetupIsSound(const VorbisSetup& setup);

struct OggFormat {
  int rate = 0;
  int channels = 0;    // 1 or 2
  int64_t frames = 0;  // decoded length in sample frames
};

// True when `bytes` are a whole, intact Ogg Vorbis file that the mixer can
// play: every page complete with a good checksum and in sequence, the last
// page ending the stream; every setup header sound (SetupIsSound); mono or
// stereo at one rate from kMinSoundRate to kMaxSoundRate throughout.
// False with the reason in *why.
bool ProbeOgg(const std::vector<uint8_t>& bytes, OggFormat* format, std::string* why);

// Decodes the whole file into interleaved samples. False on a decode error.
bool DecodeOgg(const std::vector<uint8_t>& bytes, std::vector<float>* interleaved);

// A decoder over compressed bytes that the caller keeps alive. Frames are
// decoded a window at a time; asking for a frame outside the window seeks.
class OggStream {
 public:
  // Null when the bytes cannot be opened or the first window does not decode.
  static std::unique_ptr<OggStream> Open(const uint8_t* data, size_t size);
  ~OggStream();
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;

  // Frame i's samples (one per channel), or null past the end or on a decode
  // error. After an error every later frame is null too, until a frame
  // before it is asked for (which seeks). Valid until the next call. Does not
  // allocate.
  const float* Frame(int64_t i);

 private:
  struct Impl;
  explicit OggStream(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::audio
