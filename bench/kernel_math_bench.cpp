// ns per call of kmath's exp, log, sin, cos, pow and round, over the echo's argument ranges and
// over large arguments that need the long argument reduction.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kmath.h"

namespace {

constexpr size_t kCount = 4096;

// Deterministic arguments spread over [lo, hi).
std::vector<double> spread(double lo, double hi) {
  std::vector<double> v(kCount);
  uint64_t s = 0x9e3779b97f4a7c15ull;
  for (double& x : v) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    x = lo + static_cast<double>(s >> 11) * 0x1.0p-53 * (hi - lo);
  }
  return v;
}

void unary(benchmark::State& state, double (*f)(double), double lo, double hi) {
  const std::vector<double> args = spread(lo, hi);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(args[i]));
    i = (i + 1) & (kCount - 1);
  }
}

void powOf10(benchmark::State& state) {
  const std::vector<double> args = spread(-15.0, 2.0);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kmath::pow(10.0, args[i]));
    i = (i + 1) & (kCount - 1);
  }
}

void powGeneral(benchmark::State& state) {
  const std::vector<double> xs = spread(0.001, 1000.0);
  const std::vector<double> ys = spread(-40.0, 40.0);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kmath::pow(xs[i], ys[(i * 7) & (kCount - 1)]));
    i = (i + 1) & (kCount - 1);
  }
}

}  // namespace

BENCHMARK_CAPTURE(unary, exp_coefficients, kmath::exp, -1.25, 0.0);
BENCHMARK_CAPTURE(unary, exp_wide, kmath::exp, -700.0, 700.0);
BENCHMARK_CAPTURE(unary, log_levels, kmath::log, 1e-12, 4.0);
BENCHMARK_CAPTURE(unary, sin_lfo, kmath::sin, 0.0, 6.283185307179586);
BENCHMARK_CAPTURE(unary, cos_lfo, kmath::cos, 0.0, 6.283185307179586);
BENCHMARK_CAPTURE(unary, sin_large, kmath::sin, 1e6, 1e300);
BENCHMARK_CAPTURE(unary, round, kmath::round, -100.0, 100.0);
BENCHMARK(powOf10);
BENCHMARK(powGeneral);
