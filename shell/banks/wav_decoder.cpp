// WAV decoding: chunk scan bounded by the file, then one mono sample per whole frame.
#include "banks/wav_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tarnu {

namespace {

// Decoding reads at most this many bytes of samples at a time.
constexpr size_t kDecodeBufferBytes = 256 * 1024;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The cast to int16_t gives the two bytes their sign before the division: 00 80 becomes -32768 and
// so -1.0, while FF 7F becomes 32767 and so just under 1.0.
double pcm16(const uint8_t* p) { return static_cast<int16_t>(u16(p)) / 32768.0; }

double pcm24(const uint8_t* p) {
  int32_t v = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
  // Bit 23 is the sign of a 24-bit sample, which the wider int does not see: FF FF FF assembles to
  // 16777215, and taking away 16777216 leaves -1.
  if (v & 0x800000) v -= 0x1000000;
  return v / 8388608.0;
}

double float32(const uint8_t* p) {
  const uint32_t bits = u32(p);
  float f;
  // Copying the bytes reinterprets the bit pattern without breaking the aliasing rules, as a
  // pointer cast would.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

using ChannelReader = double (*)(const uint8_t*);

// The one list of supported encodings. Null means unsupported: scanWav turns it into a refusal,
// and decodeFrames returns false on it before it reads anything.
ChannelReader channelReader(uint32_t tag, uint32_t bits) {
  if (tag == 1 && bits == 16) return pcm16;
  if (tag == 1 && bits == 24) return pcm24;
  if (tag == 3 && bits == 32) return float32;
  return nullptr;
}

// The mixed channel value on the 16-bit grid: scaled by 32767, rounded half away from zero, limited
// to the 16-bit range and divided by 32768. A NaN passes through.
float toGrid(double m) {
  // Full-scale negative PCM does not come back as -1.0: -1.0 scales to -32767 and ends as
  // -32767/32768. The limits below matter for float input, which may lie outside -1 to 1; a NaN
  // fails both comparisons.
  double q = std::round(m * 32767.0);
  if (q > 32767.0) q = 32767.0;
  if (q < -32768.0) q = -32768.0;
  return static_cast<float>(q / 32768.0);
}

class MemorySource final : public WavSource {
 public:
  // Keeps a reference, not a copy, so the vector must outlive the source and keep its contents
  // while it is read.
  explicit MemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool read(uint64_t offset, void* into, size_t length) override {
    // Offset is checked first so that the subtraction cannot wrap; testing offset + length instead
    // could overflow and let a read past the end through.
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (length != 0) std::memcpy(into, bytes_.data() + offset, length);
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

WavScan refuse(std::string& error, std::string message) {
  error = std::move(message);
  return WavScan::refused;
}

}  // namespace

WavScan scanWav(WavSource& source, WavLayout& layout, std::string& error) {
  const uint64_t size = source.size();
  uint8_t head[12];
  // 44 bytes is the RIFF header (12), a 16-byte format chunk with its header (24) and a data chunk
  // header (8). The check also keeps size - header below from wrapping on its first use.
  if (size < 44) return refuse(error, "not a RIFF/WAVE file");
  if (!source.read(0, head, sizeof head)) return WavScan::unreadable;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return refuse(error, "not a RIFF/WAVE file");

  // These stay zero when no format chunk is found, and the file is then refused for a channel
  // count of 0.
  uint32_t tag = 0, channels = 0, rate = 0, bits = 0;
  bool haveData = false;
  uint64_t dataOffset = 0, dataLength = 0;
  uint64_t header = 12;
  // Header never exceeds size here, so the unsigned subtraction is sound. The scan goes on past
  // the data chunk, so a format chunk that follows it still counts; of repeated chunks the last
  // one wins.
  while (size - header >= 8) {
    uint8_t id[8];
    if (!source.read(header, id, sizeof id)) return WavScan::unreadable;
    const uint32_t n = u32(id + 4);
    const uint64_t start = header + 8;
    if (n > size - start) {
      // A data chunk cut short by the end of the file keeps what is there; any cut chunk ends the
      // scan.
      if (std::memcmp(id, "data", 4) == 0 && start < size) {
        haveData = true;
        dataOffset = start;
        dataLength = size - start;
      }
      break;
    }
    if (std::memcmp(id, "fmt ", 4) == 0 && n >= 16) {
      uint8_t body[40];
      // The 40-byte form carries a sub-format whose first two bytes, at offset 24, hold the real
      // tag behind 0xFFFE. A shorter chunk with 0xFFFE keeps that tag and is refused as
      // unsupported.
      const size_t wanted = n >= 40 ? 40 : 16;
      if (!source.read(start, body, wanted)) return WavScan::unreadable;
      tag = u16(body);
      channels = u16(body + 2);
      rate = u32(body + 4);
      bits = u16(body + 14);
      if (n >= 40 && tag == 0xFFFE) tag = u16(body + 24);
    } else if (std::memcmp(id, "data", 4) == 0) {
      haveData = true;
      dataOffset = start;
      dataLength = n;
    }
    // Chunks are padded to an even length: 5 bytes of content take up 6. The sum is made in 64
    // bits so that a length of 0xFFFFFFFF cannot wrap to 0.
    const uint64_t padded = static_cast<uint64_t>(n) + (n & 1u);
    // An odd last chunk may lack its pad byte. Its content is already recorded above, and stepping
    // over the missing byte would put header past size.
    if (padded > size - start) break;
    header = start + padded;
  }

  if (!haveData || dataLength == 0) return refuse(error, "no data chunk");
  if (channels != 1 && channels != 2)
    return refuse(error, "unsupported channel count " + std::to_string(channels));
  layout.sampleRate = rate == 0 ? 48000.0 : static_cast<double>(rate);
  const uint64_t frameSize = channels * (bits / 8);
  // Fewer than 8 bits makes frameSize 0, so this return must come before the division below. It
  // also guarantees at least one whole frame.
  if (bits < 8 || dataLength < frameSize) return refuse(error, "empty or unreadable data chunk");
  if (channelReader(tag, bits) == nullptr)
    return refuse(error, "unsupported WAV format tag " + std::to_string(tag) + " / " +
                             std::to_string(bits) + "-bit");

  layout.formatTag = tag;
  layout.channels = channels;
  layout.bitsPerSample = bits;
  layout.dataOffset = dataOffset;
  // Bytes after the last whole frame are dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame,
  // give 2 frames.
  layout.frames = dataLength / frameSize;
  return WavScan::ok;
}

namespace {

// Decodes `layout.frames` frames, a read buffer at a time; `room(done, frames)` says where the next
// `frames` samples go and `filled(at, frames)` hears of them once they are there.
template <class Room, class Filled>
bool decodeFrames(WavSource& source, const WavLayout& layout, uint64_t framesPerPiece, Room room,
                  Filled filled) {
  const ChannelReader read = channelReader(layout.formatTag, layout.bitsPerSample);
  if (read == nullptr) return false;
  const size_t width = layout.bitsPerSample / 8;
  const size_t frameSize = layout.channels * width;
  // Whole frames only, so no frame is split between two reads. 24-bit stereo takes 6 bytes a
  // frame, giving 262144 / 6 = 43690 frames; 16-bit mono would give 131072, which decodeWavPieces
  // cuts to 65536.
  const uint64_t framesPerRead = std::min<uint64_t>(kDecodeBufferBytes / frameSize, framesPerPiece);
  std::vector<uint8_t> buffer(static_cast<size_t>(framesPerRead) * frameSize);
  for (uint64_t done = 0; done < layout.frames;) {
    const uint64_t frames = std::min(framesPerRead, layout.frames - done);
    // When a later read fails, the pieces before it have already gone to `filled`, so a caller
    // must discard them itself.
    if (!source.read(layout.dataOffset + done * frameSize, buffer.data(),
                     static_cast<size_t>(frames) * frameSize))
      return false;
    float* out = room(done, static_cast<size_t>(frames));
    for (size_t k = 0; k < frames; ++k) {
      const uint8_t* frame = buffer.data() + k * frameSize;
      // Stereo is averaged in double before toGrid, so the mix is rounded to the grid only once.
      const double m =
          layout.channels == 2 ? (read(frame) + read(frame + width)) / 2.0 : read(frame);
      out[k] = toGrid(m);
    }
    filled(out, static_cast<size_t>(frames));
    done += frames;
  }
  return true;
}

}  // namespace

bool decodeWavSamples(WavSource& source, const WavLayout& layout, float* out) {
  // With no piece limit, the byte buffer alone bounds each read. Samples land directly at their
  // final place, out + done.
  return decodeFrames(
      source, layout, std::numeric_limits<uint64_t>::max(),
      [out](uint64_t done, size_t) { return out + done; }, [](const float*, size_t) {});
}

bool decodeWavPieces(WavSource& source, const WavLayout& layout,
                     const std::function<void(const float* samples, size_t count)>& take) {
  // One buffer serves every piece, so `take` must use or copy the samples before it returns; the
  // next piece overwrites them.
  std::vector<float> piece(kWavPieceFrames);
  return decodeFrames(
      source, layout, kWavPieceFrames, [&piece](uint64_t, size_t) { return piece.data(); },
      [&take](const float* samples, size_t count) { take(samples, count); });
}

bool decodeWav(const std::vector<uint8_t>& bytes, WavAudio& audio, std::string& error) {
  MemorySource source(bytes);
  WavLayout layout;
  if (scanWav(source, layout, error) != WavScan::ok) return false;
  audio.sampleRate = layout.sampleRate;
  // The vector must have its full size before data() is passed on, since decoding writes through
  // the bare pointer.
  audio.samples.resize(static_cast<size_t>(layout.frames));
  return decodeWavSamples(source, layout, audio.samples.data());
}

}  // namespace tarnu
