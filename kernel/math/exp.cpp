// exp(x): fdlibm 5.3's e_exp algorithm, except that exp(1) is e rounded to nearest.
#include "fdlibm_words.h"
#include "kmath.h"

namespace kmath {

using namespace detail;

namespace {
constexpr double one = 1.0;
constexpr double halF[2] = {0.5, -0.5};
constexpr double huge = 1.0e+300;
constexpr double twom1000 = 9.33263618503218878990e-302;     // 2^-1000
constexpr double o_threshold = 7.09782712893383973096e+02;   // 0x40862E42 FEFA39EF
constexpr double u_threshold = -7.45133219101941108420e+02;  // 0xC0874910 D52D3051
constexpr double ln2HI[2] = {6.93147180369123816490e-01,     // 0x3FE62E42 FEE00000
                             -6.93147180369123816490e-01};
constexpr double ln2LO[2] = {1.90821492927058770002e-10,  // 0x3DEA39EF 35793C76
                             -1.90821492927058770002e-10};
constexpr double invln2 = 1.44269504088896338700e+00;  // 0x3FF71547 652B82FE
constexpr double P1 = 1.66666666666666019037e-01;      // 0x3FC55555 5555553E
constexpr double P2 = -2.77777777770155933842e-03;     // 0xBF66C16C 16BEBD93
constexpr double P3 = 6.61375632143793436117e-05;      // 0x3F11566A AF25DE2C
constexpr double P4 = -1.65339022054652515390e-06;     // 0xBEBBBD41 C5D26BF1
constexpr double P5 = 4.13813679705723846039e-08;      // 0x3E663769 72BEA4D0
// fdlibm's polynomial lands one ulp above e at 1; the kernel's constants are built on e itself.
constexpr uint64_t kEBits = 0x4005BF0A8B145769ull;  // 2.718281828459045
}  // namespace

double exp(double x) {
  if (x == 1.0) return fromBits(kEBits);
  double hi = 0.0;
  double lo = 0.0;
  int32_t k = 0;
  uint32_t hx = static_cast<uint32_t>(hiWord(x));
  const int xsb = static_cast<int>((hx >> 31) & 1u);
  hx &= 0x7fffffffu;

  if (hx >= 0x40862E42u) {  // |x| >= 709.78...
    if (hx >= 0x7ff00000u) {
      if (((hx & 0xfffffu) | loWord(x)) != 0) return x + x;  // NaN
      return xsb == 0 ? x : 0.0;                             // exp(+-inf) = {inf, 0}
    }
    if (x > o_threshold) return huge * huge;
    if (x < u_threshold) return twom1000 * twom1000;
  }

  if (hx > 0x3fd62e42u) {    // |x| > 0.5 ln2
    if (hx < 0x3FF0A2B2u) {  // and |x| < 1.5 ln2
      hi = x - ln2HI[xsb];
      lo = ln2LO[xsb];
      k = 1 - xsb - xsb;
    } else {
      k = static_cast<int32_t>(invln2 * x + halF[xsb]);
      const double t = k;
      hi = x - t * ln2HI[0];  // exact here
      lo = t * ln2LO[0];
    }
    x = hi - lo;
  } else if (hx < 0x3e300000u) {  // |x| < 2^-28
    if (huge + x > one) return one + x;
  }

  const double t = x * x;
  const double c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
  if (k == 0) return one - ((x * c) / (c - 2.0) - x);
  const double y = one - ((lo - (x * c) / (2.0 - c)) - hi);
  if (k >= -1021) return addToExponent(y, k);
  return addToExponent(y, k + 1000) * twom1000;
}

}  // namespace kmath
