// Kernel engine: construction, setup against the host format, parameter values and their
// republication to the kernel, diagnostics, and the members no caller uses.
#include "processor/kernel_engine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "params/parameter_conversion.h"
#include "processor/kernel_trace.h"
#include "processor/panic_sink.h"

namespace tarnu {
namespace {

std::once_flag g_kernelRuntimeOnce;

}  // namespace

KernelEngine::KernelEngine(const KernelAbi& abi) : abi_(abi) {
  resetRuntimeDiagnosticRing(diagnostics);
  for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
    params[i].store(TARNU_PARAMS[i].defaultValue, std::memory_order_relaxed);
    kernelShadow[i] = TARNU_PARAMS[i].defaultValue;
  }
}

KernelEngine::~KernelEngine() {
  if (kernelHandle != 0) abi_.destroy(kernelHandle);
}

bool KernelEngine::setup(double sampleRate, int maxBlock) {
  return configure(sampleRate, maxBlock) && createInstance();
}

bool KernelEngine::configure(double sampleRate, int maxBlock) {
  ready = false;
  processFailed = false;

  RateFraction fraction{};
  const bool rateOk = hostRateFraction(sampleRate, &fraction);
  const bool blockOk = maxBlock >= 1 && maxBlock <= kMaxHostBlockFrames;
  if (!rateOk || !blockOk) {
    recordDiagnostic(Code::InvalidConfiguration, Severity::Error, Phase::Configure,
                     "host processing configuration is invalid", nullptr);
    std::fprintf(stderr,
                 "tarnu-plugin-shell: rejected host format (sampleRate=%.9g, maxBlockFrames=%d)\n",
                 sampleRate, maxBlock);
    if (maxBlock > kMaxHostBlockFrames)
      std::fprintf(
          stderr,
          "tarnu-plugin-shell: maxBlockFrames exceeds the %d-frame ceiling; render long fixtures as a "
          "LOOP of <=%d-frame blocks rather than declaring the whole fixture as one block\n",
          kMaxHostBlockFrames, kMaxHostBlockFrames);
    return false;
  }

  rateNum = fraction.num;
  rateDen = fraction.den;
  hostSampleRate = static_cast<double>(fraction.num) / static_cast<double>(fraction.den);
  maxBlockFrames = maxBlock;

  // An allocation failure is reported like a FIFO that does not fit: setup fails, nothing throws.
  if (RateConverter::fifoFramesFor(fraction, maxBlock) > RateConverter::kMaxFifoFrames ||
      !converter.configure(fraction, maxBlock)) {
    recordDiagnostic(Code::InvalidConfiguration, Severity::Error, Phase::Configure,
                     "host rate requires unsupported SRC FIFO capacity", nullptr);
    return false;
  }
  rateAdapterFailed = false;
  rateConversionActive = hostSampleRate != kKernelSampleRate;

  // The fresh instance starts at its defaults; republication sends it every value that differs.
  events.clear();
  paramsDirty.store(true, std::memory_order_release);
  return true;
}

bool KernelEngine::createInstance() {
  ready = false;
  std::call_once(g_kernelRuntimeOnce, [this] {
    abi_.setPanicSink(&panicSink, nullptr);
    abi_.runtimeInit();
  });

  if (kernelHandle != 0) abi_.destroy(kernelHandle);
  const double created =
      abi_.create(kKernelFrames, kKernelChannels, kKernelChannels, kKernelSampleRate);
  kernelHandle = created >= 1.0 && created <= 4294967295.0 ? static_cast<uint32_t>(created) : 0;
  inputView = KernelView{};
  outputView = KernelView{};

  if (std::FILE* trace = kernelTraceFile()) {
    std::fprintf(trace, "S this=%p rate=%.17g kernelRate=%.17g handle=%u\n",
                 static_cast<const void*>(this), hostSampleRate, kKernelSampleRate, kernelHandle);
    std::fflush(trace);
  }

  if (kernelHandle == 0) {
    recordDiagnostic(Code::KernelCreateFailed, Severity::Fatal, Phase::Configure,
                     "product kernel instance creation failed", nullptr);
  } else {
    for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) kernelShadow[i] = TARNU_PARAMS[i].defaultValue;
    abi_.inputView(kernelHandle, &inputView.data, &inputView.length);
    abi_.outputView(kernelHandle, &outputView.data, &outputView.length);
    ready = inputView.data && outputView.data && inputView.length >= 2 * kKernelFrames &&
            outputView.length >= 2 * kKernelFrames;
    if (ready) return true;
  }
  recordDiagnostic(Code::EngineUnavailable, Severity::Fatal, Phase::Configure,
                   "kernel runtime is unavailable after setup", nullptr);
  std::fprintf(stderr, "tarnu-plugin-shell: kernel setup failed at %.9g Hz\n", hostSampleRate);
  return false;
}

