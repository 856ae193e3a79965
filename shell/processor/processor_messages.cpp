// Peer messages from the controller: CC map, pad overrides, preset reports and the diagnostic
// polls, which need no answer in this product.
#include <cstring>

#include "documents/cc_map_document.h"
#include "documents/pad_overrides.h"
#include "processor/tarnu_processor.h"

namespace tarnu {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The bytes of the binary attribute "json", or false when there is none.
bool jsonPayload(IMessage* message, const void*& bytes, uint32& size) {
    IAttributeList* attributes = message->getAttributes();
    bytes = nullptr;
    size = 0;
    return attributes && attributes->getBinary("json", bytes, size) == kResultOk;
}

bool idIs(FIDString id, const char* expected) { return std::strcmp(id, expected) == 0; }

}  // namespace

void TarnuProcessor::adoptPresetId(IMessage* message) {
    const void* bytes = nullptr;
    uint32 size = 0;
    if (jsonPayload(message, bytes, size) && bytes)
        bankPresetId.assign(static_cast<const char*>(bytes), size);
    else
        bankPresetId.clear();
}

void TarnuProcessor::adoptCcMap(IMessage* message) {
    const void* bytes = nullptr;
    uint32 size = 0;
    if (!jsonPayload(message, bytes, size) || !bytes)
        return;
    CcMap parsed;
    if (!parseCcMapJson(bytes, size, parsed))
        return;
    ccMap = parsed;
    ccMapValid = true;
}

void TarnuProcessor::adoptPadOverrides(IMessage* message) {
    const void* bytes = nullptr;
    uint32 size = 0;
    if (!jsonPayload(message, bytes, size) || !bytes)
        return;
    SamplerPadOverrides parsed;
    if (parseSamplerPadOverridesJson(bytes, size, parsed))
        engine.publishSamplerPadOverrides(parsed);
}

tresult PLUGIN_API TarnuProcessor::notify(IMessage* message) {
    if (!message)
        return kInvalidArgument;
    FIDString id = message->getMessageID();
    if (!id)
        return AudioEffect::notify(message);

    if (idIs(id, "tarnu.diag.transportPoll")) {
        // Read for form's sake: no transport data is produced, so nothing changes.
        int64 reset = 0;
        if (IAttributeList* attributes = message->getAttributes())
            attributes->getInt("reset", reset);
        return kResultOk;
    }
    if (idIs(id, "tarnu.diag.feedDrain"))
        return kResultOk;
    if (idIs(id, "tarnu.diag.presetLoaded")) {
        adoptPresetId(message);
        return kResultOk;
    }
    if (idIs(id, "tarnu.diag.resetCounters"))
        return kResultOk;
    // "tarnu.loadRuntimeBank" is answered once the sound-pack loader exists; until then it
    // falls through to the base, which does not handle it.
    if (idIs(id, "tarnu.padOverrides")) {
        adoptPadOverrides(message);
        return kResultOk;
    }
    if (idIs(id, "tarnu.stageResourceSlot"))
        return kResultFalse;
    if (idIs(id, "tarnu.ccMap")) {
        adoptCcMap(message);
        return kResultOk;
    }
    return AudioEffect::notify(message);
}

}  // namespace tarnu
