// Host-side life of one plug-in instance.
#include "plugin_instance.h"

#include "pluginterfaces/base/ustring.h"
#include "public.sdk/source/common/memorystream.h"

namespace tarnu::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

template <class T>
void releaseAndClear(T*& ptr) {
  if (ptr) {
    ptr->release();
    ptr = nullptr;
  }
}

template <class T>
T* queryFrom(FUnknown* object) {
  void* obj = nullptr;
  if (!object || object->queryInterface(T::iid, &obj) != kResultOk) return nullptr;
  return static_cast<T*>(obj);
}

bool streamToBytes(MemoryStream& stream, std::vector<char>& out) {
  int64 size = 0;
  stream.tell(&size);
  out.assign(stream.getData(), stream.getData() + size);
  return true;
}

// Through the point held for that side, or else one asked of the side itself (a single-object
// plug-in holds none).
tresult notifyThrough(IConnectionPoint* point, FUnknown* side, IMessage* message) {
  IPtr<IConnectionPoint> asked;
  if (!point && side) {
    asked = owned(queryFrom<IConnectionPoint>(side));
    point = asked;
  }
  return point ? point->notify(message) : kNoInterface;
}

std::string asciiOf(const String128 text) {
  char ascii[129] = {};
  UString(const_cast<TChar*>(text), 128).toAscii(ascii, 128);
  return ascii;
}

}  // namespace

bool PluginInstance::fail(const std::string& message) {
  lastError = message;
  close();
  lastError = message;
  return false;
}

bool PluginInstance::refuse(const char* message) {
  lastError = message;
  return false;
}

bool PluginInstance::readComponentState(IBStream& stream) {
  if (comp->getState(&stream) != kResultOk) return refuse("the processor refused getState");
  return true;
}

bool PluginInstance::passComponentState(IBStream& stream) {
  stream.seek(0, IBStream::kIBSeekSet, nullptr);
  if (edit->setComponentState(&stream) != kResultOk)
    return refuse("the controller refused setComponentState");
  return true;
}

bool PluginInstance::open(Module& module, HostApplication& host,
                          const ModuleClassInfo* processorClass) {
  close();
  lastError.clear();
  if (!module.isOpen()) return fail("the module is not open");
  if (!processorClass) processorClass = module.findClass(kVstAudioEffectClass);
  if (!processorClass)
    return fail("the module has no \"" + std::string(kVstAudioEffectClass) + "\" class");
  hostContext = &host;
  library = module.loadedLibrary();

  comp = module.create<IComponent>(processorClass->cid);
  if (!comp) return fail("cannot create the processor \"" + processorClass->name + "\"");
  if (comp->initialize(static_cast<IHostApplication*>(&host)) != kResultOk)
    return fail("the processor refused initialize");
  componentInitialized = true;
  audio = queryFrom<IAudioProcessor>(comp);
  if (!audio) return fail("the processor has no IAudioProcessor");

  // A single-object plug-in answers IEditController itself; otherwise the
  // component names its controller class.
  edit = queryFrom<IEditController>(comp);
  if (edit) {
    controllerIsComponent = true;
  } else {
    TUID controllerCid = {};
    if (comp->getControllerClassId(controllerCid) != kResultOk)
      return fail("the processor names no controller class");
    edit = module.create<IEditController>(FUID::fromTUID(controllerCid));
    if (!edit) return fail("cannot create the controller");
    if (edit->initialize(static_cast<IHostApplication*>(&host)) != kResultOk) {
      releaseAndClear(edit);
      return fail("the controller refused initialize");
    }
    controllerInitialized = true;
  }
  units = queryFrom<IUnitInfo>(edit);
  listParameters();
  componentHandler.onPerformEdit([this](ParamID id, ParamValue value) {
    for (HostParameter& p : hostParameters)
      if (p.id == id) p.value = value;
  });
  componentHandler.onRestart([this](int32 flags) {
    if (flags & kParamValuesChanged) rereadControllerValues();
  });
  edit->setComponentHandler(&componentHandler);

  if (!controllerIsComponent) {
    compPoint = queryFrom<IConnectionPoint>(comp);
    editPoint = queryFrom<IConnectionPoint>(edit);
    if (compPoint && editPoint) {
      compPoint->connect(editPoint);
      editPoint->connect(compPoint);
      isConnected = true;
    }
  }
  syncControllerToComponent();
  return true;
}

void PluginInstance::close() {
  if (audio && processing) audio->setProcessing(false);
  processing = false;
  if (comp && active) comp->setActive(false);
  active = false;
  if (isConnected) {
    compPoint->disconnect(editPoint);
    editPoint->disconnect(compPoint);
    isConnected = false;
  }
  releaseAndClear(compPoint);
  releaseAndClear(editPoint);
  releaseAndClear(units);
  if (edit) {
    edit->setComponentHandler(nullptr);
    if (controllerInitialized) edit->terminate();
  }
  controllerInitialized = false;
  if (comp && componentInitialized) comp->terminate();
  componentInitialized = false;
  releaseAndClear(edit);
  releaseAndClear(audio);
  releaseAndClear(comp);
  controllerIsComponent = false;
  componentHandler.dropEdits();
  componentHandler.onPerformEdit(nullptr);
  componentHandler.onRestart(nullptr);
  componentHandler.holdProcessLock(false);
  hostParameters.clear();
  programParam = kNoParamId;
  programCount = 0;
  lastProgram = -1;
  inputParameterChanges.clear();
  outputParameterChanges.clear();
  hostContext = nullptr;
  library.reset();  // last: may unload the plug-in's code
}

