// The natural logarithm's body, fdlibm 5.3's e_log, inline so that the compressor's level in dB,
// taken every sample, runs without a call. Internal to the math library.
#pragma once

#include <cstdint>

#include "fdlibm_words.h"
#include "math_inline.h"

namespace kmath {
namespace detail {

namespace logk {
constexpr double ln2_hi = 6.93147180369123816490e-01;  // 0x3FE62E42 FEE00000
constexpr double ln2_lo = 1.90821492927058770002e-10;  // 0x3DEA39EF 35793C76
constexpr double two54 = 1.80143985094819840000e+16;   // 0x43500000 00000000
constexpr double Lg1 = 6.666666666666735130e-01;       // 0x3FE55555 55555593
constexpr double Lg2 = 3.999999999940941908e-01;       // 0x3FD99999 9997FA04
constexpr double Lg3 = 2.857142874366239149e-01;       // 0x3FD24924 94229359
constexpr double Lg4 = 2.222219843214978396e-01;       // 0x3FCC71C5 1D8E78AF
constexpr double Lg5 = 1.818357216161805012e-01;       // 0x3FC74664 96CB03DE
constexpr double Lg6 = 1.531383769920937332e-01;       // 0x3FC39A09 D078C69F
constexpr double Lg7 = 1.479819860511658591e-01;       // 0x3FC2F112 DF3E5244
constexpr double zero = 0.0;
}  // namespace logk

TARNU_MATH_INLINE double logInline(double x) {
  using namespace logk;
  int32_t hx = hiWord(x);
  const uint32_t lx = loWord(x);
  int32_t k = 0;
  if (hx < 0x00100000) {  // x < 2^-1022
    if ((static_cast<uint32_t>(hx & 0x7fffffff) | lx) == 0)
      return fromBits(0xfff0000000000000ull);  // -inf
    if (hx < 0) return (x - x) / (x - x);      // log(-#) = NaN
    k -= 54;
    x *= two54;  // subnormal: scale up
    hx = hiWord(x);
  }
  if (hx >= 0x7ff00000) return x + x;
  k += (hx >> 20) - 1023;
  hx &= 0x000fffff;
  const int32_t i = (hx + 0x95f64) & 0x100000;
  x = withHiWord(x, static_cast<uint32_t>(hx | (i ^ 0x3ff00000)));  // normalise x or x/2
  k += (i >> 20);
  const double f = x - 1.0;
  if ((0x000fffff & (2 + hx)) < 3) {  // |f| < 2^-20
    if (f == zero) {
      if (k == 0) return zero;
      const double dk = k;
      return dk * ln2_hi + dk * ln2_lo;
    }
    const double R = f * f * (0.5 - 0.33333333333333333 * f);
    if (k == 0) return f - R;
    const double dk = k;
    return dk * ln2_hi - ((R - dk * ln2_lo) - f);
  }
  const double s = f / (2.0 + f);
  const double dk = k;
  const double z = s * s;
  int32_t ii = hx - 0x6147a;
  const double w = z * z;
  const int32_t j = 0x6b851 - hx;
  const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  ii |= j;
  const double R = t2 + t1;
  if (ii > 0) {
    const double hfsq = 0.5 * f * f;
    if (k == 0) return f - (hfsq - s * (hfsq + R));
    return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + dk * ln2_lo)) - f);
  }
  if (k == 0) return f - s * (f - R);
  return dk * ln2_hi - ((s * (f - R) - dk * ln2_lo) - f);
}

}  // namespace detail
}  // namespace kmath
