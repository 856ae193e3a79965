// Loads the bundle, configures one instance for the file's rate, applies the settings as
// parameter points at frame 0 of the first block, and renders block by block.
#include "plugin_render.h"

#include <algorithm>
#include <memory>

#include "host/host_application.h"
#include "host/module.h"
#include "host/parameter_changes.h"
#include "host/plugin_instance.h"
#include "params/parameter_conversion.h"
#include "params/parameter_table.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// One plug-in instance: processor and controller when the bundle has a controller class,
// otherwise the processor alone.
class PluginSession {
 public:
  ~PluginSession() { close(); }

  bool open(const std::string& bundle, std::string& error) {
    if (!module.open(bundle)) {
      error = "cannot load the bundle " + bundle + ": " + module.error();
      return false;
    }
    if (module.findClass(kVstComponentControllerClass) != nullptr) {
      instance = std::make_unique<tarnu::host::PluginInstance>();
      if (!instance->open(module, host)) {
        error = "cannot open the plug-in in " + bundle + ": " + instance->error();
        return false;
      }
      processor = instance->processor();
      return true;
    }
    const tarnu::host::ModuleClassInfo* info = module.findClass(kVstAudioEffectClass);
    if (info == nullptr || (component = module.create<IComponent>(info->cid)) == nullptr ||
        component->initialize(&host) != kResultOk ||
        component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) !=
            kResultOk) {
      error = "cannot create the processor in " + bundle;
      return false;
    }
    return true;
  }

  bool configure(double rate, int block, std::string& error) {
    bool ok = false;
    if (instance) {
      ok = instance->setBusArrangements() == kResultOk &&
           instance->setupProcessing(rate, block, kOffline) == kResultOk &&
           instance->setActive(true) == kResultOk && instance->setProcessing(true) == kResultOk;
    } else {
      SpeakerArrangement stereo = SpeakerArr::kStereo;
      ProcessSetup setup{kOffline, kSample32, block, rate};
      ok = processor->setBusArrangements(&stereo, 1, &stereo, 1) == kResultOk &&
           processor->setupProcessing(setup) == kResultOk &&
           component->setActive(true) == kResultOk && processor->setProcessing(true) == kResultOk;
      active = ok;
    }
    if (!ok)
      error = "the plug-in refused " + std::to_string(rate) + " Hz with " + std::to_string(block) +
              "-frame blocks";
    return ok;
  }

  unsigned latency() const { return processor->getLatencySamples(); }

  // As a host's preset menu does: the program change to the controller and, as a point of the
  // next block, to the processor, which applies the preset. Without a controller the preset's
  // values go straight in.
  void applyPreset(int index) {
    if (instance) {
      instance->loadProgram(index);
      return;
    }
    const tarnu_factory_preset& preset = TARNU_FACTORY_PRESETS[index];
    for (unsigned id = 0; id < TARNU_PARAM_COUNT; ++id) queue(id, preset.values[id]);
  }

  void queue(ParamID id, double normalized) {
    if (instance)
      instance->queueParameterChange(id, 0, normalized);
    else
      changes.add(id, 0, normalized);
  }

  bool process(float** inputs, float** outputs, int32 frames) {
    if (instance) return instance->process(inputs, 2, outputs, 2, frames) == kResultOk;
    AudioBusBuffers in{}, out{};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = inputs;
    out.channelBuffers32 = outputs;
    ProcessData data{};
    data.processMode = kOffline;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = &changes;
    const bool ok = processor->process(data) == kResultOk;
    changes.clear();
    return ok;
  }

  void close() {
    if (instance) {
      instance->close();
      instance.reset();
    }
    if (component) {
      if (active) {
        processor->setProcessing(false);
        component->setActive(false);
      }
      component->terminate();
      if (processor) processor->release();
      component->release();
    }
    component = nullptr;
    processor = nullptr;
    module.close();
  }

 private:
  tarnu::host::Module module;
  tarnu::host::HostApplication host{"brisquelle-render"};
  std::unique_ptr<tarnu::host::PluginInstance> instance;
  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;
  tarnu::host::ParameterChanges changes{64, 16};
  bool active = false;
};

}  // namespace

bool renderThroughPlugin(const RenderOptions& options, int sampleRate, std::size_t tailFrames,
                         const RenderSource& source, const RenderSink& sink, unsigned& latency,
                         std::string& error) {
  PluginSession session;
  if (!session.open(options.bundle, error) || !session.configure(sampleRate, options.block, error))
    return false;
  latency = session.latency();

  // The preset first, then each setting, all at frame 0 of the first block; a later point for a
  // parameter replaces an earlier one.
  if (options.presetIndex >= 0) session.applyPreset(options.presetIndex);
  for (const ParameterSetting& setting : options.settings)
    session.queue(setting.id, tarnu_param_normalize(TARNU_PARAMS[setting.id], setting.plain));

  const auto block = static_cast<std::size_t>(options.block);
  std::vector<float> in(2 * block), out(2 * block);
  std::vector<float> inLeft(block), inRight(block), outLeft(block), outRight(block);
  float* inputs[2] = {inLeft.data(), inRight.data()};
  float* outputs[2] = {outLeft.data(), outRight.data()};
  // After the input: the tail, and the latency's worth that the output drops at its start.
  bool ended = false;
  std::size_t silenceLeft = 0;
  std::size_t dropped = 0;
  for (std::size_t start = 0;; start += block) {
    std::size_t got = 0;
    if (!ended) {
      if (!source(in.data(), block, got, error)) return false;
      if (got < block) {
        ended = true;
        silenceLeft = tailFrames + latency;
      }
    }
    std::size_t frames = got;
    if (ended) {
      const std::size_t pad = std::min(block - got, silenceLeft);
      frames += pad;
      silenceLeft -= pad;
    }
    if (frames == 0) break;
    for (std::size_t i = 0; i < frames; ++i) {
      inLeft[i] = i < got ? in[2 * i] : 0.0f;
      inRight[i] = i < got ? in[2 * i + 1] : 0.0f;
    }
    if (!session.process(inputs, outputs, static_cast<int32>(frames))) {
      error = "the plug-in failed the block at frame " + std::to_string(start);
      return false;
    }
    // Output frame f is host frame f + latency: the first `latency` frames are dropped.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      if (dropped < latency) {
        ++dropped;
        continue;
      }
      out[2 * kept] = outLeft[i];
      out[2 * kept + 1] = outRight[i];
      ++kept;
    }
    if (kept != 0 && !sink(out.data(), kept, error)) return false;
    if (ended && silenceLeft == 0) break;
  }
  return true;
}
