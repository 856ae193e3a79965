// Reading fixed-size text fields of plain records: up to the first zero byte, never past the
// array, so a field without its terminating zero stays safe to read.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnu {

template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string_view(field, n);
}

} // namespace tarnu