void KernelEngine::releaseInstance() {
  ready = false;
  if (kernelHandle != 0) abi_.destroy(kernelHandle);
  kernelHandle = 0;
  inputView = KernelView{};
  outputView = KernelView{};
}

void KernelEngine::setParamValue(unsigned index, double value) {
  if (index >= TARNU_PARAM_COUNT) return;
  storeParam(index, value);
  paramsDirty.store(true, std::memory_order_release);
}

double KernelEngine::paramValue(unsigned index) const {
  return index < TARNU_PARAM_COUNT ? params[index].load(std::memory_order_relaxed) : 0.0;
}

void KernelEngine::setVariation(int v) { variation_ = v < 0 ? 0 : (v > 19 ? 19 : v); }

bool KernelEngine::pushProductParameter(uint32_t index, uint32_t frame, const char* source,
                                        double value) {
  const double status = abi_.pushEvent(kernelHandle, KERNEL_EVENT_PARAMETER, frame, index, value);
  traceEvent(frame, KERNEL_EVENT_PARAMETER, index, value, source, status);
  if (kernelStatusOk(status)) {
    kernelShadow[index] = value;
    return true;
  }
  paramsDirty.store(true, std::memory_order_release);
  return false;
}

void KernelEngine::publishDirtyProductParameters(const bool* skip) {
  if (!paramsDirty.exchange(false, std::memory_order_acq_rel)) return;
  bool heldBack = false;
  for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) {
    const double value = params[i].load(std::memory_order_relaxed);
    if (value == kernelShadow[i]) continue;  // a NaN always differs
    if (skip && skip[i]) {
      heldBack = true;
      continue;
    }
    pushProductParameter(i, 0, kFromRepublish, value);
  }
  // A value held back for this chunk still differs from the kernel's: offer it at the next chunk.
  if (heldBack) paramsDirty.store(true, std::memory_order_release);
}

void KernelEngine::traceEvent(uint32_t frame, int kind, uint32_t a, double value,
                              const char* source, double status) const {
  std::FILE* trace = kernelTraceFile();
  if (!trace) return;
  std::fprintf(trace, "E this=%p blk=%llu frame=%u kind=%d a=%u value=%.17g src=%s status=%g\n",
               static_cast<const void*>(this), static_cast<unsigned long long>(kernelTraceBlock()),
               frame, kind, a, value, source, status);
}

void KernelEngine::recordDiagnostic(Code code, Severity severity, Phase phase, const char* message,
                                    const char* detail) {
  appendRuntimeDiagnostic(diagnostics, static_cast<uint32_t>(code), static_cast<uint8_t>(severity),
                          static_cast<uint8_t>(phase), message, detail);
}

void KernelEngine::recordRealtimeDiagnostic(Code code, Severity severity, Phase phase) noexcept {
  realtimeDiagnostics.push(static_cast<uint32_t>(code), static_cast<uint8_t>(severity),
                           static_cast<uint8_t>(phase));
}

void KernelEngine::drainRuntimeDiagnostics() {
  drainRealtimeDiagnostics(realtimeDiagnostics, diagnostics);
}

bool KernelEngine::kernelTrapped() const { return kernelTrappedFlag(); }

void KernelEngine::renderChannel(const float* source, float* destination, int frames) const {
  if (source == destination || !source || !destination || frames <= 0) return;
  std::memcpy(destination, source, static_cast<size_t>(frames) * sizeof(float));
}

void KernelEngine::renderInstrumentBlock(float* const* outputs, int channels, int frames) const {
  clearOutputs(outputs, channels, frames);
}

double KernelEngine::paramNormalized(unsigned index) const {
  if (index >= TARNU_PARAM_COUNT) return 0.0;
  tarnu_param_desc d = TARNU_PARAMS[index];
  if (d.kind != TARNU_PARAM_LIST) d.kind = TARNU_PARAM_CONTINUOUS;
  return tarnu_param_normalize(d, params[index].load(std::memory_order_relaxed));
}

void KernelEngine::flushParameterEvents() {
  storeQueuedParameters();
  paramsDirty.store(true, std::memory_order_release);
  events.clear();
}

void KernelEngine::resetParams() {
  for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) storeParam(i, TARNU_PARAMS[i].defaultValue);
  variation_ = kVariationDefault;
  events.clear();
  resetRateAdapterState();
  paramsDirty.store(true, std::memory_order_release);
  if (kernelHandle != 0) abi_.reset(kernelHandle);
  for (uint32_t i = 0; i < TARNU_PARAM_COUNT; ++i) kernelShadow[i] = TARNU_PARAMS[i].defaultValue;
}

void KernelEngine::resetRateAdapterState() {
  converter.resetPositions();
  rateAdapterFailed = false;
}

}  // namespace tarnu
