// Fixed-capacity parameter change queues handed to IAudioProcessor::process.
#include "parameter_changes.h"

namespace tarnu::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

ParamValueQueue::ParamValueQueue(int32 maxPoints)
    : capacity(maxPoints > 0 ? static_cast<size_t>(maxPoints) : 1) {
  points.reserve(capacity);
}

void ParamValueQueue::reset(ParamID newId) {
  id = newId;
  points.clear();
}

int32 PLUGIN_API ParamValueQueue::getPointCount() { return static_cast<int32>(points.size()); }

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
  if (index < 0 || static_cast<size_t>(index) >= points.size()) return kResultFalse;
  sampleOffset = points[static_cast<size_t>(index)].first;
  value = points[static_cast<size_t>(index)].second;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
  size_t at = 0;
  while (at < points.size() && points[at].first < sampleOffset) ++at;
  if (at < points.size() && points[at].first == sampleOffset) {
    points[at].second = value;
    index = static_cast<int32>(at);
    return kResultOk;
  }
  if (points.size() >= capacity) return kResultFalse;
  points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), {sampleOffset, value});
  index = static_cast<int32>(at);
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID queried, void** obj) {
  return answerOwnInterface(static_cast<IParamValueQueue*>(this), queried, obj);
}

ParameterChanges::ParameterChanges(int32 maxParameters, int32 maxPointsPerParameter) {
  const size_t count = maxParameters > 0 ? static_cast<size_t>(maxParameters) : 1;
  queues.reserve(count);
  for (size_t i = 0; i < count; ++i) queues.emplace_back(maxPointsPerParameter);
}

bool ParameterChanges::add(ParamID id, int32 sampleOffset, ParamValue value) {
  int32 index = 0;
  IParamValueQueue* queue = addParameterData(id, index);
  int32 pointIndex = 0;
  return queue && queue->addPoint(sampleOffset, value, pointIndex) == kResultOk;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
  if (index < 0 || index >= used) return nullptr;
  return &queues[static_cast<size_t>(index)];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index) {
  for (int32 i = 0; i < used; ++i) {
    if (queues[static_cast<size_t>(i)].getParameterId() == id) {
      index = i;
      return &queues[static_cast<size_t>(i)];
    }
  }
  if (static_cast<size_t>(used) >= queues.size()) return nullptr;
  index = used;
  ParamValueQueue& queue = queues[static_cast<size_t>(used++)];
  queue.reset(id);
  return &queue;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID queried, void** obj) {
  return answerOwnInterface(static_cast<IParameterChanges*>(this), queried, obj);
}

}  // namespace tarnu::host
