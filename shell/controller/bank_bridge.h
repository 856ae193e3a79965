// The edit controller's side of the bank control: bank JSON to the page, bank-preset values as
// host edits, the bank request and pad overrides to the processor, the folder picker and the
// note of a selected bank preset. The controller holds it by value as TarnuController::BankBridge.
#pragma once

#include <cstdint>
#include <string>

#include "banks/bank_control.h"

namespace tarnu {

class TarnuController;

class BankBridge final : public BankControlHost {
 public:
  // `owner` outlives the bridge, which is one of its members.
  explicit BankBridge(TarnuController& controller) : owner(&controller) {}

  void sendBankJson(const std::string& json) override;
  // Ids above 24 and a NaN name no edit.
  void editParam(std::uint32_t id, double plain) override;
  double readParam(std::uint32_t id) const override;
  // Answers itself with the reply "missing" when no peer message can be had.
  void requestRuntimeBank(const std::string& source, const std::string& path,
                          const std::string& sha256, const std::string& instrument) override;
  bool applyPadOverrides(const SamplerPadOverrides& pads) override;
  bool pickFolder(std::string& path, std::string& error) override;
  void notePresetSelected(const std::string& id, const std::string& name) override;

 private:
  TarnuController* owner;
};

}  // namespace tarnu
