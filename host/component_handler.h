// The host's IComponentHandler: records every call a controller makes, and forwards
// performEdit values to the processor's next block, as a host's automation path does.
#pragma once

#include <vector>

#include "host_object.h"
#include "parameter_changes.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace tarnu::host {

struct HandlerCall {
    enum Kind { kBeginEdit, kPerformEdit, kEndEdit, kRestartComponent };
    Kind kind;
    Steinberg::Vst::ParamID id;      // 0 for restartComponent
    Steinberg::Vst::ParamValue value; // performEdit only
    Steinberg::int32 flags;           // restartComponent only
};

class ComponentHandler : public Steinberg::Vst::IComponentHandler {
public:
    ComponentHandler() = default;
    virtual ~ComponentHandler() = default;

    // Where performEdit values go (at sample offset 0); null stops forwarding.
    void forwardTo(ParameterChanges* changes) { target = changes; }

    const std::vector<HandlerCall>& calls() const { return recorded; }
    void clearCalls() { recorded.clear(); }
    // performEdit values that found no room in the next block.
    Steinberg::int32 droppedEdits() const { return dropped; }

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) SMTG_OVERRIDE;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried,
                                                 void** obj) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return refs.add(); }
    Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE { return refs.drop(); }

private:
    std::vector<HandlerCall> recorded;
    ParameterChanges* target = nullptr;
    Steinberg::int32 dropped = 0;
    HostOwnedCount refs;
};

} // namespace tarnu::host
