// The host context handed to plug-ins: IHostApplication with a settable name, and the
// factory for the message and attribute-list objects plug-ins send each other.
#pragma once

#include <string>

#include "host_object.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

namespace tarnu::host {

class HostApplication : public Steinberg::Vst::IHostApplication {
 public:
  explicit HostApplication(std::string name = "Brisquelle Host");
  virtual ~HostApplication() = default;

  void setName(const std::string& newName) { name = newName; }
  const std::string& getNameText() const { return name; }

  // IHostApplication: the name as UTF-16 (ASCII widened, cut at 127 units).
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 out) SMTG_OVERRIDE;
  // Builds IMessage and IAttributeList objects; anything else is kNoInterface.
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID interfaceId,
                                               void** obj) SMTG_OVERRIDE;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried,
                                               void** obj) SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return refs.add(); }
  Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE { return refs.drop(); }

 private:
  std::string name;
  HostOwnedCount refs;
};

}  // namespace tarnu::host
