// The editor's comings and goings as the controller records them, and the lifecycle replay a
// subscriber gets.
#include "controller/tarnu_controller.h"
#include "core/diagnostic_feed.h"
#include "diagnostics/lifecycle_json.h"

namespace tarnu {

void TarnuController::onEditorOpened() try {
  emitLifecycle(DiagnosticLifecycleKind::EditorOpened, -1);
} catch (...) {
}

void TarnuController::onEditorClosed() try {
  endOpenUiGestures();
  // Published under the subscription that is about to end.
  emitLifecycle(DiagnosticLifecycleKind::EditorClosed, -1);
  diagFeedMask = 0;
  diagFeedHz = 0;
  helloSent = false;
  // Nobody is left to see the outcome of a download still running.
  bankControl.cancelHostedDownload();
} catch (...) {
}

// The page is gone or starts afresh: what it had begun it will not end.
void TarnuController::onEditorError(const char* reason) try {
  endOpenUiGestures();
  DiagnosticLifecycleEvent& event = recordLifecycle(DiagnosticLifecycleKind::EditorError, -1);
  event.addString("reason", reason ? reason : "unknown");
  publishLastLifecycle();
} catch (...) {
}

void TarnuController::replayLifecycle() {
  if (!bridgeSink || !(diagFeedMask & kDiagnosticFeedLifecycle)) return;
  std::string text;
  if (writeDiagnosticLifecycleReplayJson(text, lifecycleLog)) sendToUi(text);
}

}  // namespace tarnu
