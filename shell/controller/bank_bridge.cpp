// What the controller does for the bank control: page, host edits, peer messages, folder picker
// and preset facts.
#include "controller/bank_bridge.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "pluginterfaces/vst/ivstmessage.h"

#include "banks/hosted_bank_download.h"
#include "banks/runtime_bank_texts.h"
#include "controller/tarnu_controller.h"
#include "documents/peer_message_ids.h"
#include "params/parameter_conversion.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr std::size_t kPresetFactBytes = 95;

// At most 95 bytes of `text`, never ending inside a UTF-8 character: the facts are written into
// the page's JSON.
void copyPresetFact(char (&out)[96], const std::string& text) {
  std::size_t n = text.size() < kPresetFactBytes ? text.size() : kPresetFactBytes;
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memset(out, 0, sizeof out);
  std::memcpy(out, text.data(), n);
}

bool fitsAttribute(const std::string& text) {
  return text.size() <= std::numeric_limits<uint32>::max();
}

}  // namespace

void BankBridge::sendBankJson(const std::string& json) { owner->sendToUi(json); }

void BankBridge::editParam(std::uint32_t id, double plain) {
  if (id >= TARNU_PARAM_COUNT || std::isnan(plain)) return;
  const double n = tarnu_param_normalize(TARNU_PARAMS[id], plain);
  owner->beginEdit(id);
  // The plain setter: this edit is reported to the page below, not through the echo rule.
  owner->EditControllerEx1::setParamNormalized(id, n);
  owner->sendParamChanged(id, n);
  owner->performEdit(id, n);
  owner->endEdit(id);
}

double BankBridge::readParam(std::uint32_t id) const {
  if (id >= TARNU_PARAM_COUNT) return 0;
  return tarnu_param_plain(TARNU_PARAMS[id], owner->getParamNormalized(id));
}

void BankBridge::requestRuntimeBank(const std::string& source, const std::string& path,
                                    const std::string& sha256, const std::string& instrument) {
  const std::string text = writeRuntimeBankRequest({source, path, sha256, instrument});
  IPtr<IMessage> message = owned(fitsAttribute(text) ? owner->allocateMessage() : nullptr);
  if (!message) {
    owner->bankControl.adoptRuntimeBankReply("missing\n" + path);
    return;
  }
  message->setMessageID(peer::kLoadRuntimeBank);
  if (IAttributeList* attributes = message->getAttributes()) {
    attributes->setBinary(peer::kJsonAttribute, text.data(), static_cast<uint32>(text.size()));
    owner->sendMessage(message);
  }
}

bool BankBridge::applyPadOverrides(const SamplerPadOverrides& pads) {
  IPtr<IMessage> message = owned(owner->allocateMessage());
  if (!message) return false;
  message->setMessageID(peer::kPadOverrides);
  std::string text;
  writeSamplerPadOverridesJson(text, pads);
  bool told = false;
  IAttributeList* attributes = message->getAttributes();
  if (attributes && fitsAttribute(text)) {
    attributes->setBinary(peer::kJsonAttribute, text.data(), static_cast<uint32>(text.size()));
    told = owner->sendMessage(message) == kResultOk;
  }
  return told;
}

bool BankBridge::pickFolder(std::string& path, std::string& error) {
  return pickBankFolder(path, error);
}

void BankBridge::notePresetSelected(const std::string& id, const std::string& name) {
  PresetStateFacts& facts = owner->presetState;
  copyPresetFact(facts.currentId, id);
  copyPresetFact(facts.currentName, name);
  DiagnosticLifecycleEvent& event =
      owner->recordLifecycle(DiagnosticLifecycleKind::PresetLoaded, -1);
  event.addString("id", facts.currentId);
  event.addString("name", facts.currentName);
  event.addString("origin", "bank");
  owner->publishLastLifecycle();

  // The processor keeps the whole id; one too long for an attribute clears it.
  owner->sendPresetLoadedToProcessor(id.data(),
                                     fitsAttribute(id) ? static_cast<uint32>(id.size()) : 0);
}

}  // namespace tarnu
