// The kernel's AVX2 lanes give the bits of the baseline's scalar steps; skipped on machines
// without AVX2 (the other paths' tests cover them there).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "kmath.h"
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
  std::vector<double> edges = {0.0, -0.0, 1e-300, 1e-9, 0.29, 0.3, 0.31, 0.78125, 0.7853981633974483,
                               0.7853981633974484, 2.356194490192345, 2.3561944901923453, pio2, 2 * pio2,
                               3 * pio2, 4 * pio2, 5 * pio2, 31 * pio2, 32 * pio2, 33 * pio2, 1e6, 1e22, -1.0,
                               -1e300, inf, -inf, std::nan("")};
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

}  // namespace
