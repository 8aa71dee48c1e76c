// MT19937 with the seeding of its 1998 reference implementation, so that
// stages drawn from fixed seeds come out the same everywhere.
#include <cstdint>

#include "platform/platform.h"

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
uint32_t g_mt[kN];
int g_index = kN + 1;  // not seeded yet

void Seed(uint32_t seed) {
  g_mt[0] = seed;
  for (int i = 1; i < kN; ++i) g_mt[i] = 69069u * g_mt[i - 1];
  g_index = kN;
}

uint32_t Next() {
  if (g_index >= kN) {
    if (g_index == kN + 1) Seed(4357);  // the reference's default seed
    for (int i = 0; i < kN; ++i) {
      const uint32_t y = (g_mt[i] & 0x80000000u) | (g_mt[(i + 1) % kN] & 0x7fffffffu);
      g_mt[i] = g_mt[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    }
    g_index = 0;
  }
  uint32_t y = g_mt[g_index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace

void SeedRandom(uint32_t seed) { Seed(seed); }

int RandomInt(int n) {
  const uint64_t x = Next();
  if (n < 0) return 0;
  return static_cast<int>((x * (static_cast<uint64_t>(n) + 1)) >> 32);
}
