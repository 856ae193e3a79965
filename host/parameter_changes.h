// Parameter changes for one process block: queues of (sample offset, value) points per
// parameter id, with every slot reserved up front so filling them never allocates.
#pragma once

#include <utility>
#include <vector>

#include "host_object.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace tarnu::host {

class ParamValueQueue final : public Steinberg::Vst::IParamValueQueue {
 public:
  explicit ParamValueQueue(Steinberg::int32 capacity);

  void reset(Steinberg::Vst::ParamID newId);

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() SMTG_OVERRIDE { return id; }
  Steinberg::int32 PLUGIN_API getPointCount() SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) SMTG_OVERRIDE;
  // Keeps points ordered by offset; a second point at the same offset replaces the
  // first. kResultFalse when the queue is full.
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset,
                                         Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) SMTG_OVERRIDE;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried,
                                               void** obj) SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return refs.add(); }
  Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE { return refs.drop(); }

 private:
  Steinberg::Vst::ParamID id = 0;
  std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> points;
  size_t capacity;
  HostOwnedCount refs;
};

class ParameterChanges : public Steinberg::Vst::IParameterChanges {
 public:
  explicit ParameterChanges(Steinberg::int32 maxParameters = 64,
                            Steinberg::int32 maxPointsPerParameter = 256);

  // Adds one point; false when the parameter or point slots are used up.
  bool add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset,
           Steinberg::Vst::ParamValue value);
  void clear() { used = 0; }

  Steinberg::int32 PLUGIN_API getParameterCount() SMTG_OVERRIDE { return used; }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index)
      SMTG_OVERRIDE;
  // The existing queue for the id, or a fresh one; null when all queues are used.
  Steinberg::Vst::IParamValueQueue* PLUGIN_API
  addParameterData(const Steinberg::Vst::ParamID& id, Steinberg::int32& index) SMTG_OVERRIDE;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried,
                                               void** obj) SMTG_OVERRIDE;
  Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return refs.add(); }
  Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE { return refs.drop(); }

 private:
  std::vector<ParamValueQueue> queues;
  Steinberg::int32 used = 0;
  HostOwnedCount refs;
};

}  // namespace tarnu::host
