// Transport fact: change test and raw wire layout.
#include "diagnostics/transport_fact.h"

#include <cstring>

namespace tarnu {

namespace {

enum : std::size_t {
  kOffAtFrame = 0,
  kOffSource = 8,
  kOffPlaying = 9,
  kOffRecording = 10,
  kOffLooping = 11,
  kOffHasTempo = 12,
  kOffHasTimeSignature = 13,
  kOffHasPosition = 14,
  kOffHasLoop = 15,
  kOffCanSetTempo = 16,
  kOffTempo = 24,
  kOffNumerator = 32,
  kOffDenominator = 36,
  kOffPpqPosition = 40,
  kOffBarPositionPpq = 48,
  kOffLoopStartPpq = 56,
  kOffLoopEndPpq = 64,
  kOffSampleRate = 72,
  kOffProjectTimeSamples = 80,
};

// Applies one operation to every field with its wire offset.
template <typename Fact, typename Op>
void eachField(Fact& f, Op&& op) {
  op(kOffAtFrame, f.atFrame);
  op(kOffSource, f.source);
  op(kOffPlaying, f.playing);
  op(kOffRecording, f.recording);
  op(kOffLooping, f.looping);
  op(kOffHasTempo, f.hasTempo);
  op(kOffHasTimeSignature, f.hasTimeSignature);
  op(kOffHasPosition, f.hasPosition);
  op(kOffHasLoop, f.hasLoop);
  op(kOffCanSetTempo, f.canSetTempo);
  op(kOffTempo, f.tempo);
  op(kOffNumerator, f.numerator);
  op(kOffDenominator, f.denominator);
  op(kOffPpqPosition, f.ppqPosition);
  op(kOffBarPositionPpq, f.barPositionPpq);
  op(kOffLoopStartPpq, f.loopStartPpq);
  op(kOffLoopEndPpq, f.loopEndPpq);
  op(kOffSampleRate, f.sampleRate);
  op(kOffProjectTimeSamples, f.projectTimeSamples);
}

}  // namespace

bool TransportFact::differsFrom(const TransportFact& o) const {
  return source != o.source || playing != o.playing || recording != o.recording ||
         looping != o.looping || hasTempo != o.hasTempo || hasTimeSignature != o.hasTimeSignature ||
         hasPosition != o.hasPosition || hasLoop != o.hasLoop || canSetTempo != o.canSetTempo ||
         tempo != o.tempo || numerator != o.numerator || denominator != o.denominator ||
         loopStartPpq != o.loopStartPpq || loopEndPpq != o.loopEndPpq || sampleRate != o.sampleRate;
}

void encodeTransportFact(const TransportFact& fact,
                         std::uint8_t (&out)[kTransportFactRecordBytes]) {
  std::memset(out, 0, sizeof out);
  eachField(fact, [&out](std::size_t offset, const auto& value) {
    std::memcpy(out + offset, &value, sizeof value);
  });
}

bool decodeTransportFact(const void* data, std::size_t size, TransportFact& out) {
  if (data == nullptr || size != kTransportFactRecordBytes) return false;
  const auto* in = static_cast<const std::uint8_t*>(data);
  TransportFact fact;
  eachField(fact, [in](std::size_t offset, auto& value) {
    std::memcpy(&value, in + offset, sizeof value);
  });
  out = fact;
  return true;
}

}  // namespace tarnu
