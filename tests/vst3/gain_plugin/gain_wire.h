// What the test gain plug-in's processor and controller both read: the component state block
// and the peer messages.
#pragma once

#include <cstring>

#include "gain_ids.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace gain {

// The whole state block; false when it is short or carries another tag.
inline bool readStateBlock(Steinberg::IBStream& state, char (&bytes)[kStateSize]) {
  Steinberg::int32 got = 0;
  return state.read(bytes, kStateSize, &got) == Steinberg::kResultOk && got == kStateSize &&
         std::memcmp(bytes, kStateTag, 4) == 0;
}

inline bool isMessage(Steinberg::Vst::IMessage* message, const char* id) {
  return message && message->getMessageID() && std::strcmp(message->getMessageID(), id) == 0;
}

// The message's value attribute; false when it carries none.
inline bool messageValue(Steinberg::Vst::IMessage* message, double& value) {
  Steinberg::Vst::IAttributeList* attributes = message->getAttributes();
  return attributes && attributes->getFloat(kValueAttr, value) == Steinberg::kResultOk;
}

}  // namespace gain
