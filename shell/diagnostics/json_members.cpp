// Shared member helpers for the diagnostic writers.
#include "diagnostics/json_members.h"

#include <charconv>

#include "core/json_text.h"

namespace tarnu {

void appendJsonKey(std::string& out, bool& first, const char* key) {
    if (!first) out += ',';
    first = false;
    jsonAppendQuoted(out, key);
    out += ':';
}

void appendJsonQuotedField(std::string& out, const char* field, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && field[n] != '\0') ++n;
    const std::string text(field, n); // terminated copy: the field itself may lack a zero
    jsonAppendQuoted(out, text.c_str());
}

void appendJsonBool(std::string& out, bool value) { out += value ? "true" : "false"; }

void appendJsonDecimal(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace tarnu
