// The parsed plug-in state and the sampler names it carries: parameters, variation, CC map, pads,
// bank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "documents/cc_map.h"
#include "documents/pad_overrides.h"

namespace tarnu {

constexpr uint32_t kStateParamCount = 25;

// A bank reference as read back: NUL-terminated texts that fit their arrays, then three flags.
struct BankStateRef {
  char id[128] = {};
  char bankVersion[32] = {};
  char sha256[65] = {};
  char source[24] = {};
  char presetId[64] = {};
  char instrument[64] = {};
  char locator[1024] = {};
  bool hasLocator = false;
  bool present = false;
  bool hasPresetId = false;
};

// A borrowed view of a bank reference for the writer; a null or empty text is absent.
struct BankStateRefOut {
  const char* id = nullptr;
  const char* bankVersion = nullptr;
  const char* sha256 = nullptr;
  const char* source = nullptr;
  const char* presetId = nullptr;
  const char* instrument = nullptr;
  const char* locator = nullptr;
};

// Opaque authored bytes for the writer, borrowed for one call.
struct AuthoredStateOut {
  const uint8_t* data = nullptr;
  size_t size = 0;
  int32_t version = 0;
};

// Named sampler asset faults: "SA" in the upper 16 bits, 1 to 5 below.
enum SamplerAssetDiagnostic : uint32_t {
  SAMPLER_ASSET_NONE = 0,
  SAMPLER_ASSET_MISSING_IN_MEMORY = 0x53410001,
  SAMPLER_ASSET_CORRUPT_IN_MEMORY = 0x53410002,
  SAMPLER_ASSET_MOVED_IN_MEMORY = 0x53410003,
  SAMPLER_ASSET_CHANGED_IN_MEMORY = 0x53410004,
  SAMPLER_ASSET_UNSUPPORTED_STEREO_SOURCE = 0x53410005,
};

enum SamplerZoneProgram : uint32_t {
  SAMPLER_ZONE_LEGACY_SINGLE_ZONE = 0,
  SAMPLER_ZONE_ONE_SHOT_DRUM = 1,
  SAMPLER_ZONE_LOOPED_PAD_RELEASE = 2,
  SAMPLER_ZONE_VELOCITY_ROUND_ROBIN = 3,
  SAMPLER_ZONE_KEY_ZONES_PITCH = 4,
  SAMPLER_ZONE_STEREO_MULTI_MIC = 5,
  SAMPLER_ZONE_CHOKE_AND_SUSTAIN = 6,
  SAMPLER_ZONE_VOICE_LIMIT_STEAL = 7,
};

// The result of recalling a compiled-in bank that restored state names.
enum BankRecallOutcome : uint32_t {
  BANK_RECALL_NOTHING = 0,
  BANK_RECALL_NOT_AVAILABLE = 2,
  BANK_RECALL_DIGEST_DIFFERS = 3,
};

// One parsed state document; create it fresh, parse once, then read it.
struct StateChunk {
  double params[kStateParamCount] = {};
  bool paramSet[kStateParamCount] = {};
  int32_t variation = -1;
  CcMap ccMap;
  bool hasCcMap = false;
  uint32_t samplerAssetFault = 0;
  bool hasSamplerAssetFault = false;
  uint32_t samplerZoneProgram = 0;
  bool hasSamplerZoneProgram = false;
  SamplerPadOverrides pads;
  bool hasSampler = false;
  std::vector<uint8_t> authoredBytes;
  int32_t authoredVersion = 0;
  bool hasAuthoredState = false;
  BankStateRef bank;
};

// The document name of a fault, or "none" for any value outside the five.
const char* samplerAssetDiagnosticName(uint32_t fault);
// The fault a name gives; 0 for any other text.
uint32_t samplerAssetDiagnosticFromName(const char* name);
// The name of a program; "legacy-single-zone" for 8 and above.
const char* samplerZoneProgramName(uint32_t program);
bool samplerZoneProgramNameKnown(const char* name);
// The program a name gives; 0 for null or any other text.
uint32_t samplerZoneProgramFromName(const char* name);
// True for "embedded", "module-relative", "user-folder" and "hosted"; false for null.
bool bankSourceNameKnown(const char* name);

// No bank is compiled in: a present reference with an id is not available, anything else is nothing
// to recall. `index` is never written.
BankRecallOutcome resolveBankStateRef(const StateChunk& chunk, uint32_t& index);

}  // namespace tarnu
