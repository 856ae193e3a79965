// Mirror of the generator's argument sections; see tools/fdlibm-vectors/FdlibmVectors.java.
// Calls that draw from the generator are kept in separate statements so their order is fixed.
#include "argument_sequence.h"

#include <cstring>
#include <limits>

namespace mathref {

namespace {

constexpr uint64_t kSeed = 0x5eedf0d11b532026ull;

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  uint64_t below(uint64_t n) { return next() % n; }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) { return lo + unit() * (hi - lo); }
  double raw() { return fromBits(next()); }
  double withExponent(int emin, int emax, bool isSigned) {
    const int64_t e = emin + static_cast<int64_t>(below(static_cast<uint64_t>(emax - emin + 1)));
    uint64_t bits = (static_cast<uint64_t>(e + 1023) << 52) | (next() & 0x000fffffffffffffull);
    if (isSigned && (next() & 1u) != 0) bits |= 0x8000000000000000ull;
    return fromBits(bits);
  }
  double subnormal(bool isSigned) {
    uint64_t bits = next() & 0x000fffffffffffffull;
    if (isSigned && (next() & 1u) != 0) bits |= 0x8000000000000000ull;
    return fromBits(bits);
  }
  double nudge(double x, int maxShift) {
    const int64_t span = int64_t{1} << below(static_cast<uint64_t>(maxShift + 1));
    const int64_t d = static_cast<int64_t>(below(static_cast<uint64_t>(2 * span + 1))) - span;
    return fromBits(bitsOf(x) + static_cast<uint64_t>(d));
  }
  double integer(int64_t lo, int64_t hi) {
    return static_cast<double>(lo +
                               static_cast<int64_t>(below(static_cast<uint64_t>(hi - lo + 1))));
  }

 private:
  uint64_t state_;
};

constexpr double kPi = 3.141592653589793;
constexpr double kPio2 = 1.5707963267948966;

double oThreshold() { return fromBits(0x40862e42fefa39efull); }
double uThreshold() { return fromBits(0xc0874910d52d3051ull); }

std::vector<double> expAnchors() {
  return {oThreshold(),
          uThreshold(),
          fromBits(0x3fd62e42fefa39efull),
          fromBits(0x3ff0a2b23f3bab73ull),
          0x1.0p-28,
          -0x1.0p-28,
          -707.7032713517042,
          1.0,
          -1.0 / 480.0};
}

constexpr double kPowEdgeBases[] = {2.0, 0.5, 10.0, 0.1, 1.5, -2.0};
constexpr double kPowEdgeY[][4] = {
    {1023.0, 1025.0, -1076.0, -1073.0}, {-1025.0, -1023.0, 1073.0, 1076.0},
    {308.0, 308.5, -324.0, -323.0},     {-308.5, -308.0, 323.0, 324.0},
    {1750.0, 1751.5, -1838.0, -1836.0}, {1023.0, 1025.0, -1076.0, -1073.0},
};

std::vector<double> withNegatives(const std::vector<double>& base) {
  std::vector<double> out;
  for (double v : base) {
    out.push_back(v);
    out.push_back(-v);
  }
  return out;
}

std::vector<double> unarySpecials() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return withNegatives({
      0.0,
      inf,
      nan,
      1.0,
      0.5,
      2.0,
      0.1,
      10.0,
      100.0,
      3.0,
      std::numeric_limits<double>::denorm_min(),
      fromBits(0x000fffffffffffffull),
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(),
      kPi,
      kPio2,
      kPi / 4,
      3 * kPi / 4,
      2 * kPi,
      0x1.0p-28,
      0x1.0p-27,
      0x1.0p-20,
      1e-300,
      1e300,
      709.78,
      745.13,
      708.0,
      1.0 + 0x1.0p-52,
      1.0 - 0x1.0p-53,
      0x1.0p19 * kPio2,
      1e22,
      0x1.0p1023,
      1e-12,
      1.0 / 480.0,
      1.0 / 4800.0,
      1.0 / 240.0,
      1.0 / 3840.0,
      1.0 / 960.0,
      0.3,
      0.78125,
      oThreshold(),
      -uThreshold(),
      1e6,
      1e10,
  });
}

std::vector<double> powSpecials() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return withNegatives({
      0.0,
      inf,
      nan,
      1.0,
      0.5,
      2.0,
      3.0,
      1.5,
      10.0,
      0.1,
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::max(),
      0x1.0p31 + 1.0,
      0x1.0p53,
      0x1.0p64,
      1e300,
      1.0 + 0x1.0p-52,
      1.0 - 0x1.0p-53,
      0.75,
      1e-300,
  });
}

constexpr Arguments kPowExactEdges[] = {
    {2.0, 1024.0}, {2.0, -1075.0}, {0.5, -1024.0}, {0.5, 1075.0},
    {4.0, 512.0},  {4.0, -537.5},  {-2.0, 1024.0}, {-2.0, -1075.0},
    {2.0, 1023.0}, {2.0, -1074.0}, {2.0, -1022.0}, {2.0, -1023.0},
    {16.0, 256.0}, {0.25, -512.0}, {-0.5, 1075.0}, {-0.5, -1023.0},
};

