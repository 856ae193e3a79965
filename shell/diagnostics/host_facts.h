// What is known about the host and the processing configuration: a fixed 1312-byte record
// that the processor sends to the controller as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnu {

enum class ValidatorHost : std::uint8_t {
  None = 0,
  Pluginval = 1,
  ClapValidator = 2,
  Auval = 3,
  SteinbergValidator = 4,
  TarnuProbe = 5,
};

enum class HostProcessMode : std::uint8_t { Realtime = 0, Offline = 1, Prefetch = 2 };

enum class HostTailKind : std::uint8_t { Unreported = 0, Samples = 1, Infinite = 2 };

// The VST 3 tail value for "never ends" (kInfiniteTail): it does not fit `tailSamples`, so it
// travels as the tail kind Infinite.
constexpr std::uint64_t kInfiniteTailSamples = 0xFFFFFFFFFFFFFFFFull;

struct HostBusFact {
  char id[32] = {};
  std::uint8_t isInput = 0;
  std::int32_t channels = 0;
  std::uint8_t active = 0;
  char layout[24] = {};
};

struct HostFacts {
  static constexpr std::uint32_t kMaxBuses = 8;

  char hostName[128] = {};
  char hostVersion[64] = {};
  char hostPath[512] = {};
  std::uint8_t validatorHost = 0;  // ValidatorHost
  double sampleRate = 0;
  std::int32_t maxBlockFrames = 0;
  std::int32_t lastBlockFrames = -1;  // negative while no block has been recorded
  std::uint8_t processMode = 0;       // HostProcessMode
  std::int32_t sampleSize = 32;
  std::int32_t latencySamples = 0;
  std::uint8_t tailKind = 0;  // HostTailKind
  std::int32_t tailSamples = 0;
  double internalSampleRate = 0;
  std::uint8_t bypassKnown = 0;
  std::uint8_t bypassed = 0;
  HostBusFact buses[kMaxBuses] = {};
  std::uint32_t busCount = 0;

  HostFacts() = default;

  // Appends one bus record; ignored once eight are held. Texts are cut to 31 and 23 bytes.
  void addBus(const char* id, bool isInput, std::int32_t channels, bool active, const char* layout);
};

// Sets the tail from the host-facing sample count: kInfiniteTailSamples becomes kind Infinite,
// any other count kind Samples. A finite count above INT32_MAX is stored as INT32_MAX and gives
// false; every other value is carried exactly.
bool setHostFactsTail(HostFacts& facts, std::uint64_t tailSamples);

static_assert(sizeof(HostBusFact) == 68, "bus record keeps its wire size");
static_assert(sizeof(HostFacts) == 1312, "host facts keep their wire size");

// --- raw record ------------------------------------------------------------------------------

constexpr std::size_t kHostFactsRecordBytes = 1312;
constexpr std::size_t kHostBusFactRecordBytes = 68;

// What reading a received record had to mend; each is reported as one bit.
enum HostFactsMend : std::uint32_t {
  kHostFactsMendBusCount = 1u << 0,          // busCount above 8, read as 8
  kHostFactsMendUnterminatedText = 1u << 1,  // a text without a zero byte ends at its array's end
};

// Writes the record in its wire layout; every gap and every byte after a text is zero.
void encodeHostFacts(const HostFacts& facts, std::uint8_t (&out)[kHostFactsRecordBytes]);

// Reads a record of exactly kHostFactsRecordBytes; any other size gives false and leaves `out`
// untouched. Bytes after a text's zero and unused bus records are cleared; `mends` (optional)
// receives the HostFactsMend bits of what was mended.
bool decodeHostFacts(const void* data, std::size_t size, HostFacts& out,
                     std::uint32_t* mends = nullptr);

}  // namespace tarnu
