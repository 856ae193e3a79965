// The kernel's numeric rules: round half up, floor/ceil/fabs, clamps with NaN, float32 storage,
// and the special cases of exp and pow that the echo's constants rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "kmath.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

bool isNaN(double x) { return x != x; }

// Same value and same sign of zero.
void expectIdentical(double got, double want, const char* what, double arg) {
  if (isNaN(want)) {
    EXPECT_TRUE(isNaN(got)) << what << "(" << arg << ") = " << got;
  } else {
    EXPECT_EQ(bits(got), bits(want)) << what << "(" << arg << ") = " << got << ", want " << want;
  }
}

TEST(Round, HalfUpKeepsNegativeZero) {
  const struct {
    double x, want;
  } cases[] = {
      {0.5, 1.0},
      {1.5, 2.0},
      {2.5, 3.0},
      {-0.5, -0.0},
      {-0.2, -0.0},
      {-2.5, -2.0},
      {-2.6, -3.0},
      {-1.5, -1.0},
      {0.2, 0.0},
      {0.49999999999999994, 0.0},
      {4503599627370495.5, 4503599627370496.0},
      {-4503599627370495.5, -4503599627370495.0},
      {1e300, 1e300},
      {-0.0, -0.0},
      {0.0, 0.0},
      {kInf, kInf},
      {-kInf, -kInf},
      {kNaN, kNaN},
      {std::numeric_limits<double>::denorm_min(), 0.0},
      {-std::numeric_limits<double>::denorm_min(), -0.0},
  };
  for (const auto& c : cases) expectIdentical(kmath::round(c.x), c.want, "round", c.x);
}

TEST(FloorCeilFabs, ExactAtEdges) {
  const struct {
    double x, floor, ceil, fabs;
  } cases[] = {
      {0.3, 0.0, 1.0, 0.3},
      {-0.3, -1.0, -0.0, 0.3},
      {-0.0, -0.0, -0.0, 0.0},
      {2.0, 2.0, 2.0, 2.0},
      {-2.5, -3.0, -2.0, 2.5},
      {4503599627370495.5, 4503599627370495.0, 4503599627370496.0, 4503599627370495.5},
      {-4503599627370495.5, -4503599627370496.0, -4503599627370495.0, 4503599627370495.5},
      {0x1.0p52 + 1.0, 0x1.0p52 + 1.0, 0x1.0p52 + 1.0, 0x1.0p52 + 1.0},
      {-1e300, -1e300, -1e300, 1e300},
      {-kInf, -kInf, -kInf, kInf},
      {kNaN, kNaN, kNaN, kNaN},
  };
  for (const auto& c : cases) {
    expectIdentical(kmath::floor(c.x), c.floor, "floor", c.x);
    expectIdentical(kmath::ceil(c.x), c.ceil, "ceil", c.x);
    expectIdentical(kmath::fabs(c.x), c.fabs, "fabs", c.x);
  }
}

TEST(Clamp, LowBoundFirstAndNaNPassesThrough) {
  EXPECT_TRUE(isNaN(kmath::clamp(kNaN, 0.0, 1.0)));
  EXPECT_EQ(kmath::clamp(-3.0, 0.0, 1.0), 0.0);
  EXPECT_EQ(kmath::clamp(3.0, 0.0, 1.0), 1.0);
  EXPECT_EQ(kmath::clamp(0.25, 0.0, 1.0), 0.25);
  EXPECT_EQ(bits(kmath::clamp(-0.0, 0.0, 1.0)), bits(-0.0));  // -0 is not below 0
  // Written as "0 when x < 0, else min(x, 1)": NaN survives min as the first argument.
  EXPECT_TRUE(isNaN(kmath::min(kNaN, 1.0)));
  EXPECT_TRUE(isNaN(kmath::max(kNaN, 1.0)));
  EXPECT_EQ(kmath::min(2.0, 1.0), 1.0);
  EXPECT_EQ(kmath::max(1.0, 2.0), 2.0);
}

TEST(Float32, RoundsToNearestEvenAndCarriesOnAsDouble) {
  EXPECT_EQ(kmath::float32(0.1), 0.10000000149011612);
  EXPECT_EQ(kmath::float32(1.0 + 0x1.0p-24), 1.0);                          // tie to even
  EXPECT_EQ(kmath::float32(1.0 + 3 * 0x1.0p-24), 1.0 + 0x1.0p-22);          // tie to even, upward
  EXPECT_EQ(kmath::float32(1.0 + 0x1.0p-24 + 0x1.0p-40), 1.0 + 0x1.0p-23);  // above the tie
  EXPECT_EQ(kmath::float32(1e300), kInf);
  EXPECT_EQ(bits(kmath::float32(-1e-50)), bits(-0.0));
  EXPECT_TRUE(isNaN(kmath::float32(kNaN)));
}

TEST(Exp, OneIsEExactly) {
  EXPECT_EQ(bits(kmath::exp(1.0)), bits(2.718281828459045));
  EXPECT_EQ(kmath::exp(0.0), 1.0);
  EXPECT_EQ(kmath::exp(-kInf), 0.0);
  // The kernel's constant: float32(exp(-1 / (48000 * 0.02))).
  EXPECT_EQ(kmath::float32(kmath::exp(-1.0 / (48000 * 0.02))), 0.9989588856697083);
}

TEST(Pow, KernelSpecialCases) {
  const struct {
    double x, y, want;
  } cases[] = {
      {kNaN, 0.0, 1.0},        {kNaN, -0.0, 1.0}, {10.0, -0.0, 1.0},   {10.0, 0.0, 1.0},
      {kInf, 0.0, 1.0},        {1.0, kInf, kNaN}, {1.0, -kInf, kNaN},  {-1.0, kInf, kNaN},
      {-1.0, -kInf, kNaN},     {1.0, kNaN, kNaN}, {kNaN, 1.0, kNaN},   {2.0, kNaN, kNaN},
      {-8.0, 1.0 / 3.0, kNaN}, {-2.0, 3.0, -8.0}, {-0.0, -1.0, -kInf}, {-0.0, 0.5, 0.0},
      {0.5, kInf, 0.0},        {2.0, -kInf, 0.0}, {10.0, 2.0, 100.0},  {4.0, 0.5, 2.0},
  };
  for (const auto& c : cases) {
    const double got = kmath::pow(c.x, c.y);
    if (isNaN(c.want)) {
      EXPECT_TRUE(isNaN(got)) << "pow(" << c.x << ", " << c.y << ") = " << got;
    } else {
      EXPECT_EQ(bits(got), bits(c.want)) << "pow(" << c.x << ", " << c.y << ") = " << got;
    }
  }
}

}  // namespace