double expArgument(Rng& r, int i) {
  static const std::vector<double> anchors = expAnchors();
  if (i < 200000) return r.uniform(-1.25, 0.0);
  if (i < 300000) return r.uniform(-1.0, 1.0);
  if (i < 500000) return r.uniform(-745.2, 709.8);
  if (i < 600000) return r.withExponent(-60, 9, true);
  if (i < 650000) {
    const double anchor = anchors[r.below(anchors.size())];
    return r.nudge(anchor, 40);
  }
  if (i < 700000) {
    const double k = r.integer(-2150, 2050);
    return r.nudge(k * 0.34657359027997264, 2);
  }
  return r.raw();
}

double logArgument(Rng& r, int i) {
  if (i < 100000) return r.withExponent(-40, 10, false);
  if (i < 200000) return static_cast<double>(static_cast<float>(r.withExponent(-40, 10, false)));
  if (i < 300000) return r.uniform(0.5, 2.0);
  if (i < 400000) return r.nudge(1.0, 30);
  if (i < 600000) return r.withExponent(-1022, 1023, false);
  if (i < 650000) return r.subnormal(false);
  if (i < 700000) return r.uniform(0.0, 1e6);
  return r.raw();
}

double trigArgument(Rng& r, int i) {
  if (i < 150000) return r.uniform(0.0, kPi);
  if (i < 250000) return r.uniform(0.0, 2.0 * kPi);
  if (i < 300000) return ((static_cast<double>(r.below(2305)) / 2304.0) * kPi) * 0.5;
  if (i < 400000) return r.uniform(-10.0, 10.0);
  if (i < 500000) {
    const uint64_t m = uint64_t{1} << r.below(31);
    const double magnitude = static_cast<double>(static_cast<int64_t>(r.below(m)) + 1);
    const double sign = (r.next() & 1u) != 0 ? -1.0 : 1.0;
    return r.nudge(magnitude * sign * kPio2, 8);
  }
  if (i < 600000) return r.uniform(-1.7e6, 1.7e6);
  if (i < 700000) return r.withExponent(-30, 1023, true);
  return r.raw();
}

Arguments powArgument(Rng& r, int i) {
  if (i < 150000) return {10.0, r.uniform(-15.0, 2.0)};
  if (i < 200000) return {r.withExponent(-7, 6, false), 0.5};
  if (i < 350000) {
    const double x = r.withExponent(-30, 30, false);
    return {x, r.uniform(-40.0, 40.0)};
  }
  if (i < 500000) {
    const double x = r.withExponent(-20, 20, true);
    return {x, r.integer(-1100, 1100)};
  }
  if (i < 600000) {
    const double x = -r.withExponent(-10, 10, false);
    const bool whole = (r.next() & 1u) != 0;
    return {x, whole ? r.integer(-60, 60) : r.uniform(-60.0, 60.0)};
  }
  if (i < 650000) {
    const double x = r.subnormal(true);
    const bool whole = (r.next() & 1u) != 0;
    return {x, whole ? r.integer(-3, 3) : r.uniform(-1.5, 1.5)};
  }
  if (i < 750000) {
    const auto a = r.below(6);
    const auto side = r.next() & 1u;
    const double* ys = kPowEdgeY[a];
    return {kPowEdgeBases[a], r.uniform(ys[2 * side], ys[2 * side + 1])};
  }
  if (i < 800000) {
    double x = r.nudge(1.0, 32);
    if ((r.next() & 1u) != 0) x = -x;
    return {x, r.withExponent(28, 66, true)};
  }
  const double x = r.raw();
  return {x, r.raw()};
}

}  // namespace

const char* functionName(int fn) {
  static const char* const names[] = {"exp", "log", "sin", "cos", "pow"};
  return names[fn];
}

int specialCount(int fn) {
  const size_t edges = sizeof kPowExactEdges / sizeof kPowExactEdges[0];
  const auto n =
      fn == Pow ? powSpecials().size() * powSpecials().size() + edges : unarySpecials().size();
  return static_cast<int>(n);
}

std::vector<Arguments> argumentSequence(int fn) {
  std::vector<Arguments> out;
  out.reserve(static_cast<size_t>(specialCount(fn) + kRandomCount));
  if (fn == Pow) {
    const auto s = powSpecials();
    for (double x : s)
      for (double y : s) out.push_back({x, y});
    for (const Arguments& a : kPowExactEdges) out.push_back(a);
  } else {
    for (double x : unarySpecials()) out.push_back({x, 0.0});
  }
  Rng r(kSeed + static_cast<uint64_t>(fn) + 1);
  for (int i = 0; i < kRandomCount; ++i) {
    switch (fn) {
      case Exp: out.push_back({expArgument(r, i), 0.0}); break;
      case Log: out.push_back({logArgument(r, i), 0.0}); break;
      case Pow: out.push_back(powArgument(r, i)); break;
      default: out.push_back({trigArgument(r, i), 0.0}); break;
    }
  }
  return out;
}

uint64_t bitsOf(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

double fromBits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

uint64_t canonicalBits(double x) { return x != x ? 0x7ff8000000000000ull : bitsOf(x); }

uint64_t fnv1a(uint64_t hash, uint64_t bits) {
  for (int b = 0; b < 8; ++b) {
    hash ^= (bits >> (8 * b)) & 0xffu;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace mathref
