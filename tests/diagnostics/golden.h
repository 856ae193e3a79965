// Golden texts of the diagnostic documents, kept as fixture files.
#pragma once

#include <string>

namespace tarnu::test {

// The fixture's text without its final line break; empty (and a test failure) when missing.
std::string golden(const std::string& name);

// Writes `text` to the fixture when TARNU_UPDATE_GOLDEN is set, else compares it.
void expectGolden(const std::string& name, const std::string& text);

}  // namespace tarnu::test
