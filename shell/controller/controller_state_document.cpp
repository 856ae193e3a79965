// Writing the controller's state document.
#include "controller/controller_state_document.h"

#include "core/json_writer.h"
#include "documents/cc_map_document.h"

namespace tarnu {

// Builds the document in one pass: each key is written first, then that part's own writer appends
// the value in place. With no map and no pads the result is {}.
void writeControllerStateJson(std::string& out, const CcMap* ccMap,
                              const SamplerPadOverrides* pads) {
  JsonWriter w(out);
  w.beginObject();
  if (ccMap) writeCcMapJson(w.key("ccMap").valueText(), *ccMap);
  if (pads && !pads->entries.empty()) {
    w.key("sampler").beginObject().key("v").integer(1);
    writeSamplerPadOverridesJson(w.key("pads").valueText(), *pads);
    w.endObject();
  }
  w.endObject();
}

}  // namespace tarnu
