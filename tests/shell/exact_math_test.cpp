// The game's own elementary functions give the correctly rounded double (the
// expected values come from 300-bit arithmetic), also where a C library
// rounds the other way: the cases below include inputs on which one system's
// library or another's is a bit off, which would part a replay's playback
// from its recording on another system.
#include "shell/exact_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ExactMath, SineAndCosineAreCorrectlyRounded) {
  struct Case {
    double x, sin, cos;
  };
  const Case cases[] = {
      {0x1.733760fa9f180p+1, 0x1.e9baa1c2dfaa3p-3, -0x1.f1256d3cf0bf9p-1},
      {0x1.e24d1c1f81678p+2, 0x1.e6535d2769ad5p-1, 0x1.40322debb85c5p-2},
      {-0x1.50f6d1bbaa7c8p+1, -0x1.f30db26ba7667p-2, -0x1.bf14719f905ebp-1},
      {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -1.0},  // pi
      {0x1.921fb54442d18p+0, 1.0, 0x1.1a62633145c07p-54},   // pi/2
      {3.0, 0x1.210386db6d55bp-3, -0x1.fae04be85e5d2p-1},
      {-2.5, -0x1.326af0dcfcab1p-1, -0x1.9a2f7ef858b7dp-1},
      {1e-10, 1e-10, 1.0},
      {0.0, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(exact::Sin(c.x), c.sin);
    EXPECT_EQ(exact::Cos(c.x), c.cos);
  }
  EXPECT_TRUE(std::signbit(exact::Sin(-0.0)));
}

TEST(ExactMath, ArcCosineIsCorrectlyRounded) {
  struct Case {
    double x, acos;
  };
  const Case cases[] = {
      {0x1.e1913544c27bep-1, 0x1.62d59f8e8ef03p-2},
      {0x1.bf15f55460d24p-1, 0x1.04a07296c5ddbp-1},
      {0x1.e0cdcdfd713bcp-1, 0x1.674d6afac81e3p-2},
      {1.0, 0.0},
      {-1.0, 0x1.921fb54442d18p+1},
      {0.5, 0x1.0c152382d7366p+0},
      {-0.75, 0x1.359d26f93b6c3p+1},
      {0.0, 0x1.921fb54442d18p+0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(exact::Acos(c.x), c.acos);
  }
  EXPECT_TRUE(std::isnan(exact::Acos(1.0000000000000002)));
  EXPECT_TRUE(std::isnan(exact::Acos(-2.0)));
}

TEST(ExactMath, HypotenuseIsCorrectlyRounded) {
  struct Case {
    double x, y, hypot;
  };
  const Case cases[] = {
      {-0x1.9087743e08918p+9, 0x1.5fe2474bb2670p+8, 0x1.b57811b7ec864p+9},
      {-0x1.761938ab87c10p+7, -0x1.63fb34fe60ef0p+9, 0x1.700fd57ab9713p+9},
      {-0x1.c8db8eb6da26cp+10, -0x1.d74f5d33cae28p+7, 0x1.cca3fcb7780b2p+10},
      {3.0, 4.0, 5.0},
      {-5.0, 12.0, 13.0},
      {0.0, -7.5, 7.5},
      {1.0, 1.0, 0x1.6a09e667f3bcdp+0},  // a unit side is no zero side
      // Squares beyond the range of doubles, and below it.
      {0x1.7e43c8800759cp+996, 0x1.7e43c8800759cp+996, 0x1.0e4d50f99b211p+997},
      {0x1.01297d23ab683p-995, 0x1.56e1fc2f8f359p-995, 0x1.ac9a7b3b7302fp-995},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(exact::Hypot(c.x, c.y), c.hypot);
    EXPECT_EQ(exact::Hypot(c.y, c.x), c.hypot);
  }
  EXPECT_EQ(exact::Hypot(INFINITY, NAN), INFINITY);
  EXPECT_TRUE(std::isnan(exact::Hypot(NAN, 1.0)));
}

}  // namespace
