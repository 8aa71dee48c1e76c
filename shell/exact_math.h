// The game's own sine, cosine, arc cosine and hypotenuse: the same bits on
// every processor and system. The C library's functions differ in their last
// bit between systems (and so would every replay's digest); these compute
// with about 100 bits from +, -, *, / and the square root alone, which IEEE
// arithmetic rounds the same everywhere, and integers, and round once at the
// end: the nearest double, as a correctly rounding library gives, for every
// argument. A NaN result is always the same quiet NaN.
#pragma once

namespace exact {

// Any finite x, however large.
double Sin(double x);
double Cos(double x);
// x in [-1, 1]; NaN outside.
double Acos(double x);
double Hypot(double x, double y);

}  // namespace exact
