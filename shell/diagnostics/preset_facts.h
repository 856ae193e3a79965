// The controller's preset state for the hello, and facts about compiled-in sound banks (this
// build compiles none in).
#pragma once

#include <cstdint>
#include <string>

namespace tarnu {

struct BankFacts {
  std::uint8_t present = 0;
  std::int32_t index = -1;
  char id[128] = {};
  char name[128] = {};
  char kind[16] = {};
  char version[32] = {};
  char sha256[65] = {};
  char source[24] = {};
  char entryId[96] = {};
  std::int32_t zoneCount = -1;
  std::int32_t roundRobinGroups = -1;
  std::int32_t chokeGroups = -1;
  std::int32_t velocityLayers = -1;
  std::int32_t padCount = -1;
};

struct PresetStateFacts {
  std::uint32_t factoryCount = 0;
  char currentId[96] = {};
  char currentName[96] = {};
  std::uint8_t dirty = 0;
  std::uint8_t userPresetsSupported = 0;
  std::int64_t lastStateBytes = -1;
  BankFacts bank;
};

// Number of compiled-in banks: none in this build.
std::uint32_t compiledBankCount();

// Resets `facts` to the no-bank state and returns false, for every index.
bool describeCompiledBank(std::uint32_t index, BankFacts& facts);

void writeDiagnosticBankJson(std::string& out, const BankFacts& facts);

// There is no compiled-in bank list: appends nothing and returns false.
bool writeDiagnosticBanksJson(std::string& out);

void writeDiagnosticPresetStateJson(std::string& out, const PresetStateFacts& facts);

}  // namespace tarnu
