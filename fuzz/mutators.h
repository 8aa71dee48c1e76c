// Mutators for the image and sound targets. Plain byte mutations of a PNG or
// Ogg file almost never get past the format's own checksums (every PNG chunk
// carries a CRC-32, every Ogg page one too), so these mutate the file through
// libFuzzer's mutator and then put the checksums right, or mutate one chunk,
// the decompressed picture data or one Ogg packet and build the file around
// it again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Rewrites the CRC of every whole chunk after the 8-byte signature.
void FixPngCrcs(uint8_t* data, size_t size);
// Rewrites the checksum of every whole Ogg page.
void FixOggChecksums(uint8_t* data, size_t size);

// LLVMFuzzerCustomMutator / LLVMFuzzerCustomCrossOver bodies. With
// QUENDA_FUZZ_PLAIN_MUTATOR set in the environment they do what libFuzzer
// does without custom mutators (its byte mutations, and a head of one input
// joined to a tail of the other) and repair nothing: the baseline the
// repairing mutators are measured against.
size_t MutatePng(uint8_t* data, size_t size, size_t maxSize, unsigned seed);
size_t CrossOverPng(const uint8_t* a, size_t sizeA, const uint8_t* b, size_t sizeB, uint8_t* out,
                    size_t maxOut, unsigned seed);
size_t MutateOgg(uint8_t* data, size_t size, size_t maxSize, unsigned seed);
size_t CrossOverOgg(const uint8_t* a, size_t sizeA, const uint8_t* b, size_t sizeB, uint8_t* out,
                    size_t maxOut, unsigned seed);

}  // namespace fuzz
