// FNV-1a over 64 bits: the hash of a replay's running digest and of the task
// groups in the game's state line (shell/replay.h). One definition for both,
// since the digests stored in replay files depend on every bit of it.
#pragma once

#include <cstddef>
#include <cstdint>

class Fnv1a64 {
 public:
  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) AddByte(p[i]);
  }
  void AddByte(uint8_t byte) { hash_ = (hash_ ^ byte) * kPrime; }
  // The value's bytes as they are in memory (little-endian on every system
  // the game is built for).
  template <class T>
  void AddValue(const T& value) {
    Add(&value, sizeof value);
  }
  uint64_t Value() const { return hash_; }

 private:
  static constexpr uint64_t kBasis = 0xcbf29ce484222325ull;
  static constexpr uint64_t kPrime = 0x100000001b3ull;
  uint64_t hash_ = kBasis;
};