tresult PluginInstance::setBusArrangements(SpeakerArrangement input, SpeakerArrangement output) {
  if (!audio) return kNotInitialized;
  return audio->setBusArrangements(&input, 1, &output, 1);
}

tresult PluginInstance::setupProcessing(double sampleRate, int32 maxBlockFrames, int32 processMode,
                                        int32 sampleSize) {
  if (!audio) return kNotInitialized;
  setup.processMode = processMode;
  setup.symbolicSampleSize = sampleSize;
  setup.maxSamplesPerBlock = maxBlockFrames;
  setup.sampleRate = sampleRate;
  context = ProcessContext{};
  context.sampleRate = sampleRate;
  context.tempo = 120.0;
  context.timeSigNumerator = 4;
  context.timeSigDenominator = 4;
  context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
  return audio->setupProcessing(setup);
}

tresult PluginInstance::setActive(bool state) {
  if (!comp) return kNotInitialized;
  const tresult result = comp->setActive(state);
  if (result == kResultOk) active = state;
  return result;
}

tresult PluginInstance::setProcessing(bool state) {
  if (!audio) return kNotInitialized;
  const tresult result = audio->setProcessing(state);
  // A plug-in that does not implement it processes all the same.
  if (result == kResultOk || result == kNotImplemented) processing = state;
  return result;
}

bool PluginInstance::queueParameterChange(ParamID id, int32 sampleOffset, ParamValue value) {
  for (HostParameter& p : hostParameters)
    if (p.id == id) p.value = value;
  return inputParameterChanges.add(id, sampleOffset, value);
}

tresult PluginInstance::process(const float* const* inputs, int32 inputChannels,
                                float* const* outputs, int32 outputChannels, int32 frames) {
  if (!audio) return kNotInitialized;
  AudioBusBuffers in{};
  in.numChannels = inputChannels;
  in.channelBuffers32 = const_cast<float**>(inputs);
  AudioBusBuffers out{};
  out.numChannels = outputChannels;
  out.channelBuffers32 = const_cast<float**>(outputs);

  ProcessData data{};
  data.processMode = setup.processMode;
  data.symbolicSampleSize = setup.symbolicSampleSize;
  data.numSamples = frames;
  data.numInputs = inputs ? 1 : 0;
  data.inputs = inputs ? &in : nullptr;
  data.numOutputs = outputs ? 1 : 0;
  data.outputs = outputs ? &out : nullptr;
  data.inputParameterChanges = &inputParameterChanges;
  outputParameterChanges.clear();
  data.outputParameterChanges = &outputParameterChanges;
  data.processContext = &context;

  componentHandler.deliverEdits(inputParameterChanges);
  const tresult result = audio->process(data);
  silenceFlags = outputs ? out.silenceFlags : 0;
  inputParameterChanges.clear();
  if (frames > 0) context.projectTimeSamples += frames;
  return result;
}

tresult PluginInstance::flush() { return process(nullptr, 0, nullptr, 0, 0); }

bool PluginInstance::getComponentState(std::vector<char>& out) {
  if (!comp) return fail("no instance");
  MemoryStream stream;
  return readComponentState(stream) && streamToBytes(stream, out);
}

bool PluginInstance::setComponentState(const std::vector<char>& data) {
  if (!comp || !edit) return refuse("no instance");
  MemoryStream stream(const_cast<char*>(data.data()), static_cast<TSize>(data.size()));
  if (comp->setState(&stream) != kResultOk) return refuse("the processor refused setState");
  return passComponentState(stream);
}

bool PluginInstance::getControllerState(std::vector<char>& out) {
  if (!edit) return refuse("no instance");
  MemoryStream stream;
  if (edit->getState(&stream) != kResultOk) return refuse("the controller refused getState");
  return streamToBytes(stream, out);
}

bool PluginInstance::setControllerState(const std::vector<char>& data) {
  if (!edit) return refuse("no instance");
  MemoryStream stream(const_cast<char*>(data.data()), static_cast<TSize>(data.size()));
  if (edit->setState(&stream) != kResultOk) return refuse("the controller refused setState");
  return true;
}

bool PluginInstance::syncControllerToComponent() {
  if (!comp || !edit) return refuse("no instance");
  MemoryStream stream;
  return readComponentState(stream) && passComponentState(stream);
}

