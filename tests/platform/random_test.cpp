#include <gtest/gtest.h>

#include <cstdint>

#include "platform/platform.h"

namespace {

// First tempered outputs of MT19937 seeded with the 69069 recurrence,
// computed independently (CPython's Mersenne Twister loaded with the same
// 624-word state).
struct SeedCase {
  uint32_t seed;
  uint32_t outputs[5];
};

constexpr SeedCase kSeeds[] = {
    {3, {0x9c1459ba, 0x96f2632b, 0xefbbc7ca, 0x8c1c7d37, 0xf712d339}},
    {4357, {0xd13c8af5, 0xffc27482, 0x82a6958b, 0x21ac240a, 0x09110bba}},
};

TEST(Random, FirstOutputsOfKnownSeeds) {
  for (const SeedCase& c : kSeeds) {
    SeedRandom(c.seed);
    // RandomInt(0x7fffffff) is (x * 2^31) >> 32, the output without its lowest bit.
    for (uint32_t x : c.outputs)
      EXPECT_EQ(RandomInt(0x7fffffff), static_cast<int>(x >> 1)) << c.seed;
  }
}

TEST(Random, ChunkNumbersOfSeedThree) {
  SeedRandom(3);
  const int expected[] = {4, 4, 6, 3, 6};  // (x * 7) >> 32 of the outputs above
  for (int e : expected) EXPECT_EQ(RandomInt(6), e);
}

TEST(Random, ReseedingRepeatsTheSequence) {
  SeedRandom(8);
  int first[20];
  for (int& v : first) v = RandomInt(1000);
  SeedRandom(8);
  for (int v : first) EXPECT_EQ(RandomInt(1000), v);
}

TEST(Random, StaysWithinZeroToN) {
  SeedRandom(12345);
  for (int n : {0, 1, 6, 255}) {
    bool sawZero = false, sawN = false;
    for (int i = 0; i < 5000; ++i) {
      const int v = RandomInt(n);
      ASSERT_GE(v, 0);
      ASSERT_LE(v, n);
      sawZero |= v == 0;
      sawN |= v == n;
    }
    EXPECT_TRUE(sawZero && sawN) << n;
  }
}

}  // namespace
