// Exact helpers: round half up by bit operations (floor, ceil and fabs are inline in the
// header), plus the correctly rounded square root and the power-of-two scaling fdlibm needs.
#include "fdlibm_words.h"
#include "kmath.h"

namespace kmath {

using detail::bitsOf;
using detail::fromBits;

using detail::kMantissa;
using detail::kSignBit;

double round(double x) {
  const uint64_t magnitude = bitsOf(x) & ~kSignBit;
  if (magnitude == 0 || magnitude >= 0x7ff0000000000000ull) return x;  // zeros, infinities, NaN
  double r = floor(x);
  if (!(x - r < 0.5)) r = r + 1.0;  // x - floor(x) is exact
  if (r == 0.0 && x < 0.0) return -0.0;
  return r;
}

namespace detail {

// Correctly rounded square root: a digit-by-digit integer root of the significand with one
// extra bit, then round to nearest even using the remainder as sticky bit.
double sqrtExact(double x) {
  const uint64_t b = bitsOf(x);
  if ((b & ~kSignBit) == 0) return x;            // sqrt(+-0) = +-0
  if (b & kSignBit) return (x - x) / (x - x);    // negative or -NaN: NaN
  if (b >= 0x7ff0000000000000ull) return x + x;  // +inf, NaN
  int e = static_cast<int>(b >> 52);
  uint64_t m = b & kMantissa;
  if (e == 0) {  // subnormal: normalise
    e = 1;
    while ((m & (1ull << 52)) == 0) {
      m <<= 1;
      --e;
    }
  } else {
    m |= 1ull << 52;
  }
  int exponent = e - 1075;  // x = m * 2^exponent
  if (exponent & 1) {
    m <<= 1;
    exponent -= 1;
  }
  // root = floor(sqrt(m * 2^54)), in [2^53, 2^54).
  uint64_t rem = 0;
  uint64_t root = 0;
  for (int i = 53; i >= 0; --i) {
    const int p = 2 * i;  // bit pair (p + 1, p) of m * 2^54
    const uint64_t pair = p >= 54 ? (m >> (p - 54)) & 3u : 0u;
    rem = (rem << 2) | pair;
    const uint64_t trial = (root << 2) | 1u;
    root <<= 1;
    if (rem >= trial) {
      rem -= trial;
      root |= 1u;
    }
  }
  uint64_t q = root >> 1;
  if ((root & 1u) && (rem != 0 || (q & 1u))) ++q;
  int biased = exponent / 2 + 26 + 1023;
  if (q == (1ull << 53)) {
    q >>= 1;
    ++biased;
  }
  return fromBits((static_cast<uint64_t>(biased) << 52) | (q & kMantissa));
}

// x * 2^n with one rounding, as fdlibm's scalbn.
double scalbn(double x, int n) {
  constexpr double two54 = 1.80143985094819840000e+16;
  constexpr double twom54 = 5.55111512312578270212e-17;
  constexpr double huge = 1.0e+300;
  constexpr double tiny = 1.0e-300;
  int32_t hx = hiWord(x);
  const uint32_t lx = loWord(x);
  int32_t k = (hx & 0x7ff00000) >> 20;
  if (k == 0) {
    if ((lx | static_cast<uint32_t>(hx & 0x7fffffff)) == 0) return x;
    x *= two54;
    hx = hiWord(x);
    k = ((hx & 0x7ff00000) >> 20) - 54;
    if (n < -50000) return tiny * x;
  }
  if (k == 0x7ff) return x + x;
  const double signedHuge = hx < 0 ? -huge : huge;
  const double signedTiny = hx < 0 ? -tiny : tiny;
  k = k + n;
  if (k > 0x7fe) return huge * signedHuge;
  const uint32_t keep = static_cast<uint32_t>(hx) & 0x800fffffu;
  if (k > 0) return withHiWord(x, keep | (static_cast<uint32_t>(k) << 20));
  if (k <= -54) return n > 50000 ? huge * signedHuge : tiny * signedTiny;
  k += 54;
  return withHiWord(x, keep | (static_cast<uint32_t>(k) << 20)) * twom54;
}

}  // namespace detail
}  // namespace kmath
