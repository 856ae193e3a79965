// sin and cos of four angles at once, the bits of sinCos: for machines with AVX2 only.
#pragma once

namespace kmath {
void sinCosFourAvx2(const double* x, double* sine, double* cosine);
}
