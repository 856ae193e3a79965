// Lifecycle events: recorded in the controller's log, the newest one published to the page
// while the lifecycle feed is subscribed.
#include "controller/tarnu_controller.h"
#include "core/diagnostic_feed.h"
#include "diagnostics/lifecycle_json.h"

namespace tarnu {

DiagnosticLifecycleEvent& TarnuController::recordLifecycle(DiagnosticLifecycleKind kind,
                                                           std::int64_t frame) {
  return lifecycleLog.record(kind, frame);
}

void TarnuController::publishLastLifecycle() {
  if (!bridgeSink || !(diagFeedMask & kDiagnosticFeedLifecycle) || lifecycleLog.count() == 0)
    return;
  std::string text;
  const DiagnosticLifecycleEvent& newest = lifecycleLog.at(lifecycleLog.count() - 1);
  if (writeDiagnosticLifecycleJson(text, &newest, 1, 0)) sendToUi(text);
}

void TarnuController::emitLifecycle(DiagnosticLifecycleKind kind, std::int64_t frame) {
  recordLifecycle(kind, frame);
  publishLastLifecycle();
}

}  // namespace tarnu
