// Strict UTF-8 validity, as the page's script strings and the origin hash need it.
#pragma once

#include <string_view>

namespace tarnu {

// False for stray continuation bytes, truncated sequences, overlong forms, surrogates and
// code points above U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace tarnu
