// Fuzzes the WAV decoder: any bytes decode or fail with a message, never reading past the file, and
// every decoded sample lies on the 16-bit grid (or is a NaN from float input).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "banks/wav_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  tarnu::WavAudio audio;
  std::string error;
  if (!tarnu::decodeWav(bytes, audio, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (audio.samples.empty() || audio.samples.size() > size / 2) std::abort();
  if (!(audio.sampleRate > 0.0)) std::abort();
  for (float s : audio.samples) {
    if (std::isnan(s)) continue;
    const double q = static_cast<double>(s) * 32768.0;
    if (q != std::floor(q) || q < -32768.0 || q > 32767.0) std::abort();
  }
  return 0;
}
