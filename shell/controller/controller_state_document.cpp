// Writing the controller's state document.
#include "controller/controller_state_document.h"

#include "documents/cc_map_document.h"

namespace tarnu {

void writeControllerStateJson(std::string& out, const CcMap* ccMap,
                              const SamplerPadOverrides* pads) {
    out += '{';
    if (ccMap) {
        out += "\"ccMap\":";
        writeCcMapJson(out, *ccMap);
    }
    if (pads && !pads->entries.empty()) {
        if (ccMap)
            out += ',';
        out += "\"sampler\":{\"v\":1,\"pads\":";
        writeSamplerPadOverridesJson(out, *pads);
        out += '}';
    }
    out += '}';
}

} // namespace tarnu
