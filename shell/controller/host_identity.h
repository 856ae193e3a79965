// The host's name as the diagnostics keep it, and the validator kind it names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "diagnostics/host_facts.h"

namespace tarnu {

// Longest host name kept, in bytes.
constexpr std::size_t kHostNameMaxBytes = 126;

// Converts a UTF-16 name (up to `units` units, ending early at a zero unit) to UTF-8 in `out`
// (128 bytes, always NUL-terminated). Whole characters only, at most kHostNameMaxBytes bytes;
// an unpaired surrogate becomes U+FFFD.
void hostNameToUtf8(const char16_t* name, std::size_t units, char (&out)[128]);

// The validator kind a host name names, by case-sensitive substring search; None for null.
ValidatorHost classifyValidatorHost(const char* name);

}  // namespace tarnu
