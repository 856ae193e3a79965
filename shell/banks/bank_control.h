// The edit controller's sound-bank logic: it answers the editor's bank messages, turns a bank
// request into a download and a request to the processor, adopts the processor's reply, keeps the
// sampler pad overrides and reports all of it to the editor as "tarnu.bankState".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "banks/hosted_bank_download.h"
#include "banks/staged_bank.h"
#include "documents/bridge_message.h"
#include "documents/pad_overrides.h"

namespace tarnu {

// What the bank control needs from the controller that owns it; the bank control reaches the
// page, the host and the processor only through these.
class BankControlHost {
 public:
  virtual ~BankControlHost() = default;
  // One text for the page; dropped while no page is attached.
  virtual void sendBankJson(const std::string& json) = 0;
  // One complete host edit of parameter `id` to the plain value `plain`.
  virtual void editParam(uint32_t id, double plain) = 0;
  virtual double readParam(uint32_t id) const = 0;
  // Asks the processor for a bank; the answer comes back through adoptRuntimeBankReply, at once
  // when the request cannot be sent.
  virtual void requestRuntimeBank(const std::string& source, const std::string& path,
                                  const std::string& sha256, const std::string& instrument) = 0;
  // True only when the processor was told.
  virtual bool applyPadOverrides(const SamplerPadOverrides& pads) = 0;
  // True with the chosen folder in `path`; false with a reason in `error`, or none when cancelled.
  virtual bool pickFolder(std::string& path, std::string& error) = 0;
  virtual void notePresetSelected(const std::string& id, const std::string& name) = 0;
};

// One preset of the adopted bank; only finite values.
struct BankControlPreset {
  std::string id;
  std::string name;
  std::string instrument;
  std::vector<std::pair<std::string, double>> params;
};

class BankControl {
 public:
  explicit BankControl(BankControlHost* owner) : host(owner) {}

  // True when `message` was one of the bank messages and was taken.
  bool handleMessage(const BridgeMessage& message);
  // The processor's (or the controller's local) reply text; adopted whether or not a request is
  // outstanding.
  void adoptRuntimeBankReply(const std::string& reply);
  // `errorCode` null: no "error" member; `requestedId` null: an empty requested id.
  void sendBankState(const char* reason, const char* errorCode = nullptr,
                     const char* requestedId = nullptr);
  void clearRuntimeFacts();
  void adoptRestoredPadOverrides(const SamplerPadOverrides& pads);
  void adoptRestoredRef(const std::string& source, const std::string& locator,
                        const std::string& sha256, const std::string& requestedInstrument,
                        const std::string& presetId);

  void handleBankPreset(const std::string& id);
  // A hosted pack not yet in the cache is downloaded on a thread of its own and the call returns at
  // once; pollHostedDownload() carries the request on when the download has ended.
  void handleRuntimeBank(const std::string& source, const std::string& path,
                         const std::string& instrument, const std::string& url,
                         const std::string& sha256);
  // Called on the owner's thread, on every tick of its timer: reports a failed download, or sends
  // the request for the downloaded pack. Does nothing while no download has ended.
  void pollHostedDownload();
  // Ends a running download and waits for its thread (a fraction of a second); nothing is reported
  // for it. A newer bank request, a closing editor and the owner's end all call it.
  void cancelHostedDownload();
  bool isDownloading() const { return transfer != nullptr; }
  void handlePickFolder();
  // No bank is compiled in.
  void handleCompiledBank(const std::string& id);

  static std::string encodeRuntimeBankReply(const char* status, const std::string& message,
                                            const StagedBank* bank);

  const SamplerPadOverrides& currentPadOverrides() const { return padOverrides; }
  bool isRuntimeActive() const { return runtimeActive; }
  const std::string& requestSource() const { return source; }
  const std::string& requestLocator() const { return locator; }
  const std::string& requestSha256() const { return sha256; }
  const std::string& requestInstrument() const { return requestedInstrument; }
  const std::vector<BankControlPreset>& heldPresets() const { return presets; }

 private:
  // Steps 3 to 5 of a bank request, once the folder to load is known.
  void requestFolder(const std::string& source, const std::string& path, const std::string& folder,
                     const std::string& instrument, const std::string& url, const std::string& pin);

  // The request a running download belongs to.
  struct HostedRequest {
    std::string source;
    std::string instrument;
    std::string url;
    std::string sha256;
    std::string folder;  // the cache folder the download fills
  };

  BankControlHost* host;
  bool runtimeActive = false;
  std::string source;
  std::string locator;
  std::string sha256;
  std::string requestedInstrument;
  std::string instrumentId;
  std::string instrumentName;
  std::string instrumentList;
  std::vector<std::string> positionings;
  std::vector<BankControlPreset> presets;
  SamplerPadOverrides padOverrides;
  std::unique_ptr<HostedBankTransfer> transfer;  // a hosted download under way
  HostedRequest hostedRequest;
};

}  // namespace tarnu
