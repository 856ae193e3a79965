// The bank control: bank bridge messages, bank requests and replies, pad overrides and the
// "tarnu.bankState" document.
#include "banks/bank_control.h"

#include <charconv>
#include <cstring>

#include "banks/hosted_bank_download.h"
#include "banks/runtime_bank_texts.h"
#include "core/json_text.h"
#include "params/parameter_table.h"

namespace tarnu {

namespace {

// "%.17g" in the C locale, whatever locale the host has set.
void appendG17(std::string& out, double value) {
  char buffer[64];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  out.append(buffer, r.ptr);
}

void appendQuoted(std::string& out, const std::string& s) { jsonAppendQuoted(out, s.data(), s.size()); }

// The parameter whose path equals `key` byte for byte, or -1.
int32_t paramIdForKey(const std::string& key) {
  for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
    const char* path = TARNU_PARAMS[i].path;
    if (path != nullptr && key.size() == std::strlen(path) && key.compare(0, key.size(), path) == 0)
      return static_cast<int32_t>(i);
  }
  return -1;
}

// The request travels as LF-separated lines and the processor opens its path as a C string: a field
// holding LF or NUL would make the processor load something other than what was asked for.
bool fitsRequestLine(const std::string& field) { return field.find_first_of(std::string("\n\0", 2)) == std::string::npos; }

void appendPositioning(std::string& out, const std::string& line) {
  const std::vector<std::string> fields = splitFields(line, '\t', 3);
  out += "{\"id\":";
  appendQuoted(out, fields[0]);
  out += ",\"name\":";
  appendQuoted(out, fields[1]);
  out += ",\"list\":";
  appendQuoted(out, fields[2]);
  out += '}';
}

void appendBankPreset(std::string& out, const BankControlPreset& preset) {
  out += "{\"id\":";
  appendQuoted(out, preset.id);
  out += ",\"name\":";
  appendQuoted(out, preset.name);
  out += ",\"instrument\":";
  appendQuoted(out, preset.instrument);
  out += ",\"params\":{";
  for (size_t i = 0; i < preset.params.size(); ++i) {
    if (i != 0) out += ',';
    appendQuoted(out, preset.params[i].first);
    out += ':';
    appendG17(out, preset.params[i].second);
  }
  out += "}}";
}

}  // namespace

bool BankControl::handleMessage(const BridgeMessage& message) {
  const std::string& type = message.type;
  if (type == "tarnu.setPadOverrides") {
    if (!message.hasPads) return false;
    if (host->applyPadOverrides(message.pads)) {
      padOverrides = message.pads;
      sendBankState("setPadOverrides");
    }
    return true;
  }
  if (type == "tarnu.loadBankPreset") {
    if (message.id.empty()) return false;
    handleBankPreset(message.id);
    return true;
  }
  if (type == "tarnu.loadBank") {
    if (!message.source.empty() && message.source != "embedded") {
      handleRuntimeBank(message.source, message.bankPath, message.instrument, message.url, message.sha256);
      return true;
    }
    if (message.id.empty()) return false;
    handleCompiledBank(message.id);
    return true;
  }
  if (type == "tarnu.pickFolder") {
    handlePickFolder();
    return true;
  }
  if (type == "tarnu.getBankState") {
    sendBankState("query");
    return true;
  }
  return false;
}

void BankControl::handleCompiledBank(const std::string& id) { sendBankState("loadBank", "bank-missing", id.c_str()); }

