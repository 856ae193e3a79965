// The kernel's AVX2 lanes give the bits of the baseline's scalar steps; skipped on machines
// without AVX2 (the other paths' tests cover them there).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "kmath.h"
#include "log_inline.h"
#include "log_pow_four_avx2.h"
#include "pow_exp2.h"
#include "sin_cos_four_avx2.h"

namespace {

uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

bool haveAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

// Four angles at a time, each lane against sinCos of its own angle.
void expectSameAsScalar(const std::vector<double>& angles) {
  for (std::size_t k = 0; k + 4 <= angles.size(); k += 4) {
    double sine[4];
    double cosine[4];
    kmath::sinCosFourAvx2(angles.data() + k, sine, cosine);
    for (int lane = 0; lane < 4; ++lane) {
      const double x = angles[k + lane];
      double s = 0;
      double c = 0;
      kmath::sinCos(x, s, c);
      ASSERT_EQ(bits(sine[lane]), bits(s)) << "sin " << x << " lane " << lane;
      ASSERT_EQ(bits(cosine[lane]), bits(c)) << "cos " << x << " lane " << lane;
    }
  }
}

TEST(Avx2Lanes, SinCosFourOverTheModulationsAngles) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 here";
  std::vector<double> angles;
  // The LFO's angles, 2 pi times a phase in [0, 1), stepped as the LFO steps them at a few rates.
  for (double step : {0.05 / 48000, 0.4 / 48000, 8.0 / 48000, 1.0 / 3}) {
    double phase = 0;
    for (int i = 0; i < 40000; ++i) {
      angles.push_back((phase + phase) * 3.141592653589793);
      phase = phase + step;
      if (phase >= 1) phase = phase - 1;
    }
  }
  expectSameAsScalar(angles);
}

TEST(Avx2Lanes, SinCosFourAcrossFdlibmsBranches) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 here";
  const double inf = std::numeric_limits<double>::infinity();
  const double pio2 = 1.5707963267948966;
  std::vector<double> edges = {0.0,
                               -0.0,
                               1e-300,
                               1e-9,
                               0.29,
                               0.3,
                               0.31,
                               0.78125,
                               0.7853981633974483,
                               0.7853981633974484,
                               2.356194490192345,
                               2.3561944901923453,
                               pio2,
                               2 * pio2,
                               3 * pio2,
                               4 * pio2,
                               5 * pio2,
                               31 * pio2,
                               32 * pio2,
                               33 * pio2,
                               1e6,
                               1e22,
                               -1.0,
                               -1e300,
                               inf,
                               -inf,
                               std::nan("")};
  // Each edge in every lane among ordinary angles, and the edges side by side.
  std::vector<double> angles;
  for (double edge : edges) {
    for (int lane = 0; lane < 4; ++lane) {
      for (int k = 0; k < 4; ++k) angles.push_back(k == lane ? edge : 1.0 + 0.7 * k);
    }
  }
  angles.insert(angles.end(), edges.begin(), edges.end());
  while (angles.size() % 4 != 0) angles.push_back(2.0);
  // Neighbours of multiples of pi/2 and of the kernels' thresholds, a few ulps either way.
  for (double centre : {pio2, 2 * pio2, 3 * pio2, 4 * pio2, 0.3, 0.78125, 0.7853981633974483}) {
    double x = centre;
    for (int i = 0; i < 8; ++i) x = std::nextafter(x, 0.0);
    for (int i = 0; i < 16; ++i, x = std::nextafter(x, 10.0)) angles.push_back(x);
  }
  expectSameAsScalar(angles);
}

// Four values at a time through `lanes`, each lane against `scalar` of its own value.
template <typename Lanes, typename Scalar>
void expectLanesMatch(const std::vector<double>& values, Lanes lanes, Scalar scalar,
                      const char* what) {
  std::vector<double> padded = values;
  while (padded.size() % 4 != 0) padded.push_back(1.0);
  for (std::size_t k = 0; k < padded.size(); k += 4) {
    double out[4];
    lanes(padded.data() + k, out);
    for (int lane = 0; lane < 4; ++lane)
      ASSERT_EQ(bits(out[lane]), bits(scalar(padded[k + lane])))
          << what << " " << padded[k + lane] << " lane " << lane;
  }
}

// Each edge in every lane among ordinary values.
std::vector<double> withEdges(const std::vector<double>& edges, double ordinary) {
  std::vector<double> values;
  for (double edge : edges)
    for (int lane = 0; lane < 4; ++lane)
      for (int k = 0; k < 4; ++k) values.push_back(k == lane ? edge : ordinary * (1 + k));
  return values;
}

TEST(Avx2Lanes, LogFourOverTheCompressorsLevelsAndFdlibmsBranches) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 here";
  std::vector<double> levels;
  // Detector levels from -240 dB up past full scale, densely; and near powers of 2, where the
  // short forms for |f| < 2^-20 and the ii and k branches change.
  for (double x = 1e-12; x < 40; x *= 1.0007) levels.push_back(x);
  for (double p : {0.25, 0.5, 1.0, 2.0, 4.0, 0.7071067811865476, 1.4142135623730951})
    for (double d = -3e-6; d <= 3e-6; d += 1e-7) levels.push_back(p * (1 + d));
  expectLanesMatch(levels, kmath::logFourAvx2, kmath::detail::logInline, "log");
  const double inf = std::numeric_limits<double>::infinity();
  expectLanesMatch(
      withEdges({0.0, -0.0, -1.0, 1e-310, 4.9e-324, inf, -inf, std::nan(""), 1.0, 1.0000001,
                 0.9999999, 2.2250738585072014e-308, 1.7976931348623157e308},
                0.3),
      kmath::logFourAvx2, kmath::detail::logInline, "log");
}

TEST(Avx2Lanes, Pow10FourOverTheCompressorsGainsAndFdlibmsBranches) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 here";
  std::vector<double> exponents;
  // The gain's exponents, (makeup - reduction) / 20: -3 to 1.2 and a little past, densely.
  for (double y = -3.5; y < 1.5; y += 0.000731) exponents.push_back(y);
  for (double y = -1e-3; y < 1e-3; y += 1.3e-6) exponents.push_back(y);
  expectLanesMatch(exponents, kmath::pow10FourAvx2, kmath::pow10, "pow10");
  const double inf = std::numeric_limits<double>::infinity();
  expectLanesMatch(withEdges({0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 3e9, -3e9, 308.5, 309, -323, -330,
                              -307.9, inf, -inf, std::nan(""), 0.15051499783199057, 1e-20},
                             0.11),
                   kmath::pow10FourAvx2, kmath::pow10, "pow10");
}

}  // namespace
