// Members of the controller that this product leaves empty (signal feeds, host tempo, diagnostic
// stimuli and reports reach nothing here), and the bank-state report through the bank control.
#include "controller/tarnu_controller.h"

namespace tarnu {

void TarnuController::adoptSignalMessage(const void*, Steinberg::uint32) {}

void TarnuController::bridgeHostTempo(const TransportFact&) {}

void TarnuController::handleStimulus(const BridgeMessage&, const std::string&) {}

void TarnuController::sendStimulusToProcessor(const BridgeMessage&) {}

void TarnuController::sendDiagnosticReport() {}

bool TarnuController::applyPresetStimulus(const BridgeMessage&) { return false; }

void TarnuController::sendBankState(const char* reason, const char* errorCode,
                                    const char* requestedId) {
  bankControl.sendBankState(reason, errorCode, requestedId);
}

}  // namespace tarnu
