// The plug-in state document: one JSON text, no header, written from records and read into a
// StateChunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/state_chunk.h"

namespace tarnu {

// Members in order: "params" (all 25 by path), "variation" (when >= 0), "ccMap",
// "samplerAssetFault", the zone-program trio, "sampler", "bank", "authoredState"; each optional one
// only when given.
std::string writeStateJson(const double values[kStateParamCount], int32_t variation,
                           const CcMap* ccMap, uint32_t assetFault, uint32_t zoneProgram,
                           const BankStateRefOut* bank, const SamplerPadOverrides* pads,
                           const AuthoredStateOut* authored);

// True when the range holds exactly one state document with whitespace around it at most. The chunk
// (fresh) then holds what the document gave; on failure it holds what was read before the fault.
bool parseStateJson(const void* data, size_t length, StateChunk& chunk);

}  // namespace tarnu
