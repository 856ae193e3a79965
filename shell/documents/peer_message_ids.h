// Ids of the peer messages between the edit controller and the processor, named once for both
// sides. Stored projects never hold them, but both halves of one build must agree.
#pragma once

namespace tarnu::peer {

// Controller to processor.
inline constexpr char kCcMap[] = "tarnu.ccMap";                      // "json": CC-map document
inline constexpr char kPadOverrides[] = "tarnu.padOverrides";        // "json": pad-override map
inline constexpr char kLoadRuntimeBank[] = "tarnu.loadRuntimeBank";  // "json": bank request text
inline constexpr char kPresetLoaded[] = "tarnu.diag.presetLoaded";   // "json": sound-pack preset id
inline constexpr char kTransportPoll[] = "tarnu.diag.transportPoll";  // integer "reset"
inline constexpr char kFeedDrain[] = "tarnu.diag.feedDrain";
inline constexpr char kResetCounters[] = "tarnu.diag.resetCounters";
inline constexpr char kStageResourceSlot[] = "tarnu.stageResourceSlot";  // always refused

// Processor to controller.
inline constexpr char kRuntimeBankResult[] = "tarnu.runtimeBankResult";  // "json": bank reply text
inline constexpr char kHostFacts[] = "tarnu.diag.hostFacts";             // "json": raw host facts
inline constexpr char kRuntimeDiagnostics[] = "tarnu.runtimeDiagnostics";  // "json": health report
// Accepted by the controller; this processor sends none of them.
inline constexpr char kLifecycle[] = "tarnu.diag.lifecycle";  // "json": lifecycle kind name
inline constexpr char kTransport[] = "tarnu.diag.transport";  // "json": raw transport fact
inline constexpr char kSignal[] = "tarnu.diag.signal";

// The payload attribute of every message but the transport poll, and the poll's own.
inline constexpr char kJsonAttribute[] = "json";
inline constexpr char kResetAttribute[] = "reset";

}  // namespace tarnu::peer
