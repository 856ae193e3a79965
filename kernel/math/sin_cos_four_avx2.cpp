// Four angles' sine and cosine in AVX2 lanes, as a function of its own for the tests.
#include "sin_cos_four_avx2.h"

#if defined(__AVX2__)
#include "sin_cos_four.h"

void kmath::sinCosFourAvx2(const double* x, double* sine, double* cosine) {
  sinCosFour(x, sine, cosine);
}
#else
// A build without AVX2 (unoptimised, or not for x86-64): the scalar steps themselves.
#include "sin_cos.h"

void kmath::sinCosFourAvx2(const double* x, double* sine, double* cosine) {
  for (int k = 0; k < 4; ++k) sinCosInline(x[k], sine[k], cosine[k]);
}
#endif
