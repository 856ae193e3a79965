// Hosts one kernel instance for one processor: validates the host format, keeps the plain parameter
// values, queues block events and renders host blocks in 128-frame kernel chunks at 48 kHz.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "banks/runtime_bank_outcome.h"
#include "diagnostics/realtime_diagnostic_queue.h"
#include "diagnostics/runtime_diagnostic.h"
#include "documents/pad_overrides.h"
#include "documents/state_chunk.h"
#include "kernel_abi.h"
#include "params/parameter_table.h"
#include "processor/engine_event.h"
#include "processor/host_rate.h"
#include "processor/rate_converter.h"

namespace tarnu {

struct StagedBank;  // a loaded sound bank; this engine holds no sampler and refuses every one

// Planar kernel region: left in the first 128 floats, right in the next 128.
struct KernelView {
  float* data = nullptr;
  size_t length = 0;
};

class KernelEngine {
 public:
  static constexpr uint32_t kKernelFrames = 128;
  static constexpr uint32_t kKernelChannels = 2;
  static constexpr int kVariationDefault = 16;

  // Drives the real kernel.
  KernelEngine() : KernelEngine(kernelAbi()) {}
  // Drives the given entry table (tests pass a kernel of their own with the same contract).
  explicit KernelEngine(const KernelAbi& abi);
  ~KernelEngine();
  KernelEngine(const KernelEngine&) = delete;
  KernelEngine& operator=(const KernelEngine&) = delete;

  // --- Setup and parameters (main thread) ---
  // configure, then createInstance.
  bool setup(double sampleRate, int maxBlockFrames);
  // Validates the host format and prepares the converter; no kernel instance is made.
  bool configure(double sampleRate, int maxBlockFrames);
  // A fresh kernel instance for the configured format, replacing any held one.
  bool createInstance();
  // Gives the kernel instance back: the table holds few, and an inactive processor needs none.
  void releaseInstance();
  void setParamValue(unsigned index, double value);
  double paramValue(unsigned index) const;
  void setVariation(int v);
  int variation() const { return variation_; }
  // Host frames of converter delay reported to the host.
  int latencySamples() const {
    return converterLatencyFrames(rateConversionActive, hostSampleRate);
  }

  // --- Diagnostics ---
  using Code = RuntimeDiagnosticCode;
  using Severity = RuntimeDiagnosticSeverity;
  using Phase = RuntimeDiagnosticPhase;
  void recordDiagnostic(Code code, Severity severity, Phase phase, const char* message,
                        const char* detail);
  void recordRealtimeDiagnostic(Code code, Severity severity, Phase phase) noexcept;
  void drainRuntimeDiagnostics();

  // --- Events (audio thread) ---
  bool pushParamNormalized(unsigned index, double normalized, int sampleOffset);
  bool pushNoteOn(int pitch, double velocity, int sampleOffset);
  bool pushNoteOff(int pitch, int sampleOffset);
  bool pushController(uint32_t controller, double value, int sampleOffset);
  int eventInputCount() const { return 0; }
  int eventOutputCount() const { return 0; }
  int eventRouteForInput(int) const { return 0; }
  void sortEventsInPlace() { events.sortBySampleOffset(); }

  // --- Block processing (audio thread) ---
  // Renders one host block; either array and any channel pointer may be null. The result is left
  // in processFailed.
  void processBlock(const float* const* inputs, int inputChannels, float* const* outputs,
                    int outputChannels, int frames);
  void processBlock(const float* const* inputs, int inputChannels, const float* const* sideChain,
                    float* const* outputs, int outputChannels, int frames);
  static void clearOutputs(float* const* outputs, int channels, int frames);
  bool processHandleV2RateConverted(const float* const* inputs, int inputChannels,
                                    float* const* outputs, int outputChannels, int frames);
  bool pushProductParameter(uint32_t index, uint32_t frame, const char* source, double value);
  // skip: 25 flags of parameters to leave out, or null.
  void publishDirtyProductParameters(const bool* skip);

