// Ogg Vorbis encoding of synthesized sound, for the data tool and the tests.
#pragma once

#include <cstdint>
#include <vector>

// interleaved: frames * channels samples in -1..1. quality: -0.1 (smallest)
// to 1.0. Returns the bytes of a complete Ogg Vorbis file (empty on failure).
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& interleaved, int channels, int rate,
                                     float quality);
