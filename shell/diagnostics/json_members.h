// Small helpers the diagnostic writers share: member keys with their commas, bounded text
// fields and text members left out when empty, and plain decimal integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text_field.h"

namespace tarnu {

// Appends a comma unless this is the object's first member, then "key":.
void appendJsonKey(std::string& out, bool& first, const char* key);

// Appends a text field read up to its first zero byte and never past `capacity`.
void appendJsonQuotedField(std::string& out, const char* field, std::size_t capacity);

template <std::size_t N>
void appendJsonQuotedField(std::string& out, const char (&field)[N]) {
    appendJsonQuotedField(out, field, N);
}

// The member "key":"text" only when the field holds text; an empty field is left out.
template <std::size_t N>
void appendJsonTextIfAny(std::string& out, bool& first, const char* key, const char (&field)[N]) {
    if (fieldText(field).empty()) return;
    appendJsonKey(out, first, key);
    appendJsonQuotedField(out, field);
}

void appendJsonBool(std::string& out, bool value);

// Plain decimal, with a minus sign when negative; no locale involved.
void appendJsonDecimal(std::string& out, std::int64_t value);

} // namespace tarnu
