// The line texts that controller and processor exchange about a runtime bank: the request in
// "tarnu.loadRuntimeBank" and the reply in "tarnu.runtimeBankResult". LF between lines, TAB between
// fields, 0x01 opening a preset line, 0x1F between its parameter items; nothing is escaped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "banks/staged_bank.h"

namespace tarnu {

struct RuntimeBankRequest {
  std::string source;      // "module-relative", "user-folder", "hosted", ...
  std::string path;        // the sound-pack folder to load
  std::string sha256;      // the pinned digest as the editor gave it; may be empty
  std::string instrument;  // the requested instrument id; may be empty
};

// source LF path LF sha256 LF instrument, with no final LF.
std::string writeRuntimeBankRequest(const RuntimeBankRequest& request);

// Four lines; a missing line is empty and anything after a fourth LF is ignored.
RuntimeBankRequest readRuntimeBankRequest(const void* text, size_t length);

// status LF message, then, for a described bank, its instrument, positioning and preset lines.
std::string encodeRuntimeBankReply(const char* status, const std::string& message,
                                   const StagedBank* bank);

struct RuntimeBankReply {
  std::string status;  // the first line; the failure code when it is not "ok"
  bool ok = false;     // status is exactly "ok"
  bool hasInstrument = false;
  std::string instrumentId;
  std::string instrumentName;
  std::string instrumentList;
  std::vector<std::string> positionings;  // raw lines, split only when written out
  std::vector<StagedPreset> presets;      // presets and items in reply order, only finite values
};

// Reads a reply; a status other than "ok" reads nothing further, malformed lines of an "ok" reply
// are dropped one by one.
RuntimeBankReply readRuntimeBankReply(const void* text, size_t length);

// Exactly `count` fields: the first count - 1 up to a separator each, the rest of the line last.
std::vector<std::string> splitFields(const std::string& line, char separator, size_t count);

}  // namespace tarnu
