// One bridge message from the editor page, parsed into a flat record of the members the protocol
// knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/cc_map.h"
#include "documents/pad_overrides.h"
#include "documents/state_chunk.h"

namespace tarnu {

enum class DiagnosticBridgeAction : uint8_t {
  none = 0,
  subscribe = 1,
  unsubscribe = 2,
  stimulus = 3
};

// Built fresh for every incoming text.
struct BridgeMessage {
  std::string type;
  std::string path;
  std::string id;
  std::string source;
  std::string bankPath;
  std::string url;
  std::string sha256;
  std::string instrument;
  double value = 0;
  bool hasValue = false;
  double note = 0;
  double velocity = 0;
  StateChunk state;
  bool hasState = false;
  CcMap map;
  bool hasMap = false;
  SamplerPadOverrides pads;
  bool hasPads = false;
  uint8_t diagAction = 0;  // DiagnosticBridgeAction
  uint32_t feedMask = 0;   // DiagnosticFeed bits
  double hz = 0;
  std::string stimulusKind;

  BridgeMessage() = default;
};

// True when the range holds exactly one JSON object with whitespace around it at most and every
// member read has the kind it needs. On failure the message holds what was read before the fault.
bool parseBridgeMessage(const void* data, size_t length, BridgeMessage& message);

}  // namespace tarnu
