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

// The whole file, or false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out);

struct OggFormat {
  int rate = 0;
  int channels = 0;    // 1 or 2
  int64_t frames = 0;  // decoded length in sample frames
};

// True when `bytes` are a whole, intact Ogg Vorbis file: every page complete
// with a good checksum and in sequence, the last page ending the stream, mono
// or stereo, one rate and channel count throughout.
bool ProbeOgg(const std::vector<uint8_t>& bytes, OggFormat* format);

// Decodes the whole file into interleaved samples. False on a decode error.
bool DecodeOgg(const std::vector<uint8_t>& bytes, std::vector<float>* interleaved);

// A decoder over compressed bytes that the caller keeps alive. Frames are
// decoded a window at a time; asking for a frame outside the window seeks.
class OggStream {
 public:
  // Null when the bytes cannot be opened. Decodes the first window.
  static std::unique_ptr<OggStream> Open(const uint8_t* data, size_t size);
  ~OggStream();
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;

  // Frame i's samples (one per channel), or null past the end or on a decode
  // error. Valid until the next call. Does not allocate.
  const float* Frame(int64_t i);

 private:
  struct Impl;
  explicit OggStream(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::audio
