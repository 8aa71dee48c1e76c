// The game's own elementary functions give the correctly rounded double (the
// expected values come from 300-bit arithmetic), also where a C library
// rounds the other way: the cases below include inputs on which one system's
// library or another's is a bit off, which would part a replay's playback
// from its recording on another system.
#include "shell/exact_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>
#include <utility>
#include <vector>

#include "shell/collision.h"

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
      // Large arguments, reduced by 2/pi's bits: 1e5 where that starts, the
      // double nearest to a multiple of pi/2 (2^-61 from it), the largest
      // double, and two on which the C library of a common system is a bit off.
      {1e5, 0x1.24daa9c527e96p-5, -0x1.ffac3841b3da7p-1},
      {4e6, -0x1.faf3b3a27faf1p-1, 0x1.1ee0f022432c4p-3},
      {123456789, 0x1.faf0521c8dc5cp-1, 0x1.1f4077c91589fp-3},
      {1e22, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},
      {-1e22, 0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},
      {0x1.6ac5b262ca1ffp+849, 1.0, -0x1.14ae72e6ba22fp-61},
      {0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1},
      {0x1.36b4d9323ecc6p+159, 0x1.cfe4521baeccfp-2, -0x1.c872c600aecfap-1},
      {0x1.593d4dcbaab81p+182, 0x1.d46fc252e0b18p-1, -0x1.9d556e7121579p-2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(exact::Sin(c.x), c.sin);
    EXPECT_EQ(exact::Cos(c.x), c.cos);
  }
  EXPECT_TRUE(std::signbit(exact::Sin(-0.0)));
  // No value: the same quiet NaN on every processor (whose own NaNs differ in sign).
  const uint64_t nan = std::bit_cast<uint64_t>(std::numeric_limits<double>::quiet_NaN());
  for (const double x : {INFINITY, -INFINITY, NAN}) {
    EXPECT_EQ(std::bit_cast<uint64_t>(exact::Sin(x)), nan);
    EXPECT_EQ(std::bit_cast<uint64_t>(exact::Cos(x)), nan);
  }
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

// The same bits on every system, over a fixed sweep: edge values, the game's
// ranges and bit patterns of every exponent (the large arguments that need
// 2/pi's bits, the tiny, infinities and NaNs). Each line's digest is that of
// the correctly rounded values (from 2300-bit arithmetic; NaN as the one
// quiet NaN), so another system, another compiler or a build that fuses a
// product and a sum into one rounding fails here by the function's name. The
// last two lines are the game's own use of such sums, built as the game is:
// the angle between two vectors (a dot product and its arc cosine), and
// a * b + c, which a fused multiply-add rounds once instead of twice.

// 64-bit FNV-1a over the values' bits, lowest byte first.
class Digest {
 public:
  void Add(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) hash_ = (hash_ ^ ((bits >> (8 * i)) & 0xFF)) * 0x100000001b3;
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325;
};

// xorshift64, its integers turned into doubles exactly.
class Sweep {
 public:
  explicit Sweep(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Any double: every exponent, both signs, infinities and NaNs.
  double Pattern() { return std::bit_cast<double>(Next()); }
  // A random sign and fraction with this exponent field (clamped to 0..2046).
  double WithExponent(int64_t field) {
    field = std::clamp<int64_t>(field, 0, 2046);
    return std::bit_cast<double>((Next() & 0x800FFFFFFFFFFFFF) | uint64_t(field) << 52);
  }
  // Uniform in [-half, half); half is a power of two.
  double Within(double half) { return static_cast<double>(Next() >> 11) * 0x1p-52 * half - half; }

 private:
  uint64_t state_;
};

constexpr int kSweep = 2048;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

int64_t ExponentField(double x) { return int64_t(std::bit_cast<uint64_t>(x) >> 52 & 0x7FF); }

std::vector<double> SineArguments() {
  std::vector<double> xs = {0.0, -0.0, 0x1p-1074, -0x1p-1074, 0x1p-1022, 1e-8, 0.5, 1, 2, 3, 4, 8,
                            -8, std::nextafter(1e5, 0.0), 1e5, -1e5, 1e6, 0x1p52, 1e15, 1e22, -1e22,
                            1e300, kMax, -kMax, kInf, -kInf, kNaN,
                            // the double nearest to a multiple of pi/2
                            6381956970095103 * 0x1p797};
  for (int k = 1; k <= 16; ++k) {
    const double x = k * 0x1.921fb54442d18p-1;  // k pi/4
    xs.insert(xs.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, kInf)});
  }
  Sweep sweep(0x9E3779B97F4A7C15);
  for (int i = 0; i < kSweep; ++i) xs.push_back(sweep.Within(8));
  for (int i = 0; i < kSweep; ++i) xs.push_back(sweep.Within(0x1p20));
  for (int i = 0; i < kSweep; ++i) xs.push_back(sweep.Within(0x1p24));
  for (int i = 0; i < kSweep; ++i) xs.push_back(sweep.Pattern());
  return xs;
}