void BankControl::handleRuntimeBank(const std::string& requestSource, const std::string& path,
                                    const std::string& instrument, const std::string& url,
                                    const std::string& pin) {
  // The newest request wins: a download still running for an older one is dropped.
  cancelHostedDownload();
  std::string folder = path;
  if (requestSource == "hosted") {
    std::string error;  // never shown: the editor gets the code and the url
    switch (prepareHostedBank(url, pin, folder, error)) {
      case HostedBankStep::failed:
        sendBankState("loadBank", "bank-fetch-failed", url.c_str());
        return;
      case HostedBankStep::download:
        // No network on this thread: the request goes on once the download has ended.
        try {
          hostedRequest = HostedRequest{requestSource, instrument, url, pin, folder};
          transfer = std::make_unique<HostedBankTransfer>(url, pin, folder);
        } catch (...) {
          transfer.reset();
          sendBankState("loadBank", "bank-fetch-failed", url.c_str());
        }
        return;
      case HostedBankStep::cached: break;
    }
  }
  requestFolder(requestSource, path, folder, instrument, url, pin);
}

void BankControl::pollHostedDownload() {
  if (!transfer || !transfer->finished()) return;
  const bool ok = transfer->succeeded();
  transfer.reset();
  const HostedRequest request = std::move(hostedRequest);
  hostedRequest = HostedRequest{};
  if (!ok) {
    sendBankState("loadBank", "bank-fetch-failed", request.url.c_str());
    return;
  }
  requestFolder(request.source, request.url, request.folder, request.instrument, request.url, request.sha256);
}

void BankControl::cancelHostedDownload() {
  transfer.reset();
  hostedRequest = HostedRequest{};
}

void BankControl::requestFolder(const std::string& requestSource, const std::string& path, const std::string& folder,
                                const std::string& instrument, const std::string& url, const std::string& pin) {
  const bool hosted = requestSource == "hosted";
  if (folder.empty() || !fitsRequestLine(requestSource) || !fitsRequestLine(folder) || !fitsRequestLine(pin) ||
      !fitsRequestLine(instrument)) {
    sendBankState("loadBank", "bank-missing", requestSource.c_str());
    return;
  }
  source = requestSource;
  locator = hosted ? url : path;
  sha256 = pin;
  requestedInstrument = instrument;
  host->requestRuntimeBank(source, folder, sha256, instrument);
}

void BankControl::adoptRuntimeBankReply(const std::string& text) {
  RuntimeBankReply reply = readRuntimeBankReply(text.data(), text.size());
  if (!reply.ok) {
    const std::string requestedId = requestedInstrument.empty() ? locator : requestedInstrument;
    clearRuntimeFacts();
    sendBankState("loadBank", reply.status.c_str(), requestedId.c_str());
    return;
  }
  runtimeActive = true;
  instrumentId = std::move(reply.instrumentId);
  instrumentName = std::move(reply.instrumentName);
  instrumentList = std::move(reply.instrumentList);
  positionings = std::move(reply.positionings);
  presets.clear();
  for (StagedPreset& p : reply.presets)
    presets.push_back(BankControlPreset{std::move(p.id), std::move(p.name), std::move(p.instrument), std::move(p.params)});
  sendBankState("loadBank");
}

void BankControl::clearRuntimeFacts() {
  runtimeActive = false;
  source.clear();
  locator.clear();
  sha256.clear();
  instrumentId.clear();
  instrumentName.clear();
  instrumentList.clear();
  positionings.clear();
  presets.clear();
}

void BankControl::adoptRestoredPadOverrides(const SamplerPadOverrides& pads) { padOverrides = pads; }

void BankControl::adoptRestoredRef(const std::string& restoredSource, const std::string& restoredLocator,
                                   const std::string& restoredSha256, const std::string& restoredInstrument,
                                   const std::string& /*presetId*/) {
  source = restoredSource;
  locator = restoredLocator;
  sha256 = restoredSha256;
  requestedInstrument = restoredInstrument;
}

