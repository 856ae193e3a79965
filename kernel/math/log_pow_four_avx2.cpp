// Four logarithms and powers of 10 in AVX2 lanes, as functions of their own for the tests.
#include "log_pow_four_avx2.h"

#if defined(__AVX2__)
#include "log_pow_four.h"

void kmath::logFourAvx2(const double* x, double* out) { logEach(x, out); }
void kmath::pow10FourAvx2(const double* y, double* out) { pow10Each(y, out); }
#else
// A build without AVX2 (unoptimised, or not for x86-64): the scalar steps themselves.
#include "log_inline.h"
#include "pow_exp2.h"

void kmath::logFourAvx2(const double* x, double* out) {
  for (int k = 0; k < 4; ++k) out[k] = detail::logInline(x[k]);
}
void kmath::pow10FourAvx2(const double* y, double* out) {
  for (int k = 0; k < 4; ++k) out[k] = pow10(y[k]);
}
#endif
