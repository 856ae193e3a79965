// Fixed-size text fields of plain records: read up to the first zero byte, never past the
// array, so a field without its terminating zero stays safe to read; written cut to fit.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tarnu {

template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string_view(field, n);
}

// Zero-fills the field, then copies as much of `text` as leaves room for the final zero; null
// leaves it empty. Allocates nothing, so the audio thread may use it.
template <std::size_t N>
void copyFieldText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  if (text == nullptr) return;
  std::size_t n = 0;
  while (n + 1 < N && text[n] != '\0') ++n;
  std::memcpy(field, text, n);
}

}  // namespace tarnu
