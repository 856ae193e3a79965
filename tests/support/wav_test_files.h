// Builds small RIFF/WAVE files for tests, chunk by chunk.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarnu::test {

using Bytes = std::vector<uint8_t>;

inline void putU16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void putU32(Bytes& b, uint32_t v) {
  putU16(b, v & 0xFFFF);
  putU16(b, v >> 16);
}

// One chunk: id, declared size (the body's length unless given), body and a pad byte for odd sizes.
inline Bytes chunk(const char* id, const Bytes& body, int64_t declared = -1, bool pad = true) {
  Bytes b(id, id + 4);
  putU32(b, declared < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(declared));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && (body.size() & 1)) b.push_back(0);
  return b;
}

inline Bytes fmtBody(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
  Bytes b;
  putU16(b, tag);
  putU16(b, channels);
  putU32(b, rate);
  putU32(b, rate * channels * bits / 8);
  putU16(b, channels * bits / 8);
  putU16(b, bits);
  return b;
}

// The extensible format: 40 bytes whose sub-format begins with `subTag`.
inline Bytes extensibleFmtBody(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t subTag) {
  Bytes b = fmtBody(0xFFFE, channels, rate, bits);
  putU16(b, 22);
  putU16(b, bits);
  putU32(b, 0);
  putU16(b, subTag);
  const uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  b.insert(b.end(), guidTail, guidTail + 14);
  return b;
}

inline Bytes riff(const std::vector<Bytes>& chunks) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b{'R', 'I', 'F', 'F'};
  putU32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

inline Bytes pcm16(const std::vector<int>& values) {
  Bytes b;
  for (int v : values) putU16(b, static_cast<uint32_t>(v) & 0xFFFF);
  return b;
}

inline Bytes float32(const std::vector<float>& values) {
  Bytes b;
  for (float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(b, bits);
  }
  return b;
}

inline Bytes wav16(uint32_t channels, uint32_t rate, const std::vector<int>& values) {
  return riff({chunk("fmt ", fmtBody(1, channels, rate, 16)), chunk("data", pcm16(values))});
}

}  // namespace tarnu::test