std::vector<ProgramListEntry> PluginInstance::programLists() {
  std::vector<ProgramListEntry> lists;
  if (!units) return lists;
  const int32 count = units->getProgramListCount();
  for (int32 i = 0; i < count; ++i) {
    ProgramListInfo info{};
    if (units->getProgramListInfo(i, info) != kResultOk) continue;
    ProgramListEntry entry;
    entry.id = info.id;
    entry.name = asciiOf(info.name);
    for (int32 p = 0; p < info.programCount; ++p) {
      String128 name = {};
      entry.programs.push_back(
          units->getProgramName(info.id, p, name) == kResultOk ? asciiOf(name) : std::string());
    }
    lists.push_back(entry);
  }
  return lists;
}

void PluginInstance::listParameters() {
  hostParameters.clear();
  programParam = kNoParamId;
  programCount = 0;
  const int32 count = edit->getParameterCount();
  for (int32 i = 0; i < count; ++i) {
    ParameterInfo info{};
    if (edit->getParameterInfo(i, info) != kResultOk) continue;
    if (info.flags & ParameterInfo::kIsProgramChange) {
      programParam = info.id;
      programCount = info.stepCount + 1;
      continue;
    }
    hostParameters.push_back(
        {info.id, info.defaultNormalizedValue, (info.flags & ParameterInfo::kIsReadOnly) != 0});
  }
}

void PluginInstance::rereadControllerValues() {
  for (HostParameter& p : hostParameters) {
    const ParamValue now = edit->getParamNormalized(p.id);
    if (now == p.value) continue;
    p.value = now;
    inputParameterChanges.add(p.id, 0, now);
  }
}

ParamValue PluginInstance::hostValue(ParamID id) const {
  for (const HostParameter& p : hostParameters)
    if (p.id == id) return p.value;
  return -1;
}

float PluginInstance::programValue(int32 program) const {
  // Ardour computes it in float, not in double.
  float value = static_cast<float>(program);
  if (programCount > 1) value /= static_cast<float>(programCount) - 1.f;
  return value;
}

bool PluginInstance::loadProgram(int32 program) {
  if (!edit || programParam == kNoParamId || program < 0 || program >= programCount)
    return refuse("no such factory program");
  const float value = programValue(program);
  componentHandler.holdProcessLock(true);
  inputParameterChanges.add(programParam, 0, value);
  const tresult result = edit->setParamNormalized(programParam, value);
  componentHandler.holdProcessLock(false);
  if (result != kResultOk) return refuse("the controller refused the program change");
  lastProgram = program;
  return true;
}

bool PluginInstance::saveSession(SavedSession& out) {
  if (!comp || !edit) return refuse("no instance");
  out = SavedSession{};
  out.program = lastProgram;
  for (const HostParameter& p : hostParameters)
    if (!p.readOnly)
      out.values.emplace_back(p.id,
                              static_cast<float>(edit->normalizedParamToPlain(p.id, p.value)));
  MemoryStream component;
  if (!readComponentState(component) || !streamToBytes(component, out.componentState)) return false;
  // A controller without state of its own leaves the session without that chunk.
  MemoryStream controllerState;
  if (edit->getState(&controllerState) == kResultOk)
    streamToBytes(controllerState, out.controllerState);
  return true;
}

bool PluginInstance::restoreSession(const SavedSession& session) {
  if (!comp || !edit) return refuse("no instance");
  if (session.program >= 0 && programParam != kNoParamId) {
    edit->setParamNormalized(programParam, programValue(session.program));
    lastProgram = session.program;
  }
  for (const auto& [id, plain] : session.values) {
    const float normalized = static_cast<float>(edit->plainParamToNormalized(id, plain));
    inputParameterChanges.add(id, 0, normalized);
    for (HostParameter& p : hostParameters)
      if (p.id == id) p.value = normalized;
  }
  MemoryStream component(const_cast<char*>(session.componentState.data()),
                         static_cast<TSize>(session.componentState.size()));
  if (comp->setState(&component) != kResultOk) return refuse("the processor refused setState");
  if (!passComponentState(component)) return false;
  if (!session.controllerState.empty()) {
    MemoryStream controllerState(const_cast<char*>(session.controllerState.data()),
                                 static_cast<TSize>(session.controllerState.size()));
    if (edit->setState(&controllerState) != kResultOk)
      return refuse("the controller refused setState");
  }
  rereadControllerValues();
  return true;
}

IPtr<IMessage> PluginInstance::createMessage(const char* messageId) {
  if (!hostContext) return nullptr;
  TUID cid;
  IMessage::iid.toTUID(cid);
  void* obj = nullptr;
  if (hostContext->createInstance(cid, cid, &obj) != kResultTrue || !obj) return nullptr;
  IPtr<IMessage> message = owned(static_cast<IMessage*>(obj));
  message->setMessageID(messageId);
  return message;
}

tresult PluginInstance::notifyProcessor(IMessage* message) {
  return notifyThrough(compPoint, comp, message);
}

tresult PluginInstance::notifyController(IMessage* message) {
  return notifyThrough(editPoint, edit, message);
}

}  // namespace tarnu::host
