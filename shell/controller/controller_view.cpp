// The controller's one view: the web editor, for the name "editor".
#include <cstring>

#include "controller/tarnu_controller.h"
#include "editor/web_view_plug_view.h"

namespace tarnu {

Steinberg::IPlugView* PLUGIN_API TarnuController::createView(Steinberg::FIDString name) try {
  if (!name || std::strcmp(name, "editor") != 0) return nullptr;
  // The view's own timer ticks the controller as its cadence clock does.
  auto tick = [](void* user) { static_cast<TarnuController*>(user)->tickCadence(); };
  return createWebViewEditor(this, nullptr, tick, this);
} catch (...) {
  return nullptr;
}

}  // namespace tarnu
