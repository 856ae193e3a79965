// Four angles' sine and cosine in AVX2 lanes, as a function of its own for the tests.
#include "sin_cos_four_avx2.h"

#if defined(__AVX2__)
#include "sin_cos_four.h"

void kmath::sinCosFourAvx2(const double* x, double* sine, double* cosine) { sinCosFour(x, sine, cosine); }
#endif
