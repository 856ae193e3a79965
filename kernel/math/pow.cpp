// pow(x, y): fdlibm 5.3's e_pow algorithm. Its special cases are the kernel's: x^(+-0) = 1 even
// for a NaN x, NaN when x or y is NaN otherwise, and (+-1)^(+-inf) = NaN.
#include "fdlibm_words.h"
#include "kmath.h"
#include "pow_exp2.h"

namespace kmath {

using namespace detail;

namespace {
constexpr double bp[] = {1.0, 1.5};
constexpr double dp_h[] = {0.0, 5.84962487220764160156e-01};  // 0x3FE2B803 40000000
constexpr double dp_l[] = {0.0, 1.35003920212974897128e-08};  // 0x3E4CFDEB 43CFD006
constexpr double zero = 0.0;
constexpr double one = 1.0;
constexpr double two53 = 9007199254740992.0;  // 0x43400000 00000000
constexpr double huge = 1.0e300;
constexpr double tiny = 1.0e-300;
// Polynomial for (3/2) * (log(x) - 2s - 2/3 s^3).
constexpr double L1 = 5.99999999999994648725e-01;       // 0x3FE33333 33333303
constexpr double L2 = 4.28571428578550184252e-01;       // 0x3FDB6DB6 DB6FABFF
constexpr double L3 = 3.33333329818377432918e-01;       // 0x3FD55555 518F264D
constexpr double L4 = 2.72728123808534006489e-01;       // 0x3FD17460 A91D4101
constexpr double L5 = 2.30660745775561754067e-01;       // 0x3FCD864A 93C9DB65
constexpr double L6 = 2.06975017800338417784e-01;       // 0x3FCA7E28 4A454EEF
constexpr double cp = 9.61796693925975554329e-01;       // 0x3FEEC709 DC3A03FD = 2/(3 ln2)
constexpr double cp_h = 9.61796700954437255859e-01;     // 0x3FEEC709 E0000000
constexpr double cp_l = -7.02846165095275826516e-09;    // 0xBE3E2FE0 145B01F5
constexpr double ivln2 = 1.44269504088896338700e+00;    // 0x3FF71547 652B82FE = 1/ln2
constexpr double ivln2_h = 1.44269502162933349609e+00;  // 0x3FF71547 60000000
constexpr double ivln2_l = 1.92596299112661746887e-08;  // 0x3E54AE0B F85DDF44

// log2(|x|) as t1 + t2 (t1 with its low word cleared), for |y| <= 2^31; ax = |x| and ix its
// high word. Depends on x alone, so a fixed base computes it once.
struct Log2Split {
  double t1;
  double t2;
};

inline Log2Split log2Split(double ax, int32_t ix) {
  int n = 0;
  if (ix < 0x00100000) {  // subnormal x
    ax *= two53;
    n -= 53;
    ix = hiWord(ax);
  }
  n += (ix >> 20) - 0x3ff;
  const int32_t j = ix & 0x000fffff;
  ix = j | 0x3ff00000;  // normalise
  int k;
  if (j <= 0x3988E) {
    k = 0;  // |x| < sqrt(3/2)
  } else if (j < 0xBB67A) {
    k = 1;  // |x| < sqrt(3)
  } else {
    k = 0;
    n += 1;
    ix -= 0x00100000;
  }
  ax = withHiWord(ax, static_cast<uint32_t>(ix));

  // ss = s_h + s_l = (x - 1) / (x + 1) or (x - 1.5) / (x + 1.5)
  double u = ax - bp[k];
  double v = one / (ax + bp[k]);
  const double ss = u * v;
  const double s_h = clearLow(ss);
  // t_h = ax + bp[k], high part
  double t_h =
      fromWords(static_cast<uint32_t>(((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18)), 0);
  double t_l = ax - (t_h - bp[k]);
  const double s_l = v * ((u - s_h * t_h) - s_h * t_l);
  // log(ax)
  double s2 = ss * ss;
  double r = s2 * s2 * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
  r += s_l * (s_h + ss);
  s2 = s_h * s_h;
  t_h = clearLow(3.0 + s2 + r);
  t_l = r - ((t_h - 3.0) - s2);
  // u + v = ss * (1 + ...)
  u = s_h * t_h;
  v = s_l * t_h + t_l * ss;
  // 2/(3 log2) * (ss + ...)
  const double p_h = clearLow(u + v);
  const double p_l = v - (p_h - u);
  const double z_h = cp_h * p_h;
  const double z_l = cp_l * p_h + p_l * cp + dp_l[k];
  // log2(ax) = (ss + ..) * 2/(3 log2) = n + dp_h + z_h + z_l
  const double t = static_cast<double>(n);
  const double t1 = clearLow(((z_h + z_l) + dp_h[k]) + t);
  const double t2 = z_l - (((t1 - t) - dp_h[k]) - z_h);
  return Log2Split{t1, t2};
}

constexpr int32_t kTenHi = 0x40240000;

}  // namespace

double pow(double x, double y) {
  const int32_t hx = hiWord(x);
  const uint32_t lx = loWord(x);
  const int32_t hy = hiWord(y);
  const uint32_t ly = loWord(y);
  int32_t ix = hx & 0x7fffffff;
  const int32_t iy = hy & 0x7fffffff;

  // 10^y for 0 < |y| <= 2^31 outside the y = 1, 2, 0.5 shortcuts goes straight to the
  // exponential with the stored log2(10); every other case takes the full path below.
  if (hx == kTenHi && lx == 0 && iy <= 0x41e00000 && (static_cast<uint32_t>(iy) | ly) != 0 &&
      !(ly == 0 && (iy == 0x3ff00000 || hy == 0x40000000 || hy == 0x3fe00000)))
    return exp2Split(y, fromBits(kLog2TenT1Bits), fromBits(kLog2TenT2Bits), one);

  if ((static_cast<uint32_t>(iy) | ly) == 0) return one;  // x^0 = 1, even for NaN x

  if (ix > 0x7ff00000 || (ix == 0x7ff00000 && lx != 0) || iy > 0x7ff00000 ||
      (iy == 0x7ff00000 && ly != 0))
    return x + y;  // NaN

  // yisint: 0 y is not an integer, 1 an odd integer, 2 an even integer (only needed for x < 0).
  int yisint = 0;
  if (hx < 0) {
    if (iy >= 0x43400000) {
      yisint = 2;
    } else if (iy >= 0x3ff00000) {
      const int k = (iy >> 20) - 0x3ff;
      if (k > 20) {
        const uint32_t j = ly >> (52 - k);
        if ((j << (52 - k)) == ly) yisint = 2 - static_cast<int>(j & 1u);
      } else if (ly == 0) {
        const int32_t j = iy >> (20 - k);
        if ((j << (20 - k)) == iy) yisint = 2 - (j & 1);
      }
    }
  }

  if (ly == 0) {
    if (iy == 0x7ff00000) {                                                  // y is +-inf
      if ((static_cast<uint32_t>(ix - 0x3ff00000) | lx) == 0) return y - y;  // (+-1)^+-inf is NaN
      if (ix >= 0x3ff00000) return hy >= 0 ? y : zero;                       // |x| > 1
      return hy < 0 ? -y : zero;                                             // |x| < 1
    }
    if (iy == 0x3ff00000) return hy < 0 ? one / x : x;     // y is +-1
    if (hy == 0x40000000) return x * x;                    // y is 2
    if (hy == 0x3fe00000 && hx >= 0) return sqrtExact(x);  // y is 0.5, x >= +0
  }

  double ax = kmath::fabs(x);
  if (lx == 0 && (ix == 0x7ff00000 || ix == 0 || ix == 0x3ff00000)) {  // x is +-0, +-inf, +-1
    double z = ax;
    if (hy < 0) z = one / z;
    if (hx < 0) {
      if (((ix - 0x3ff00000) | yisint) == 0) {
        z = (z - z) / (z - z);  // (-1)^non-integer is NaN
      } else if (yisint == 1) {
        z = -z;
      }
    }
    return z;
  }

  int n = (hx >> 31) + 1;                           // 0 for negative x
  if ((n | yisint) == 0) return (x - x) / (x - x);  // (x < 0)^non-integer is NaN

  double s = one;  // sign of the result
  if ((n | (yisint - 1)) == 0) s = -one;

  double t1;
  double t2;
  if (iy > 0x41e00000) {    // |y| > 2^31
    if (iy > 0x43f00000) {  // |y| > 2^64: must overflow or underflow
      if (ix <= 0x3fefffff) return hy < 0 ? huge * huge : tiny * tiny;
      if (ix >= 0x3ff00000) return hy > 0 ? huge * huge : tiny * tiny;
    }
    // Over- or underflow when x is not close to one.
    if (ix < 0x3fefffff) return hy < 0 ? s * huge * huge : s * tiny * tiny;
    if (ix > 0x3ff00000) return hy > 0 ? s * huge * huge : s * tiny * tiny;
    // |1 - x| <= 2^-20: log(x) by x - x^2/2 + x^3/3 - x^4/4.
    const double t = ax - one;
    const double w = (t * t) * (0.5 - t * (0.3333333333333333333333 - t * 0.25));
    const double u = ivln2_h * t;
    const double v = t * ivln2_l - w * ivln2;
    t1 = clearLow(u + v);
    t2 = v - (t1 - u);
  } else {
    const Log2Split l = log2Split(ax, ix);
    t1 = l.t1;
    t2 = l.t2;
  }
  return exp2Split(y, t1, t2, s);
}

}  // namespace kmath
