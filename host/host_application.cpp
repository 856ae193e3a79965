// Host context: name and message objects, the latter from the SDK's hosting classes.
#include "host_application.h"

#include "pluginterfaces/base/ustring.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

namespace tarnu::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

HostApplication::HostApplication(std::string hostName) : name(std::move(hostName)) {}

tresult PLUGIN_API HostApplication::getName(String128 out) {
  if (!out) return kInvalidArgument;
  UString(out, 128).fromAscii(name.c_str());
  out[127] = 0;
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID cid, TUID interfaceId, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (FUnknownPrivate::iidEqual(cid, IMessage::iid) &&
      FUnknownPrivate::iidEqual(interfaceId, IMessage::iid)) {
    *obj = static_cast<IMessage*>(new HostMessage());
    return kResultTrue;
  }
  if (FUnknownPrivate::iidEqual(cid, IAttributeList::iid) &&
      FUnknownPrivate::iidEqual(interfaceId, IAttributeList::iid)) {
    *obj = static_cast<IAttributeList*>(new HostAttributeList());
    return kResultTrue;
  }
  return kNoInterface;
}

tresult PLUGIN_API HostApplication::queryInterface(const TUID queried, void** obj) {
  return answerOwnInterface(static_cast<IHostApplication*>(this), queried, obj);
}

}  // namespace tarnu::host
