// Builds the byte record of a fatal kernel fault.
#include "trap_record.h"

namespace {

constexpr std::uint8_t TRAP_MARKER = 0x01;
constexpr std::uint8_t TRAP_SEPARATOR = 0x1F;

std::size_t textLength(const char* text) {
  std::size_t n = 0;
  if (text != nullptr) {
    while (text[n] != '\0') ++n;
  }
  return n;
}

}  // namespace

std::size_t buildTrapRecord(std::uint8_t* out, const char* message, const char* code,
                            const char* entryName) {
  constexpr std::size_t framing = 1 + 1 + TRAP_CODE_BYTES + 1;
  std::size_t messageLength = textLength(message);
  if (messageLength == 0 || textLength(code) != TRAP_CODE_BYTES) code = FAULT_OTHER;
  std::size_t entryLength = textLength(entryName);
  if (entryLength > TRAP_RECORD_MAX_BYTES - framing) entryLength = TRAP_RECORD_MAX_BYTES - framing;
  const std::size_t room = TRAP_RECORD_MAX_BYTES - framing - entryLength;
  if (messageLength > room) messageLength = room;

  std::size_t at = 0;
  out[at++] = TRAP_MARKER;
  for (std::size_t i = 0; i < messageLength; ++i) {
    const auto byte = static_cast<std::uint8_t>(message[i]);
    out[at++] = (byte == TRAP_MARKER || byte == TRAP_SEPARATOR) ? std::uint8_t{0x20} : byte;
  }
  out[at++] = TRAP_SEPARATOR;
  for (std::size_t i = 0; i < TRAP_CODE_BYTES; ++i) out[at++] = static_cast<std::uint8_t>(code[i]);
  out[at++] = TRAP_SEPARATOR;
  for (std::size_t i = 0; i < entryLength; ++i) out[at++] = static_cast<std::uint8_t>(entryName[i]);
  return at;
}
