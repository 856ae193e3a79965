// Fuzzes brisquelle-render's sound-file reading: any bytes open or are refused with a message, and
// reading what opens ends by itself, block by block, with every sample read finite or not but
// nothing read past what a frame count could hold.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "wav_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StereoReader reader;
  std::string error;
  if (!reader.openBytes(data, size, "input", error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (reader.sampleRate() < 1) std::abort();
  std::vector<float> block(2 * 512);
  size_t total = 0;
  for (;;) {
    size_t got = 0;
    if (!reader.read(block.data(), 512, got, error)) {
      if (error.empty()) std::abort();
      break;
    }
    if (got > 512) std::abort();
    total += got;
    if (got < 512 || total > (size_t{1} << 26)) break;
  }
  return 0;
}
