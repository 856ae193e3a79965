// The compressor's inline 10^y gives pow(10, y)'s bits on every path: the exponential shortcut,
// the y pow answers itself (0, 1, 2, 0.5), whole and short y, huge y, over- and underflow, and NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "kmath.h"
#include "pow_exp2.h"

namespace {

uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

TEST(Pow10, SameBitsAsPowOfTen) {
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             2.0,
                             -2.0,
                             0.5,
                             -0.5,
                             3.0,
                             -3.0,
                             -1.5,
                             1.25,
                             -0.25,
                             1.8,
                             1e-300,
                             -1e-300,
                             4.9e-324,
                             308.25,
                             308.2547155599167,
                             308.26,
                             -323.3,
                             -323.306,
                             -400.1,
                             2147483648.0,
                             2147483648.5,
                             -2147483649.0,
                             1e300,
                             inf,
                             -inf,
                             std::nan("")};
  for (double y : specials) EXPECT_EQ(bits(kmath::pow10(y)), bits(kmath::pow(10, y))) << y;

  // The compressor's arguments: (makeup - float32 reduction) / 20 over its whole range, densely.
  for (int i = -200000; i <= 200000; ++i) {
    const double reduction = kmath::float32(i * 0.00049);
    for (double makeup : {0.0, -24.0, 7.5, 36.0}) {
      const double y = (makeup - reduction) / 20;
      ASSERT_EQ(bits(kmath::pow10(y)), bits(kmath::pow(10, y))) << y;
    }
  }
}

}  // namespace