  // --- Pad overrides and runtime banks (main thread) ---
  // Validates the set and publishes an immutable copy; false (keeping the current set) when
  // invalid.
  bool publishSamplerPadOverrides(const SamplerPadOverrides& overrides);
  // Always false: there is no sampler to take a bank. Nothing is stored.
  bool publishRuntimeBank(const std::shared_ptr<const StagedBank>& bank);
  // Records a refused runtime bank load ("ok" records nothing).
  void recordRuntimeBankFailure(RuntimeBankOutcome outcome, const char* message,
                                const char* source);
  BankRecallOutcome recallSampleBank(const StateChunk& state);
  void recordBankRecallFailure(BankRecallOutcome outcome, const char* bankId);

  // --- Members with no caller in this product ---
  uint32_t instanceToken() const { return kernelHandle; }
  bool hasKernel() const { return true; }
  bool kernelTrapped() const;
  bool requestSampleBankIndex(uint32_t) { return false; }
  void unloadSampleBankContent() {}
  void resolveSustainEvents() {}
  void appendEventsToHistory(int) {}
  void renderChannel(const float* source, float* destination, int frames) const;
  void renderInstrumentBlock(float* const* outputs, int channels, int frames) const;
  double paramNormalized(unsigned index) const;
  void flushParameterEvents();
  void resetParams();
  void resetRateAdapterState();
  double resolveSamplerVelocity(int, double velocity) const { return velocity; }

  // State below is read by the processor and by tests; only the engine writes it.
  double hostSampleRate = kKernelSampleRate;
  int maxBlockFrames = 0;
  bool ready = false;
  bool processFailed = false;
  bool rateAdapterFailed = false;
  bool rateConversionActive = false;
  tarnu_runtime_diagnostic_ring diagnostics;
  RealtimeDiagnosticQueue realtimeDiagnostics;
  RateConverter converter;
  uint64_t rateNum = 48000;
  uint64_t rateDen = 1;
  EngineEventQueue events;
  std::atomic<double> params[TARNU_PARAM_COUNT];
  std::atomic<bool> paramsDirty{true};
  uint32_t kernelHandle = 0;
  double kernelShadow[TARNU_PARAM_COUNT];
  KernelView inputView;
  KernelView outputView;
  std::shared_ptr<const StagedBank> currentRuntimeBank;  // always empty
  std::atomic<const SamplerPadOverrides*> publishedPadOverrides{nullptr};
  std::atomic<const SamplerPadOverrides*> padOverridesInUse{
      nullptr};  // no audio-thread reader marks one
  std::atomic<uint32_t> padOverridesGeneration{0};
  std::shared_ptr<const SamplerPadOverrides> currentPadOverrides;
  std::vector<std::shared_ptr<const SamplerPadOverrides>> retiredPadOverrides;

 private:
  void refuseBlock(float* const* outputs, int outputChannels, int frames, Code code,
                   Severity severity);
  void flushBlock();
  void processDirect(const float* const* inputs, int inputChannels, float* const* outputs,
                     int outputChannels, int frames);
  void loadKernelInput(const float* left, const float* right, int frames);
  // The one dispatch of a queued event to the kernel, at `frame` of the current chunk, for the
  // direct and the converted path alike: a parameter's value becomes its current value and goes
  // to the kernel; a note goes to the kernel; a controller never does. True when the kernel
  // refused a note.
  bool sendQueuedEvent(const EngineEvent& e, uint32_t frame);
  double sendNote(uint32_t kind, uint32_t frame, int32_t pitch, double value);
  // The current plain value of a parameter: the one store the state, the republication and the
  // audio thread's events share.
  void storeParam(uint32_t index, double value) {
    params[index].store(value, std::memory_order_relaxed);
  }
  // Stores every queued parameter value in queue order.
  void storeQueuedParameters();
  // Marks the parameters of queued events [begin, end) in `skip`.
  void markParameters(int32_t begin, int32_t end, bool* skip) const;
  void traceEvent(uint32_t frame, int kind, uint32_t a, double value, const char* source,
                  double status) const;

  // Where a value sent to the kernel came from, as the trace names it.
  static constexpr const char* kFromQueue = "queue";
  static constexpr const char* kFromRepublish = "republish";

  KernelAbi abi_;
  int variation_ = kVariationDefault;
};

static_assert(std::atomic<double>::is_always_lock_free,
              "parameter values must be lock-free 64-bit words");

}  // namespace tarnu