std::vector<double> ArcCosineArguments() {
  std::vector<double> xs = {1,
                            -1,
                            0.5,
                            -0.5,
                            std::nextafter(0.5, 0.0),
                            std::nextafter(-0.5, 0.0),
                            std::nextafter(0.5, 1.0),
                            std::nextafter(-0.5, -1.0),
                            std::nextafter(1.0, 0.0),
                            std::nextafter(-1.0, 0.0),
                            0.0,
                            -0.0,
                            0x1p-1074,
                            1e-300,
                            0x1.6a09e667f3bcdp-1,
                            -0x1.6a09e667f3bcdp-1,
                            std::nextafter(1.0, 2.0),
                            std::nextafter(-1.0, -2.0),
                            2,
                            -2,
                            kInf,
                            -kInf,
                            kNaN};
  Sweep sweep(0xD1B54A32D192ED03);
  for (int i = 0; i < kSweep; ++i) xs.push_back(sweep.Within(1));
  for (int i = 0; i < kSweep; ++i) xs.push_back(sweep.WithExponent(int64_t(sweep.Next() % 1023)));
  for (int i = 0; i < 256; ++i) xs.push_back(sweep.Pattern());
  return xs;
}

std::vector<std::pair<double, double>> HypotenuseArguments() {
  const double below500 = std::nextafter(0x1p500, 0.0),
               belowMinus500 = std::nextafter(0x1p-500, 0.0);
  std::vector<std::pair<double, double>> xys = {{0.0, 0.0},
                                                {-0.0, 0.0},
                                                {3, 4},
                                                {kInf, kNaN},
                                                {kNaN, -kInf},
                                                {kNaN, 1},
                                                {-kInf, 0},
                                                {kMax, kMax},
                                                {kMax, 1},
                                                {0x1p-1074, 0x1p-1074},
                                                {0x1p-1022, 0x1p-1074},
                                                {1e-310, 3e-310},
                                                {0x1p500, 0x1p500},
                                                {below500, below500},
                                                {0x1p-500, 0x1p-500},
                                                {belowMinus500, belowMinus500},
                                                {1, 1e-300},
                                                {1, 0x1p-27}};
  Sweep sweep(0x94D049BB133111EB);
  // (One value at a time: the order of a call's arguments is the compiler's.)
  for (int i = 0; i < kSweep; ++i) {
    const double x = sweep.Within(2048);
    xys.emplace_back(x, sweep.Within(2048));
  }
  for (int i = 0; i < kSweep; ++i) {
    const double x = sweep.Pattern();
    xys.emplace_back(x, sweep.WithExponent(ExponentField(x) + int64_t(sweep.Next() % 61) - 30));
  }
  for (int i = 0; i < 256; ++i) {
    const double x = sweep.Pattern();
    xys.emplace_back(x, sweep.Pattern());
  }
  return xys;
}

TEST(ExactMath, SweepDigestsAreThoseOfTheCorrectlyRoundedValues) {
  Digest sin, cos, acos, hypot, angle, mulAdd;
  for (const double x : SineArguments()) {
    sin.Add(exact::Sin(x));
    cos.Add(exact::Cos(x));
  }
  for (const double x : ArcCosineArguments()) acos.Add(exact::Acos(x));
  for (const auto& [x, y] : HypotenuseArguments()) hypot.Add(exact::Hypot(x, y));
  Sweep sweep(0xBF58476D1CE4E5B9);
  for (int i = 0; i < kSweep; ++i) {
    const double ax = sweep.Within(512), ay = sweep.Within(512);
    const double bx = sweep.Within(512), by = sweep.Within(512);
    angle.Add(SignedAngle(ax, ay, bx, by));
    mulAdd.Add(ax * ay + bx);
  }
  const struct {
    const char* name;
    uint64_t digest, expected;
  } lines[] = {
      {"exact::Sin", sin.value(), 0xa967feeb2790bfe7},
      {"exact::Cos", cos.value(), 0x4fe55f936172d375},
      {"exact::Acos", acos.value(), 0xbee8df0f92a9dd7a},
      {"exact::Hypot", hypot.value(), 0x21105e506fe465ca},
      {"SignedAngle", angle.value(), 0x25aa2172cc9c3ffd},
      {"a * b + c", mulAdd.value(), 0x873e801d2c7db99e},
  };
  for (const auto& line : lines) {
    EXPECT_EQ(line.digest, line.expected)
        << line.name << ": 0x" << std::hex << line.digest << " instead of 0x" << line.expected;
  }
}

}  // namespace
