// RIFF/WAVE decoding for sound-pack assets: 16-bit and 24-bit PCM or 32-bit float, mono or stereo,
// mixed down to one channel on a 16-bit grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnu {

struct WavAudio {
  std::vector<float> samples;  // one per frame, each a multiple of 1/32768
  double sampleRate = 48000.0;
};

// Decodes the whole file in `bytes`. On false `error` holds the reason and `audio` is not to be used.
bool decodeWav(const std::vector<uint8_t>& bytes, WavAudio& audio, std::string& error);

}  // namespace tarnu
