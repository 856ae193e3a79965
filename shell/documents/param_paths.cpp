// Parameter lookup by the path that names it in every document.
#include "documents/document_readers.h"

#include "params/parameter_table.h"

namespace tarnu {

int32_t paramIndexForPath(const std::string& key) {
  for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
    if (key == TARNU_PARAMS[i].path) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace tarnu
