// The game's own elementary functions (exact_math.h), in double-double
// arithmetic: a value is an unevaluated sum hi + lo with |lo| <= ulp(hi) / 2.
// Built with floating-point contraction off (no fused multiply-add), so that
// every operation rounds as written on every processor.
#include "shell/exact_math.h"

#include <cmath>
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

// x = k * pi/2 + r with |r| <= about pi/4; false when x is too large (or not
// finite) for the three-part reduction.
bool Reduce(double x, int* k, DD* r) {
  if (!(std::fabs(x) < 1e5)) return false;
  const double q = std::nearbyint(x * kTwoOverPi);
  *k = static_cast<int>(q);
  // x - q * pi1 is exact (the terms are near each other and q * pi1 fits).
  DD rem = {x - q * kHalfPi1, 0};
  rem = Add(rem, {-q * kHalfPi2, 0});
  rem = Add(rem, {-q * kHalfPi3, -q * kHalfPi3Tail});
  *r = rem;
  return true;
}

// sin (cos = false) or cos (cos = true) of x.
double SinOrCos(double x, bool cos) {
  if (x == 0) return cos ? 1.0 : x;
  int k = 0;
  DD r{};
  // Angles of a hundred thousand radians and more the game never turns
  // through: the library's value will do for them.
  if (!Reduce(x, &k, &r)) return cos ? std::cos(x) : std::sin(x);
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
