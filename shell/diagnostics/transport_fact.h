// One snapshot of the host's transport: a fixed 88-byte record that crosses from processor to
// controller as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnu {

enum class TransportSource : std::uint8_t { None = 0, Host = 1, Internal = 2 };

struct TransportFact {
  std::uint64_t atFrame = 0;
  std::uint8_t source = 0;  // TransportSource
  std::uint8_t playing = 0;
  std::uint8_t recording = 0;
  std::uint8_t looping = 0;
  std::uint8_t hasTempo = 0;
  std::uint8_t hasTimeSignature = 0;
  std::uint8_t hasPosition = 0;
  std::uint8_t hasLoop = 0;
  std::uint8_t canSetTempo = 0;
  double tempo = 120;
  std::int32_t numerator = 4;
  std::int32_t denominator = 4;
  double ppqPosition = 0;
  double barPositionPpq = 0;
  double loopStartPpq = 0;
  double loopEndPpq = 0;
  double sampleRate = 0;
  std::int64_t projectTimeSamples = 0;

  // True when the two differ in anything but the moving playhead (atFrame, ppqPosition,
  // barPositionPpq, projectTimeSamples). Doubles compare as doubles, so a NaN always differs.
  bool differsFrom(const TransportFact& other) const;
};

static_assert(sizeof(TransportFact) == 88, "transport fact keeps its wire size");

constexpr std::size_t kTransportFactRecordBytes = 88;

// Writes the record in its wire layout with the gap zeroed.
void encodeTransportFact(const TransportFact& fact, std::uint8_t (&out)[kTransportFactRecordBytes]);

// Reads a record of exactly kTransportFactRecordBytes; any other size gives false and leaves
// `out` untouched. The gap is ignored.
bool decodeTransportFact(const void* data, std::size_t size, TransportFact& out);

}  // namespace tarnu
