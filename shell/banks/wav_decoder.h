// RIFF/WAVE decoding for sound-pack assets: 16-bit and 24-bit PCM or 32-bit float, mono or stereo,
// mixed down to one channel on a 16-bit grid. A file is read through positioned reads, its chunk
// headers first and its samples then in bounded pieces, so decoding needs no copy of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnu {

struct WavAudio {
  std::vector<float> samples;  // one per frame, each a multiple of 1/32768
  double sampleRate = 48000.0;
};

// The bytes of one WAV file, read at positions. `read` is true only when all `length` bytes at
// `offset` were read.
class WavSource {
 public:
  virtual ~WavSource() = default;
  virtual uint64_t size() const = 0;
  virtual bool read(uint64_t offset, void* into, size_t length) = 0;
};

// What the chunk scan found: where the samples lie and how to read them.
struct WavLayout {
  uint32_t formatTag = 0;
  uint32_t channels = 0;
  uint32_t bitsPerSample = 0;
  double sampleRate = 48000.0;
  uint64_t dataOffset = 0;
  uint64_t frames = 0;  // whole frames of the data chunk, which holds at least one
};

enum class WavScan {
  ok,
  refused,     // not a WAV file this decoder takes; the message says why
  unreadable,  // the source failed a read
};

// Scans the chunks of `source` and checks its format; on `refused`, `error` holds the reason.
WavScan scanWav(WavSource& source, WavLayout& layout, std::string& error);

// Decodes the frames of a scanned file into `out` (room for `layout.frames` samples), reading at
// most a fixed buffer at a time. False when the source failed a read.
bool decodeWavSamples(WavSource& source, const WavLayout& layout, float* out);

// Decodes the frames of a scanned file into a buffer of at most kWavPieceFrames samples, handing
// each piece in turn to `take`. False when the source failed a read.
constexpr size_t kWavPieceFrames = 64 * 1024;
bool decodeWavPieces(WavSource& source, const WavLayout& layout,
                     const std::function<void(const float* samples, size_t count)>& take);

// Decodes the whole file in `bytes`. On false `error` holds the reason and `audio` is not to be
// used.
bool decodeWav(const std::vector<uint8_t>& bytes, WavAudio& audio, std::string& error);

}  // namespace tarnu
