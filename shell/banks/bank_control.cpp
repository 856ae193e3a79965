// The bank control: bank bridge messages, bank requests and replies, pad overrides and the
// "tarnu.bankState" document.
#include "banks/bank_control.h"

#include <charconv>
#include <cstring>

#include "banks/hosted_bank_download.h"
#include "banks/runtime_bank_texts.h"
#include "core/json_writer.h"
#include "params/parameter_table.h"

namespace tarnu {

namespace {

// "%.17g" in the C locale, whatever locale the host has set.
void appendG17(std::string& out, double value) {
  char buffer[64];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  out.append(buffer, r.ptr);
}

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
bool fitsRequestLine(const std::string& field) {
  return field.find_first_of(std::string("\n\0", 2)) == std::string::npos;
}

void appendPositioning(JsonWriter& w, const std::string& line) {
  const std::vector<std::string> fields = splitFields(line, '\t', 3);
  w.beginObject();
  w.key("id").string(fields[0]);
  w.key("name").string(fields[1]);
  w.key("list").string(fields[2]);
  w.endObject();
}

void appendBankPreset(JsonWriter& w, const BankControlPreset& preset) {
  w.beginObject();
  w.key("id").string(preset.id);
  w.key("name").string(preset.name);
  w.key("instrument").string(preset.instrument);
  w.key("params").beginObject();
  for (const auto& param : preset.params) appendG17(w.key(param.first).valueText(), param.second);
  w.endObject().endObject();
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
      handleRuntimeBank(message.source, message.bankPath, message.instrument, message.url,
                        message.sha256);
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

void BankControl::handleCompiledBank(const std::string& id) {
  sendBankState("loadBank", "bank-missing", id.c_str());
}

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
  requestFolder(request.source, request.url, request.folder, request.instrument, request.url,
                request.sha256);
}

void BankControl::cancelHostedDownload() {
  transfer.reset();
  hostedRequest = HostedRequest{};
}

void BankControl::requestFolder(const std::string& requestSource, const std::string& path,
                                const std::string& folder, const std::string& instrument,
                                const std::string& url, const std::string& pin) {
  const bool hosted = requestSource == "hosted";
  if (folder.empty() || !fitsRequestLine(requestSource) || !fitsRequestLine(folder) ||
      !fitsRequestLine(pin) || !fitsRequestLine(instrument)) {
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
    presets.push_back(BankControlPreset{std::move(p.id), std::move(p.name), std::move(p.instrument),
                                        std::move(p.params)});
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

void BankControl::adoptRestoredPadOverrides(const SamplerPadOverrides& pads) {
  padOverrides = pads;
}

void BankControl::adoptRestoredRef(const std::string& restoredSource,
                                   const std::string& restoredLocator,
                                   const std::string& restoredSha256,
                                   const std::string& restoredInstrument,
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
  if (!preset.instrument.empty() && preset.instrument != instrumentId && !source.empty() &&
      !locator.empty()) {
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
  std::string text;
  JsonWriter w(text);
  w.beginObject().key("type").string("tarnu.folderPicked").key("ok").boolean(ok);
  if (ok)
    w.key("path").string(path);
  else if (!error.empty())
    w.key("error").string(error);
  else
    w.key("cancelled").boolean(true);
  w.endObject();
  host->sendBankJson(text);
}

void BankControl::sendBankState(const char* reason, const char* errorCode,
                                const char* requestedId) {
  std::string text;
  JsonWriter w(text);
  w.beginObject().key("type").string("tarnu.bankState");
  w.key("reason").string(reason != nullptr ? reason : "");
  w.key("stateVersion").integer(1);
  writeSamplerPadOverridesJson(w.key("pads").valueText(), padOverrides);
  w.key("banks").beginArray().endArray();

  if (runtimeActive && !source.empty()) {
    w.key("runtime").beginObject();
    w.key("source").string(source);
    w.key("locator").string(locator);
    if (!instrumentId.empty()) {
      w.key("instrument").beginObject();
      w.key("id").string(instrumentId);
      w.key("name").string(instrumentName);
      w.key("list").string(instrumentList);
      w.endObject();
    }
    w.key("positionings").beginArray();
    for (const std::string& line : positionings) appendPositioning(w, line);
    w.endArray().endObject();
  }

  const bool bankScoped = runtimeActive && !presets.empty();
  w.key("presets").beginObject().key("bankScoped").boolean(bankScoped);
  w.key("items").beginArray();
  if (bankScoped) {
    for (const BankControlPreset& preset : presets) appendBankPreset(w, preset);
  } else {
    for (uint32_t i = 0; i < TARNU_FACTORY_PRESET_COUNT; ++i) {
      const tarnu_factory_preset& preset = TARNU_FACTORY_PRESETS[i];
      w.beginObject();
      w.key("id").string(preset.id != nullptr ? preset.id : "");
      w.key("name").string(preset.name != nullptr ? preset.name : "");
      w.endObject();
    }
  }
  w.endArray().endObject();

  if (errorCode != nullptr) {
    w.key("error").beginObject();
    w.key("code").string(errorCode);
    w.key("requestedId").string(requestedId != nullptr ? requestedId : "");
    w.endObject();
  }
  w.endObject();
  host->sendBankJson(text);
}

std::string BankControl::encodeRuntimeBankReply(const char* status, const std::string& message,
                                                const StagedBank* bank) {
  return tarnu::encodeRuntimeBankReply(status, message, bank);
}

}  // namespace tarnu
