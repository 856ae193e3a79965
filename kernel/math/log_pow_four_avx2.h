// The natural logarithm and pow(10, y) of four values at once, the bits of the scalar code: for
// machines with AVX2 only.
#pragma once

namespace kmath {
void logFourAvx2(const double* x, double* out);
void pow10FourAvx2(const double* y, double* out);
}  // namespace kmath
