// WAV decoding: chunk scan bounded by the file, then one mono sample per whole frame.
#include "banks/wav_decoder.h"

#include <cmath>
#include <cstring>

namespace tarnu {

namespace {

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

double pcm16(const uint8_t* p) { return static_cast<int16_t>(u16(p)) / 32768.0; }

double pcm24(const uint8_t* p) {
  int32_t v = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
  if (v & 0x800000) v -= 0x1000000;
  return v / 8388608.0;
}

double float32(const uint8_t* p) {
  const uint32_t bits = u32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The mixed channel value on the 16-bit grid: scaled by 32767, rounded half away from zero, limited
// to the 16-bit range and divided by 32768. A NaN passes through.
float toGrid(double m) {
  double q = std::round(m * 32767.0);
  if (q > 32767.0) q = 32767.0;
  if (q < -32768.0) q = -32768.0;
  return static_cast<float>(q / 32768.0);
}

}  // namespace

bool decodeWav(const std::vector<uint8_t>& bytes, WavAudio& audio, std::string& error) {
  const uint8_t* file = bytes.data();
  const size_t size = bytes.size();
  if (size < 44 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }

  uint32_t tag = 0, channels = 0, rate = 0, bits = 0;
  const uint8_t* data = nullptr;
  size_t dataLength = 0;
  size_t header = 12;
  while (size - header >= 8) {
    const uint8_t* id = file + header;
    const uint32_t n = u32(id + 4);
    const size_t start = header + 8;
    if (n > size - start) {
      // A data chunk cut short by the end of the file keeps what is there; any cut chunk ends the scan.
      if (std::memcmp(id, "data", 4) == 0 && start < size) {
        data = file + start;
        dataLength = size - start;
      }
      break;
    }
    const uint8_t* body = file + start;
    if (std::memcmp(id, "fmt ", 4) == 0 && n >= 16) {
      tag = u16(body);
      channels = u16(body + 2);
      rate = u32(body + 4);
      bits = u16(body + 14);
      if (n >= 40 && tag == 0xFFFE) tag = u16(body + 24);
    } else if (std::memcmp(id, "data", 4) == 0) {
      data = body;
      dataLength = n;
    }
    const size_t padded = static_cast<size_t>(n) + (n & 1u);
    if (padded > size - start) break;
    header = start + padded;
  }

  if (data == nullptr || dataLength == 0) {
    error = "no data chunk";
    return false;
  }
  if (channels != 1 && channels != 2) {
    error = "unsupported channel count " + std::to_string(channels);
    return false;
  }
  audio.sampleRate = rate == 0 ? 48000.0 : static_cast<double>(rate);
  const size_t frameSize = channels * (bits / 8);
  if (bits < 8 || dataLength < frameSize) {
    error = "empty or unreadable data chunk";
    return false;
  }

  double (*read)(const uint8_t*) = nullptr;
  if (tag == 1 && bits == 16) read = pcm16;
  else if (tag == 1 && bits == 24) read = pcm24;
  else if (tag == 3 && bits == 32) read = float32;
  if (read == nullptr) {
    error = "unsupported WAV format tag " + std::to_string(tag) + " / " + std::to_string(bits) + "-bit";
    return false;
  }

  const size_t frames = dataLength / frameSize;
  const size_t width = bits / 8;
  audio.samples.resize(frames);
  for (size_t k = 0; k < frames; ++k) {
    const uint8_t* frame = data + k * frameSize;
    const double m = channels == 2 ? (read(frame) + read(frame + width)) / 2.0 : read(frame);
    audio.samples[k] = toGrid(m);
  }
  return true;
}

}  // namespace tarnu
