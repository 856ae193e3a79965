// One plug-in instance driven as a host drives it: processor and controller created,
// initialised, connected and fed state; buses, setup, activation, blocks of 32-bit audio
// with parameter points, state streams, program lists; torn down in host order.
// Every call is made from one thread, the host's, which also runs process.
#pragma once

#include <string>
#include <vector>

#include "base/source/fobject.h"
#include "component_handler.h"
#include "host_application.h"
#include "module.h"
#include "parameter_changes.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace tarnu::host {

// What a host keeps of an instance in its session, as Ardour does: the last factory program
// chosen, each input parameter's plain value, and the two state streams.
struct SavedSession {
  Steinberg::int32 program = -1;  // -1: none chosen
  std::vector<std::pair<Steinberg::Vst::ParamID, float>> values;
  std::vector<char> componentState;
  std::vector<char> controllerState;
};

struct ProgramListEntry {
  Steinberg::Vst::ProgramListID id = 0;
  std::string name;
  std::vector<std::string> programs;
};

class PluginInstance {
 public:
  PluginInstance() = default;
  ~PluginInstance() { close(); }
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  // Creates the module's first "Audio Module Class" (or `processorClass`) and its
  // controller, initialises both with `host`, installs the component handler,
  // connects their connection points and hands the component's state to the
  // controller. `host` must outlive the instance; the module's library stays loaded
  // until the instance closes. False with error().
  bool open(Module& module, HostApplication& host, const ModuleClassInfo* processorClass = nullptr);
  // setProcessing(false), setActive(false), disconnect, terminate, release.
  void close();

  bool isOpen() const { return comp != nullptr; }
  const std::string& error() const { return lastError; }

  Steinberg::Vst::IComponent* component() const { return comp; }
  Steinberg::Vst::IAudioProcessor* processor() const { return audio; }
  Steinberg::Vst::IEditController* controller() const { return edit; }
  Steinberg::Vst::IUnitInfo* unitInfo() const { return units; }
  ComponentHandler& handler() { return componentHandler; }
  // True when processor and controller are separate objects joined by messages.
  bool connected() const { return isConnected; }

  // Results are the plug-in's own answers.
  Steinberg::tresult setBusArrangements(
      Steinberg::Vst::SpeakerArrangement input = Steinberg::Vst::SpeakerArr::kStereo,
      Steinberg::Vst::SpeakerArrangement output = Steinberg::Vst::SpeakerArr::kStereo);
  Steinberg::tresult setupProcessing(double sampleRate, Steinberg::int32 maxBlockFrames,
                                     Steinberg::int32 processMode = Steinberg::Vst::kRealtime,
                                     Steinberg::int32 sampleSize = Steinberg::Vst::kSample32);
  Steinberg::tresult setActive(bool state);
  Steinberg::tresult setProcessing(bool state);

  // A parameter point for the next block, also kept as the host's value; false when the
  // queues are full.
  bool queueParameterChange(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset,
                            Steinberg::Vst::ParamValue value);
  // One block on bus 0 each way. Queued points (and after them the controller's
  // performEdit values, at offset 0) go with it and are then cleared. Null `inputs` sends no
  // input bus. Allocates nothing.
  Steinberg::tresult process(const float* const* inputs, Steinberg::int32 inputChannels,
                             float* const* outputs, Steinberg::int32 outputChannels,
                             Steinberg::int32 frames);
  // A block of 0 frames without buffers: hands queued points over with no audio.
  Steinberg::tresult flush();
  // Silence flags the plug-in set on output bus 0 in the last block.
  Steinberg::uint64 lastSilenceFlags() const { return silenceFlags; }
  ParameterChanges& outputChanges() { return outputParameterChanges; }

  // Component state, as bytes; restoring also hands it to the controller.
  bool getComponentState(std::vector<char>& out);
  bool setComponentState(const std::vector<char>& data);
  // The controller's own state.
  bool getControllerState(std::vector<char>& out);
  bool setControllerState(const std::vector<char>& data);
  // Reads the component's state and gives it to setComponentState of the controller.
  bool syncControllerToComponent();

  // Program lists of the controller's IUnitInfo; empty without one.
  std::vector<ProgramListEntry> programLists();

  // The host's copy of a controller parameter's normalized value (every parameter but the
  // program change), as Ardour keeps one: the default at start, then each performEdit, and
  // whatever differs when the controller asks for kParamValuesChanged, which the host then
  // re-reads and sends to the processor with the next block. -1 for an unknown id.
  Steinberg::Vst::ParamValue hostValue(Steinberg::Vst::ParamID id) const;
  // The controller's program-change parameter, kNoParamId without one.
  Steinberg::Vst::ParamID programChangeId() const { return programParam; }
  // A factory program chosen from the host's preset menu, as Ardour 7.3 to 8.6 do it: with
  // the plug-in's process lock held, the program change as a point for the next block and
  // the controller's setParamNormalized, both with program / (count - 1) as a float.
  bool loadProgram(Steinberg::int32 program);
  // The session as Ardour saves it.
  bool saveSession(SavedSession& out);
  // Ardour's restore order: the saved program change to the controller alone, the saved
  // values as points for the next block, the component state to the processor and then to
  // the controller, the controller state, and a re-read of the controller's values.
  bool restoreSession(const SavedSession& session);

  // A host message (as plug-ins allocate them) for handing straight to either side's
  // notify, e.g. to play the peer's part in a test; null without a host context.
  Steinberg::IPtr<Steinberg::Vst::IMessage> createMessage(const char* messageId);
  Steinberg::tresult notifyProcessor(Steinberg::Vst::IMessage* message);
  Steinberg::tresult notifyController(Steinberg::Vst::IMessage* message);

 private:
  bool fail(const std::string& message);
  // Records the error and keeps the instance as it is.
  bool refuse(const char* message);
  // The component's state into `stream`, and `stream` from its start to the controller.
  bool readComponentState(Steinberg::IBStream& stream);
  bool passComponentState(Steinberg::IBStream& stream);
  // The controller's parameters as the host lists them, and the host's copy of their values.
  void listParameters();
  // Values that differ from the host's copy become points for the next block.
  void rereadControllerValues();
  float programValue(Steinberg::int32 program) const;

  struct HostParameter {
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
    bool readOnly;
  };

  std::shared_ptr<LoadedLibrary> library;
  HostApplication* hostContext = nullptr;
  Steinberg::Vst::IComponent* comp = nullptr;
  Steinberg::Vst::IAudioProcessor* audio = nullptr;
  Steinberg::Vst::IEditController* edit = nullptr;
  Steinberg::Vst::IUnitInfo* units = nullptr;
  Steinberg::Vst::IConnectionPoint* compPoint = nullptr;
  Steinberg::Vst::IConnectionPoint* editPoint = nullptr;
  bool componentInitialized = false;
  bool controllerInitialized = false;
  bool controllerIsComponent = false;
  bool isConnected = false;
  bool active = false;
  bool processing = false;

  std::vector<HostParameter> hostParameters;
  Steinberg::Vst::ParamID programParam = Steinberg::Vst::kNoParamId;
  Steinberg::int32 programCount = 0;
  Steinberg::int32 lastProgram = -1;

  ComponentHandler componentHandler;
  ParameterChanges inputParameterChanges;
  ParameterChanges outputParameterChanges;
  Steinberg::Vst::ProcessSetup setup{};
  Steinberg::Vst::ProcessContext context{};
  Steinberg::uint64 silenceFlags = 0;
  std::string lastError;
};

}  // namespace tarnu::host
