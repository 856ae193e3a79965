// The converter's per-frame loops built for AVX2: each channel's four partial sums in one
// register, the bits of the baseline's.
#include "processor/rate_converter.h"

#include "processor/rate_converter_filter.h"

namespace tarnu {

#if defined(__AVX2__)

uint64_t filterToKernelAvx2(const float* inL, const float* inR, uint64_t start, uint64_t fill,
                            ConverterWalk& walk, const double* taps, const double* rowSums,
                            float* outL, float* outR, uint64_t limit) {
  return filterToKernel(inL, inR, start, fill, walk, taps, rowSums, outL, outR, limit);
}

void filterToHostAvx2(const float* heldL, const float* heldR, uint64_t heldStart, uint64_t fill,
                      ConverterWalk& walk, const double* taps, const double* rowSums,
                      float* const* outputs, int outputChannels, int frames) {
  filterToHost(heldL, heldR, heldStart, fill, walk, taps, rowSums, outputs, outputChannels, frames);
}

#else
// Built without AVX2 (not on x86-64): never chosen, but linked.
uint64_t filterToKernelAvx2(const float* inL, const float* inR, uint64_t start, uint64_t fill,
                            ConverterWalk& walk, const double* taps, const double* rowSums,
                            float* outL, float* outR, uint64_t limit) {
  return filterToKernelBaseline(inL, inR, start, fill, walk, taps, rowSums, outL, outR, limit);
}

void filterToHostAvx2(const float* heldL, const float* heldR, uint64_t heldStart, uint64_t fill,
                      ConverterWalk& walk, const double* taps, const double* rowSums,
                      float* const* outputs, int outputChannels, int frames) {
  filterToHostBaseline(heldL, heldR, heldStart, fill, walk, taps, rowSums, outputs, outputChannels,
                       frames);
}
#endif

}  // namespace tarnu
