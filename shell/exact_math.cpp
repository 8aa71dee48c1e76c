// The game's own elementary functions (exact_math.h), in double-double
// arithmetic: a value is an unevaluated sum hi + lo with |lo| <= ulp(hi) / 2.
// Built with floating-point contraction off (no fused multiply-add), so that
// every operation rounds as written on every processor.
#include "shell/exact_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace exact {
namespace {

struct DD {
  double hi, lo;
};

// a + b exactly, as a rounded sum and its error.
DD TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly when |a| >= |b|.
DD FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a * b exactly (Dekker's product, without a fused multiply-add).
DD TwoProduct(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ta = kSplit * a, tb = kSplit * b;
  const double ah = ta - (ta - a), al = a - ah;
  const double bh = tb - (tb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

DD Add(DD a, DD b) {
  const DD s = TwoSum(a.hi, b.hi);
  const DD t = TwoSum(a.lo, b.lo);
  DD r = FastTwoSum(s.hi, s.lo + t.hi);
  return FastTwoSum(r.hi, r.lo + t.lo);
}

DD Neg(DD a) { return {-a.hi, -a.lo}; }

DD Mul(DD a, DD b) {
  const DD p = TwoProduct(a.hi, b.hi);
  return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DD MulD(DD a, double b) {
  const DD p = TwoProduct(a.hi, b);
  return FastTwoSum(p.hi, p.lo + a.lo * b);
}

DD DivD(DD a, double b) {
  const double q1 = a.hi / b;
  const DD p = TwoProduct(q1, b);
  const double q2 = ((a.hi - p.hi) - p.lo + a.lo) / b;
  return FastTwoSum(q1, q2);
}

// The square root of a non-negative double-double: one Newton step from the
// rounded root.
DD Sqrt(DD a) {
  if (a.hi <= 0) return {0, 0};
  const double r = std::sqrt(a.hi);
  const DD rr = TwoProduct(r, r);
  const double correction = ((a.hi - rr.hi) - rr.lo + a.lo) / (2 * r);
  return FastTwoSum(r, correction);
}

double Round(DD a) { return a.hi + a.lo; }

constexpr DD kPi = {3.141592653589793116e+00, 1.224646799147353207e-16};
constexpr DD kHalfPi = {1.570796326794896558e+00, 6.123233995736766036e-17};

constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// pi/2 in three parts of 33 bits: k times each is exact for |k| < 2^20.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;
constexpr double kHalfPi3Tail = 8.47842766036889956997e-32;

// sin(r) and cos(r) for |r| <= pi/4 by their Taylor series, to 1e-33.
DD SinSeries(DD r) {
  const DD r2 = Mul(r, r);
  DD term = r, sum = r;
  for (int n = 1; n <= 14; ++n) {
    term = DivD(Mul(term, r2), -static_cast<double>((2 * n) * (2 * n + 1)));
    sum = Add(sum, term);
  }
  return sum;
}

DD CosSeries(DD r) {
  const DD r2 = Mul(r, r);
  DD term = {1, 0}, sum = {1, 0};
  for (int n = 1; n <= 14; ++n) {
    term = DivD(Mul(term, r2), -static_cast<double>((2 * n - 1) * (2 * n)));
    sum = Add(sum, term);
  }
  return sum;
}

// 2/pi in binary, 32 bits a word: word i holds the bits 32i + 1 to 32i + 32
// after the point. Forty words reach the largest double's exponent.
constexpr uint32_t kTwoOverPiBits[40] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
};

// The 64 bits of a little-endian number of 32-bit limbs from bit `low` up.
uint64_t Bits64(const uint32_t* limbs, int low) {
  const int i = low / 32, shift = low % 32;
  const uint64_t a = limbs[i], b = limbs[i + 1], c = limbs[i + 2];
  if (shift == 0) return a | b << 32;
  return a >> shift | b << (32 - shift) | c << (64 - shift);
}

// x = k * pi/2 + r, |r| <= pi/4, for finite x >= 1e5, in integers: x = m 2^e
// times a window of 2/pi's bits, of which those before it only add multiples
// of 4 (whole turns) and those after it less than 2^-230. The fraction keeps
// 192 bits: no double comes nearer than 2^-61 to a multiple of pi/2.
void ReduceLarge(double x, int* k, DD* r) {
  constexpr int kWindow = 10;  // words of 2/pi
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
  const int e = static_cast<int>(bits >> 52) - 1075;
  const int first = e >= 2 ? (e - 2) / 32 : 0;
  // The product m * window, little-endian, with room for Bits64 to read past it.
  uint32_t product[kWindow + 4] = {};
  for (int offset = 0; offset < 2; ++offset) {
    const uint64_t part = offset == 0 ? m & 0xFFFFFFFF : m >> 32;
    uint64_t carry = 0;
    for (int t = 0; t < kWindow; ++t) {
      const uint64_t sum =
          part * kTwoOverPiBits[first + kWindow - 1 - t] + product[t + offset] + carry;
      product[t + offset] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    product[kWindow + offset] = static_cast<uint32_t>(carry);
  }
  // x * 2/pi = product * 2^-point (mod 4): the two bits above the point are
  // the quadrant, the 192 below it the fraction.
  const int point = 32 * (first + kWindow) - e;
  int quadrant = static_cast<int>(Bits64(product, point) & 3);
  uint64_t fraction[3] = {Bits64(product, point - 64), Bits64(product, point - 128),
                          Bits64(product, point - 192)};
  // A fraction of a half or more is the next quadrant less 1 - fraction (its
  // complement, which the bits dropped below the 192 leave as near).
  const bool negative = fraction[0] >> 63 != 0;
  if (negative) {
    quadrant += 1;
    for (uint64_t& word : fraction) word = ~word;
  }
  // To a double-double, 32 bits (exact in a double) at a time, smallest first.
  DD f = {0, 0};
  constexpr double kScale[6] = {0x1p-32, 0x1p-64, 0x1p-96, 0x1p-128, 0x1p-160, 0x1p-192};
  for (int piece = 5; piece >= 0; --piece) {
    const uint64_t limb = fraction[piece / 2] >> (piece % 2 == 0 ? 32 : 0) & 0xFFFFFFFF;
    f = Add(f, {static_cast<double>(limb) * kScale[piece], 0});
  }
  *k = quadrant;
  *r = Mul(negative ? Neg(f) : f, kHalfPi);
}

// x = k * pi/2 + r with |r| <= about pi/4, for finite x: by three parts of
// pi/2 below 1e5, as the exact products need, and by 2/pi's bits above.
void Reduce(double x, int* k, DD* r) {
  if (std::fabs(x) >= 1e5) {
    ReduceLarge(std::fabs(x), k, r);
    if (x < 0) {
      *k = -*k;
      *r = Neg(*r);
    }
    return;
  }
  const double q = std::nearbyint(x * kTwoOverPi);
  *k = static_cast<int>(q);
  // x - q * pi1 is exact (the terms are near each other and q * pi1 fits).
  DD rem = {x - q * kHalfPi1, 0};
  rem = Add(rem, {-q * kHalfPi2, 0});
  rem = Add(rem, {-q * kHalfPi3, -q * kHalfPi3Tail});
  *r = rem;
}

// sin (cos = false) or cos (cos = true) of x.
double SinOrCos(double x, bool cos) {
  if (x == 0) return cos ? 1.0 : x;
  if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
  int k = 0;
  DD r{};
  Reduce(x, &k, &r);
  const int quadrant = ((k % 4) + 4 + (cos ? 1 : 0)) % 4;
  switch (quadrant) {
    case 0:
      return Round(SinSeries(r));
    case 1:
      return Round(CosSeries(r));
    case 2:
      return Round(Neg(SinSeries(r)));
    default:
      return Round(Neg(CosSeries(r)));
  }
}

// asin(z) for |z| <= 1/2 by its series: z + z^3/6 + 3 z^5/40 + ...
DD AsinSeries(DD z) {
  const DD z2 = Mul(z, z);
  DD power = z, sum = z;
  DD coefficient = {1, 0};  // (2n)! / (4^n (n!)^2)
  for (int n = 1; n <= 60; ++n) {
    coefficient = DivD(MulD(coefficient, 2.0 * n - 1), 2.0 * n);
    power = Mul(power, z2);
    sum = Add(sum, DivD(Mul(coefficient, power), 2.0 * n + 1));
  }
  return sum;
}

}  // namespace

double Sin(double x) { return SinOrCos(x, false); }

double Cos(double x) { return SinOrCos(x, true); }

double Acos(double x) {
  if (!(x >= -1 && x <= 1)) return std::numeric_limits<double>::quiet_NaN();
  if (std::fabs(x) <= 0.5) return Round(Add(kHalfPi, Neg(AsinSeries({x, 0}))));
  // acos(x) = 2 asin(sqrt((1 - x) / 2)) for x > 1/2, and pi less that of -x
  // below -1/2; 1 - |x| is exact there.
  const DD half = {(1 - std::fabs(x)) / 2, 0};
  const DD a = MulD(AsinSeries(Sqrt(half)), 2);
  return Round(x > 0 ? a : Add(kPi, Neg(a)));
}

double Hypot(double x, double y) {
  x = std::fabs(x);
  y = std::fabs(y);
  if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<double>::infinity();
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0 || y == 0) return x + y;
  // Squares far from 1 are scaled by a power of two first (exact both ways),
  // so that they neither overflow nor lose their low bits.
  const double larger = x > y ? x : y;
  double scale = 1;
  if (larger > 0x1p500) {
    scale = 0x1p600;
  } else if (larger < 0x1p-500) {
    scale = 0x1p-600;
  }
  x /= scale;
  y /= scale;
  return Round(Sqrt(Add(TwoProduct(x, x), TwoProduct(y, y)))) * scale;
}

}  // namespace exact
