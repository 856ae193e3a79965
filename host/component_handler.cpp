// Recording component handler.
#include "component_handler.h"

namespace tarnu::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id) {
  recorded.push_back({HandlerCall::kBeginEdit, id, 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue value) {
  recorded.push_back({HandlerCall::kPerformEdit, id, value, 0});
  pending.emplace_back(id, value);
  if (performed) performed(id, value);
  return kResultOk;
}

void ComponentHandler::deliverEdits(ParameterChanges& changes) {
  for (const auto& [id, value] : pending)
    if (!changes.add(id, 0, value)) ++dropped;
  pending.clear();
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id) {
  recorded.push_back({HandlerCall::kEndEdit, id, 0.0, 0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags) {
  recorded.push_back({HandlerCall::kRestartComponent, 0, 0.0, flags});
  if (lockHeld && (flags & kLockingRestarts)) ++lockedRestarts;
  if (restarted) restarted(flags);
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID queried, void** obj) {
  return answerOwnInterface(static_cast<IComponentHandler*>(this), queried, obj);
}

}  // namespace tarnu::host
