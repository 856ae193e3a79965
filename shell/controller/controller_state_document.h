// The controller's own state document: {"ccMap":...,"sampler":...} with each member only when
// it has something to keep, read back with the state-document parser.
#pragma once

#include <string>

#include "documents/cc_map.h"
#include "documents/pad_overrides.h"

namespace tarnu {

// Appends the document; a null map or null/empty pad set leaves its member out.
void writeControllerStateJson(std::string& out, const CcMap* ccMap,
                              const SamplerPadOverrides* pads);

}  // namespace tarnu