void BankControl::handleBankPreset(const std::string& id) {
  const BankControlPreset* found = nullptr;
  for (const BankControlPreset& p : presets) {
    if (p.id == id) {
      found = &p;
      break;
    }
  }
  if (found == nullptr) {
    sendBankState("loadBank", "bank-missing", id.c_str());
    return;
  }
  // A request below may replace the held presets.
  const BankControlPreset preset = *found;
  if (!preset.instrument.empty() && preset.instrument != instrumentId && !source.empty() && !locator.empty()) {
    // The same bank again, for the preset's instrument; the locator is the folder or the url.
    const std::string bankSource = source;
    const std::string bankLocator = locator;
    const std::string pin = sha256;
    handleRuntimeBank(bankSource, bankLocator, preset.instrument, bankLocator, pin);
  }
  for (const auto& param : preset.params) {
    const int32_t row = paramIdForKey(param.first);
    if (row >= 0) host->editParam(static_cast<uint32_t>(row), param.second);
  }
  host->notePresetSelected(preset.id, preset.name);
  if (preset.instrument.empty() || preset.instrument == instrumentId) sendBankState("loadBank");
}

void BankControl::handlePickFolder() {
  std::string path;
  std::string error;
  const bool ok = host->pickFolder(path, error);
  std::string text = "{\"type\":\"tarnu.folderPicked\",\"ok\":";
  text += ok ? "true" : "false";
  if (ok) {
    text += ",\"path\":";
    appendQuoted(text, path);
  } else if (!error.empty()) {
    text += ",\"error\":";
    appendQuoted(text, error);
  } else {
    text += ",\"cancelled\":true";
  }
  text += '}';
  host->sendBankJson(text);
}

void BankControl::sendBankState(const char* reason, const char* errorCode, const char* requestedId) {
  std::string text = "{\"type\":\"tarnu.bankState\",\"reason\":";
  jsonAppendQuoted(text, reason != nullptr ? reason : "");
  text += ",\"stateVersion\":1,\"pads\":";
  writeSamplerPadOverridesJson(text, padOverrides);
  text += ",\"banks\":[]";

  if (runtimeActive && !source.empty()) {
    text += ",\"runtime\":{\"source\":";
    appendQuoted(text, source);
    text += ",\"locator\":";
    appendQuoted(text, locator);
    if (!instrumentId.empty()) {
      text += ",\"instrument\":{\"id\":";
      appendQuoted(text, instrumentId);
      text += ",\"name\":";
      appendQuoted(text, instrumentName);
      text += ",\"list\":";
      appendQuoted(text, instrumentList);
      text += '}';
    }
    text += ",\"positionings\":[";
    for (size_t i = 0; i < positionings.size(); ++i) {
      if (i != 0) text += ',';
      appendPositioning(text, positionings[i]);
    }
    text += "]}";
  }

  const bool bankScoped = runtimeActive && !presets.empty();
  text += ",\"presets\":{\"bankScoped\":";
  text += bankScoped ? "true" : "false";
  text += ",\"items\":[";
  if (bankScoped) {
    for (size_t i = 0; i < presets.size(); ++i) {
      if (i != 0) text += ',';
      appendBankPreset(text, presets[i]);
    }
  } else {
    for (uint32_t i = 0; i < TARNU_FACTORY_PRESET_COUNT; ++i) {
      if (i != 0) text += ',';
      text += "{\"id\":";
      jsonAppendQuoted(text, TARNU_FACTORY_PRESETS[i].id != nullptr ? TARNU_FACTORY_PRESETS[i].id : "");
      text += ",\"name\":";
      jsonAppendQuoted(text, TARNU_FACTORY_PRESETS[i].name != nullptr ? TARNU_FACTORY_PRESETS[i].name : "");
      text += '}';
    }
  }
  text += "]}";

  if (errorCode != nullptr) {
    text += ",\"error\":{\"code\":";
    jsonAppendQuoted(text, errorCode);
    text += ",\"requestedId\":";
    jsonAppendQuoted(text, requestedId != nullptr ? requestedId : "");
    text += '}';
  }
  text += '}';
  host->sendBankJson(text);
}

std::string BankControl::encodeRuntimeBankReply(const char* status, const std::string& message,
                                                const StagedBank* bank) {
  return tarnu::encodeRuntimeBankReply(status, message, bank);
}

}  // namespace tarnu
