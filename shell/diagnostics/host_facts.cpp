// Host facts: empty state, bus records, the tail and the raw wire layout.
#include "diagnostics/host_facts.h"
#include "core/text_field.h"

#include <climits>
#include <cstring>

namespace tarnu {

namespace {

// Wire offsets of the record and of one bus record.
enum : std::size_t {
  kOffHostName = 0,
  kOffHostVersion = 128,
  kOffHostPath = 192,
  kOffValidatorHost = 704,
  // validatorHost takes one byte at 704; seven gap bytes follow so that this double starts at a
  // multiple of 8.
  kOffSampleRate = 712,
  kOffMaxBlockFrames = 720,
  kOffLastBlockFrames = 724,
  kOffProcessMode = 728,
  kOffSampleSize = 732,
  kOffLatencySamples = 736,
  kOffTailKind = 740,
  kOffTailSamples = 744,
  kOffInternalSampleRate = 752,
  kOffBypassKnown = 760,
  kOffBypassed = 761,
  kOffBuses = 764,
  kOffBusCount = 1308,

  kBusOffId = 0,
  kBusOffIsInput = 32,
  kBusOffChannels = 36,
  kBusOffActive = 40,
  // The 24 layout bytes fill 41 to 64, and three gap bytes complete the 68-byte bus record.
  kBusOffLayout = 41,
};

// 764 + 8 * 68 = 1308; the four-byte count then ends the record at 1312. Changing the bus limit or
// the bus record size moves the count and breaks the wire layout.
static_assert(kOffBuses + HostFacts::kMaxBuses * kHostBusFactRecordBytes == kOffBusCount,
              "bus records end where the count begins");

// Copies the value's bytes in the machine's own byte order, and memcpy needs no alignment at the
// offset. The width comes from T, so a field's type must fit the space between its offsets.
template <typename T>
void put(std::uint8_t* out, std::size_t offset, const T& value) {
  std::memcpy(out + offset, &value, sizeof value);
}

template <typename T>
void get(const std::uint8_t* in, std::size_t offset, T& value) {
  std::memcpy(&value, in + offset, sizeof value);
}

// Text bytes up to the first zero; the rest of the wire field stays zero.
template <std::size_t N>
void putText(std::uint8_t* out, std::size_t offset, const char (&field)[N]) {
  // A field without a zero byte is copied in full, so the wire text has no terminator either and
  // decoding reports it.
  const std::string_view text = fieldText(field);
  std::memcpy(out + offset, text.data(), text.size());
}

// True when none of the N bytes is zero. The field then holds all N bytes without a terminator, so
// it must be read through fieldText, not as a C string.
template <std::size_t N>
bool getText(const std::uint8_t* in, std::size_t offset, char (&field)[N]) {
  std::memset(field, 0, N);
  std::size_t n = 0;
  while (n < N && in[offset + n] != 0) ++n;
  std::memcpy(field, in + offset, n);
  return n == N;
}

}  // namespace

void HostFacts::addBus(const char* id, bool isInput, std::int32_t channels, bool active,
                       const char* layout) {
  // busCount is a public field, so the test also covers a count already above the limit before it
  // is used as an index.
  if (busCount >= kMaxBuses) return;
  HostBusFact& bus = buses[busCount];
  bus = HostBusFact{};
  copyFieldText(bus.id, id);
  bus.isInput = isInput ? 1 : 0;
  bus.channels = channels;
  bus.active = active ? 1 : 0;
  copyFieldText(bus.layout, layout);
  busCount += 1;
}

bool setHostFactsTail(HostFacts& facts, std::uint64_t tailSamples) {
  // Tested before the range check, which would otherwise store this value as INT32_MAX and return
  // false.
  if (tailSamples == kInfiniteTailSamples) {
    facts.tailKind = static_cast<std::uint8_t>(HostTailKind::Infinite);
    // Zeroed so that two infinite tails compare equal when both kind and samples are compared.
    facts.tailSamples = 0;
    return true;
  }
  facts.tailKind = static_cast<std::uint8_t>(HostTailKind::Samples);
  // For example, 2147483648 is stored as 2147483647 and reported as not exact.
  if (tailSamples > static_cast<std::uint64_t>(INT32_MAX)) {
    facts.tailSamples = INT32_MAX;
    return false;
  }
  facts.tailSamples = static_cast<std::int32_t>(tailSamples);
  return true;
}

void encodeHostFacts(const HostFacts& facts, std::uint8_t (&out)[kHostFactsRecordBytes]) {
  // Must come first: the helpers write only their own bytes, so the zeros in gaps, after texts and
  // in unused bus records come from here.
  std::memset(out, 0, sizeof out);
  putText(out, kOffHostName, facts.hostName);
  putText(out, kOffHostVersion, facts.hostVersion);
  putText(out, kOffHostPath, facts.hostPath);
  put(out, kOffValidatorHost, facts.validatorHost);
  put(out, kOffSampleRate, facts.sampleRate);
  put(out, kOffMaxBlockFrames, facts.maxBlockFrames);
  put(out, kOffLastBlockFrames, facts.lastBlockFrames);
  put(out, kOffProcessMode, facts.processMode);
  put(out, kOffSampleSize, facts.sampleSize);
  put(out, kOffLatencySamples, facts.latencySamples);
  put(out, kOffTailKind, facts.tailKind);
  put(out, kOffTailSamples, facts.tailSamples);
  put(out, kOffInternalSampleRate, facts.internalSampleRate);
  put(out, kOffBypassKnown, facts.bypassKnown);
  put(out, kOffBypassed, facts.bypassed);
  // The limited count drives the loop and is also the one written, so an encoded record never
  // needs the bus count mend when read back.
  const std::uint32_t count =
      facts.busCount < HostFacts::kMaxBuses ? facts.busCount : HostFacts::kMaxBuses;
  for (std::uint32_t i = 0; i < count; ++i) {
    const HostBusFact& bus = facts.buses[i];
    const std::size_t base = kOffBuses + i * kHostBusFactRecordBytes;
    putText(out, base + kBusOffId, bus.id);
    put(out, base + kBusOffIsInput, bus.isInput);
    put(out, base + kBusOffChannels, bus.channels);
    put(out, base + kBusOffActive, bus.active);
    putText(out, base + kBusOffLayout, bus.layout);
  }
  put(out, kOffBusCount, count);
}

bool decodeHostFacts(const void* data, std::size_t size, HostFacts& out, std::uint32_t* mends) {
  if (data == nullptr || size != kHostFactsRecordBytes) return false;
  const auto* in = static_cast<const std::uint8_t*>(data);
  // Decoding fills a local record, whose bus entries beyond the count keep their zero defaults
  // whatever the input holds there.
  HostFacts facts;
  std::uint32_t found = 0;
  bool unterminated = false;
  // The compound assignment runs getText each time; a short-circuiting || would leave later texts
  // unread after the first unterminated one.
  unterminated |= getText(in, kOffHostName, facts.hostName);
  unterminated |= getText(in, kOffHostVersion, facts.hostVersion);
  unterminated |= getText(in, kOffHostPath, facts.hostPath);
  get(in, kOffValidatorHost, facts.validatorHost);
  get(in, kOffSampleRate, facts.sampleRate);
  get(in, kOffMaxBlockFrames, facts.maxBlockFrames);
  get(in, kOffLastBlockFrames, facts.lastBlockFrames);
  get(in, kOffProcessMode, facts.processMode);
  get(in, kOffSampleSize, facts.sampleSize);
  get(in, kOffLatencySamples, facts.latencySamples);
  get(in, kOffTailKind, facts.tailKind);
  get(in, kOffTailSamples, facts.tailSamples);
  get(in, kOffInternalSampleRate, facts.internalSampleRate);
  get(in, kOffBypassKnown, facts.bypassKnown);
  get(in, kOffBypassed, facts.bypassed);
  std::uint32_t count = 0;
  get(in, kOffBusCount, count);
  // Limited before the loop, since the count indexes both the input and the array: a ninth bus
  // would start at 1308, on the count itself.
  if (count > HostFacts::kMaxBuses) {
    count = HostFacts::kMaxBuses;
    found |= kHostFactsMendBusCount;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    HostBusFact& bus = facts.buses[i];
    const std::size_t base = kOffBuses + i * kHostBusFactRecordBytes;
    unterminated |= getText(in, base + kBusOffId, bus.id);
    get(in, base + kBusOffIsInput, bus.isInput);
    get(in, base + kBusOffChannels, bus.channels);
    get(in, base + kBusOffActive, bus.active);
    unterminated |= getText(in, base + kBusOffLayout, bus.layout);
  }
  facts.busCount = count;
  if (unterminated) found |= kHostFactsMendUnterminatedText;
  out = facts;
  // Written only on success, and as 0 when nothing was mended; after a size failure the caller's
  // value is unchanged.
  if (mends != nullptr) *mends = found;
  return true;
}

}  // namespace tarnu
