// The fatal-fault report handed to the panic sink: 0x01, message, 0x1F, code, 0x1F, entry name.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t TRAP_RECORD_MAX_BYTES = 2048;
constexpr std::size_t TRAP_CODE_BYTES = 6;

constexpr const char* FAULT_OUT_OF_MEMORY = "ZK4017";
constexpr const char* FAULT_OTHER = "ZK4019";
constexpr const char* OUT_OF_MEMORY_MESSAGE = "zelko: out of memory\n";

// Writes the record into `out` (room for TRAP_RECORD_MAX_BYTES) and returns its length. The
// message is cut so the record fits and loses its marker and separator bytes to spaces; a null
// or empty message is reported under the catch-all code.
std::size_t buildTrapRecord(std::uint8_t* out, const char* message, const char* code,
                            const char* entryName);
