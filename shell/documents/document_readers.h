// Readers shared between the documents' entry parsers; private to this room.
#pragma once

#include <cstdint>
#include <string>

#include "core/json_reader.h"

namespace tarnu {

struct CcMap;
struct SamplerPadOverrides;
struct StateChunk;

// Reads one CC-map value (object or bare array) at the cursor; `seen` tells whether a binding array
// was read. The map's count restarts at 0; its slots are not cleared.
bool parseCcMapValue(Reader& r, CcMap& map, bool& seen);

// Reads one pad-override map at the cursor, merging into `set`.
bool parsePadOverrideMap(Reader& r, SamplerPadOverrides& set);

// Reads one state-document object at the cursor into `chunk`, depths counted as in a document of
// its own.
bool parseStateObject(Reader& r, StateChunk& chunk);

// The TARNU_PARAMS row whose path equals `key` byte for byte, or -1.
int32_t paramIndexForPath(const std::string& key);

}  // namespace tarnu
