// The "tarnu.transport" bridge message for one transport fact.
#pragma once

#include <string>

#include "diagnostics/transport_fact.h"

namespace tarnu {

void writeDiagnosticTransportJson(std::string& out, const TransportFact& fact);

}  // namespace tarnu
