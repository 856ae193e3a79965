// The window system the editor's view embeds into: the host's window type, and whether this
// session has a window system to show anything in.
#pragma once

#include <string>

namespace tarnu::platform {

// The VST 3 platform type of the host windows a view embeds into.
const char* hostWindowType();

// Why no window can be shown in this session ("no X display"), or "" when one can.
std::string windowSystemUnavailableReason();

}  // namespace tarnu::platform
