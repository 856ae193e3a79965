// Biquad node: setter limits, coefficient shapes per type, and the float32 tick.
#include "biquad_node.h"

#include <gtest/gtest.h>

#include "math/kmath.h"

#include <cmath>
#include <complex>
#include <random>

namespace {

bool isFloat32(double x) { return kmath::float32(x) == x; }

// |H(e^jw)| of the node's stored coefficients at frequency hz.
double magnitudeAt(const BiquadNode& n, double hz) {
  const double w = 2 * M_PI * hz / n.sampleRate;
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  return std::abs((n.b0 + n.b1 * z1 + n.b2 * z2) / (1.0 + n.a1 * z1 + n.a2 * z2));
}

BiquadNode designed(double type, double hz, double q, double gainDb) {
  BiquadNode n = initBiquadNode(48000);
  setBiquadNodeType(n, type);
  setBiquadNodeFrequency(n, hz);
  setBiquadNodeQ(n, q);
  n.gainDb = gainDb;
  updateBiquadNodeCoefficients(n);
  return n;
}

TEST(BiquadNode, FreshNodeIsFloat32Identity) {
  BiquadNode n = initBiquadNode(48000);
  EXPECT_EQ(n.type, 0);
  EXPECT_EQ(n.frequency, 1000);
  EXPECT_EQ(n.q, 0.7071);
  for (double x : {0.1, -1e-3, 1.2345678901234567, 3e38, -0.0}) {
    EXPECT_EQ(biquadNodeTick(n, x), kmath::float32(x)) << x;
  }
}

TEST(BiquadNode, SettersLimitAndStoreWithoutRecomputing) {
  struct Case {
    double in, type;
  } types[] = {{0.5, 1}, {-0.4, 0}, {9, 6}, {-3, 0}, {2.49, 2}, {4.5, 5}};
  for (const Case& c : types) {
    BiquadNode n = initBiquadNode(48000);
    setBiquadNodeType(n, c.in);
    EXPECT_EQ(n.type, c.type) << c.in;
  }
  BiquadNode n = initBiquadNode(48000);
  setBiquadNodeType(n, -0.4);
  EXPECT_TRUE(std::signbit(n.type));  // -0, which still selects lowpass
  setBiquadNodeType(n, NAN);
  EXPECT_TRUE(std::isnan(n.type));

  struct Limit {
    double in, out;
  } frequencies[] = {{5, 10}, {30000, 21600}, {220, 220}, {21600, 21600}},
    qs[] = {{0, 0.0001}, {100, 40}, {2, 2}};
  for (const Limit& c : frequencies) {
    setBiquadNodeFrequency(n, c.in);
    EXPECT_EQ(n.frequency, c.out) << c.in;
  }
  for (const Limit& c : qs) {
    setBiquadNodeQ(n, c.in);
    EXPECT_EQ(n.q, c.out) << c.in;
  }
  EXPECT_EQ(n.b0, 1);  // still the identity: nothing recomputed
  EXPECT_EQ(n.a1, 0);
}

TEST(BiquadNode, LowpassCoefficientsAreFloat32WithEqualOuterTaps) {
  BiquadNode n = designed(0, 6000, 0.7071, 0);
  EXPECT_EQ(n.b2, n.b0);
  for (double c : {n.b0, n.b1, n.b2, n.a1, n.a2}) EXPECT_TRUE(isFloat32(c)) << c;
  EXPECT_EQ(n.b1, kmath::float32(2 * n.b0)) << "b1 = 2 b0 up to rounding";
}

// Each type's response where the cookbook pins it: DC, Nyquist and the corner/centre.
TEST(BiquadNode, EveryTypeHasItsCookbookResponse) {
  const double g = 12;  // dB
  const double A2 = std::pow(10.0, g / 20);
  struct Case {
    double type, dc, centre, nyquist;
  } cases[] = {
      {0, 1, 2, 0},      // lowpass, |H(fc)| = Q
      {1, 0, 2, 1},      // highpass
      {2, 0, 1, 0},      // bandpass, 0 dB peak
      {3, 1, 0, 1},      // notch
      {4, 1, A2, 1},     // peaking
      {5, A2, -1, 1},    // low shelf (centre not pinned)
      {6, 1, -1, A2},    // high shelf
      {7.2, 1, -1, A2},  // clamped to 6
  };
  for (const Case& c : cases) {
    BiquadNode n = designed(c.type, 3000, 2, g);
    EXPECT_NEAR(magnitudeAt(n, 0), c.dc, 2e-5) << c.type;
    EXPECT_NEAR(magnitudeAt(n, 24000), c.nyquist, 2e-5) << c.type;
    if (c.centre >= 0) {
      EXPECT_NEAR(magnitudeAt(n, 3000), c.centre, 2e-4) << c.type;
    }
  }
  // A NaN type falls through to the high shelf as well.
  BiquadNode shelf = designed(6, 3000, 2, g);
  BiquadNode nanType = designed(0, 3000, 2, g);
  nanType.type = NAN;
  updateBiquadNodeCoefficients(nanType);
  EXPECT_EQ(nanType.b0, shelf.b0);
  EXPECT_EQ(nanType.a2, shelf.a2);
}

TEST(BiquadNode, ZeroGainPeakAndShelvesAreExactIdentities) {
  for (double type : {4.0, 5.0, 6.0}) {
    BiquadNode n = designed(type, 2500, 0.9, 0);
    EXPECT_EQ(n.b0, 1) << type;
    EXPECT_EQ(n.b1, n.a1) << type;
    EXPECT_EQ(n.b2, n.a2) << type;
  }
}

TEST(BiquadNode, TickIsTransposedDirectFormTwo) {
  // Dyadic coefficients keep every step exact: y[n] = b.x - a1 y[n-1] - a2 y[n-2].
  BiquadNode n = initBiquadNode(48000);
  n.b0 = 0.5;
  n.b1 = 0.25;
  n.b2 = 0.125;
  n.a1 = -0.5;
  n.a2 = 0.25;
  const double expected[] = {0.5, 0.5, 0.25, 0, -0.0625, -0.03125, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(biquadNodeTick(n, i == 0 ? 1 : 0), expected[i]) << i;
}

TEST(BiquadNode, OutputAndStateStayFloat32AndResetClearsOnlyState) {
  BiquadNode n = designed(1, 220, 0.7071, 0);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-2, 2);
  for (int i = 0; i < 1000; ++i) {
    const double y = biquadNodeTick(n, dist(rng));
    ASSERT_TRUE(isFloat32(y) && isFloat32(n.z1) && isFloat32(n.z2)) << i;
  }
  const BiquadNode before = n;
  resetBiquadNode(n);
  EXPECT_EQ(n.z1, 0);
  EXPECT_EQ(n.z2, 0);
  EXPECT_EQ(n.b0, before.b0);
  EXPECT_EQ(n.a2, before.a2);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(biquadNodeTick(n, 0), 0);
}

}  // namespace
