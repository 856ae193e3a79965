// The CC-map document and the "tarnu.ccMapChanged" message, written and read.
#pragma once

#include <cstddef>
#include <string>

#include "documents/cc_map.h"

namespace tarnu {

// Appends {"version":1,"bindings":[...]}; slots naming no parameter are left out.
void writeCcMapJson(std::string& text, const CcMap& map);

// Appends {"type":"tarnu.ccMapChanged","map":<CC-map document>}.
void writeCcMapChangedJson(std::string& text, const CcMap& map);

// True when the range holds exactly one CC-map document (object or bare array) with whitespace
// around it at most. On failure `map` holds what was read before the fault: read into a scratch
// map.
bool parseCcMapJson(const void* data, size_t length, CcMap& map);

}  // namespace tarnu
