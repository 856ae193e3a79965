// Kernel engine on the audio thread: the event queue, the block checks, the flush of empty blocks
// and the direct 48 kHz path in 128-frame chunks. Nothing here allocates, locks or blocks.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "params/parameter_conversion.h"
#include "processor/kernel_engine.h"
#include "processor/kernel_trace.h"

namespace tarnu {
namespace {

void copyOrZero(float* dst, const float* src, int frames) {
  const size_t bytes = static_cast<size_t>(frames) * sizeof(float);
  if (src)
    std::memcpy(dst, src, bytes);
  else
    std::memset(dst, 0, bytes);
}

}  // namespace

bool KernelEngine::pushParamNormalized(unsigned index, double normalized, int sampleOffset) {
  // The one conversion on a host value's way to the kernel; the queue holds plain values of
  // parameters 0..24 only, so nothing after this checks them again.
  if (index >= TARNU_PARAM_COUNT) return false;
  return events.push(EngineEventKind::parameter, sampleOffset, index,
                     tarnu_param_plain(TARNU_PARAMS[index], normalized), 0);
}

bool KernelEngine::pushNoteOn(int pitch, double velocity, int sampleOffset) {
  return events.push(EngineEventKind::noteOn, sampleOffset, 0, velocity, pitch);
}

bool KernelEngine::pushNoteOff(int pitch, int sampleOffset) {
  return events.push(EngineEventKind::noteOff, sampleOffset, 0, 0.0, pitch);
}

bool KernelEngine::pushController(uint32_t controller, double value, int sampleOffset) {
  if (controller >= 128 || !(value < 128.0)) return false;
  return events.push(EngineEventKind::controller, sampleOffset, controller, value, 0);
}

void KernelEngine::clearOutputs(float* const* outputs, int channels, int frames) {
  if (!outputs || channels <= 0 || frames <= 0) return;
  for (int c = 0; c < channels; ++c)
    if (outputs[c]) std::memset(outputs[c], 0, static_cast<size_t>(frames) * sizeof(float));
}

void KernelEngine::processBlock(const float* const* inputs, int inputChannels, const float* const*,
                                float* const* outputs, int outputChannels, int frames) {
  processBlock(inputs, inputChannels, outputs, outputChannels, frames);
}

void KernelEngine::refuseBlock(float* const* outputs, int outputChannels, int frames, Code code,
                               Severity severity) {
  clearOutputs(outputs, outputChannels, frames);
  events.clear();
  processFailed = true;
  recordRealtimeDiagnostic(code, severity, Phase::Process);
}

void KernelEngine::processBlock(const float* const* inputs, int inputChannels,
                                float* const* outputs, int outputChannels, int frames) {
  if (!ready) {
    refuseBlock(outputs, outputChannels, frames, Code::ProcessFailed, Severity::Fatal);
    return;
  }
  processFailed = false;
  if (frames <= 0) {
    flushBlock();
    return;
  }
  if (!outputs || outputChannels < 1 || frames > maxBlockFrames || kernelHandle == 0 ||
      !inputView.data || !outputView.data) {
    refuseBlock(outputs, outputChannels, frames, Code::ProcessFailed, Severity::Error);
    return;
  }
  if (!rateConversionActive || hostSampleRate == kKernelSampleRate) {
    processDirect(inputs, inputChannels, outputs, outputChannels, frames);
    return;
  }
  if (rateAdapterFailed) {
    refuseBlock(outputs, outputChannels, frames, Code::RateAdapterInitFailed, Severity::Error);
    return;
  }
  if (!processHandleV2RateConverted(inputs, inputChannels, outputs, outputChannels, frames)) {
    converter.resetPositions();
    rateAdapterFailed = true;
    refuseBlock(outputs, outputChannels, frames, Code::RateAdapterInitFailed, Severity::Error);
  }
}

void KernelEngine::flushBlock() {
  events.sortBySampleOffset();
  storeQueuedParameters();
  // The processor queues this block's points again for the next block; the points the converter
  // carried over from earlier blocks stay queued with their host frames. So each point reaches the
  // kernel once, on its own frame: republishing the stored values would send them early, and the
  // points queued again a second time. Notes are dropped.
  int32_t kept = 0;
  for (int32_t i = 0; i < events.count; ++i) {
    const EngineEvent& e = events.entries[i];
    if (e.kind == EngineEventKind::parameter && e.stamped) events.entries[kept++] = e;
  }
  events.count = kept;
}

void KernelEngine::storeQueuedParameters() {
  for (int32_t i = 0; i < events.count; ++i) {
    const EngineEvent& e = events.entries[i];
    if (e.kind == EngineEventKind::parameter) storeParam(e.index, e.value);
  }
}

void KernelEngine::markParameters(int32_t begin, int32_t end, bool* skip) const {
  for (int32_t i = begin; i < end; ++i)
    if (events.entries[i].kind == EngineEventKind::parameter) skip[events.entries[i].index] = true;
}

void KernelEngine::loadKernelInput(const float* left, const float* right, int frames) {
  copyOrZero(inputView.data, left, frames);
  copyOrZero(inputView.data + kKernelFrames, right, frames);
}

bool KernelEngine::sendQueuedEvent(const EngineEvent& e, uint32_t frame) {
  switch (e.kind) {
    case EngineEventKind::parameter:
      storeParam(e.index, e.value);
      pushProductParameter(e.index, frame, kFromQueue, e.value);
      return false;
    case EngineEventKind::noteOn:
      return !kernelStatusOk(sendNote(KERNEL_EVENT_NOTE_ON, frame, e.pitch, e.value));
    case EngineEventKind::noteOff:
      return !kernelStatusOk(sendNote(KERNEL_EVENT_NOTE_OFF, frame, e.pitch, 0.0));
    case EngineEventKind::controller:
      traceEvent(frame, 0, static_cast<uint32_t>(e.pitch), e.value, kFromQueue,
                 -1.0);  // never sent
      return false;
  }
  return false;
}

double KernelEngine::sendNote(uint32_t kind, uint32_t frame, int32_t pitch, double value) {
  const double status =
      abi_.pushEvent(kernelHandle, kind, frame, static_cast<uint32_t>(pitch), value);
  traceEvent(frame, static_cast<int>(kind), static_cast<uint32_t>(pitch), value, kFromQueue,
             status);
  return status;
}

void KernelEngine::processDirect(const float* const* inputs, int inputChannels,
                                 float* const* outputs, int outputChannels, int frames) {
  events.sortBySampleOffset();
  int32_t next = 0;
  while (next < events.count && events.entries[next].sampleOffset < 0) ++next;  // never sent
  int32_t atZero = next;
  while (atZero < events.count && events.entries[atZero].sampleOffset == 0) ++atZero;
  // Parameters with a point at frame 0 are left out of the first chunk's republication.
  bool skip[TARNU_PARAM_COUNT] = {};
  markParameters(next, atZero, skip);

  const float* inLeft = inputs && inputChannels >= 1 ? inputs[0] : nullptr;
  const float* inRight = inputs && inputChannels >= 2 ? inputs[1] : inLeft;
  std::FILE* trace = kernelTraceFile();

  for (int off = 0; off < frames; off += static_cast<int>(kKernelFrames)) {
    const int n = std::min(frames - off, static_cast<int>(kKernelFrames));
    if (trace) {
      if (off == 0) advanceKernelTraceBlock();
      std::fprintf(trace, "B this=%p blk=%llu off=%d chunk=%d frames=%d events=%d\n",
                   static_cast<const void*>(this),
                   static_cast<unsigned long long>(kernelTraceBlock()), off, n, frames,
                   events.count);
    }
    // Skipping matters only where the block's offset-0 points land; later chunks resend what the
    // kernel refused or what a restored state changed meanwhile.
    publishDirtyProductParameters(off == 0 ? skip : nullptr);

    for (; next < events.count && events.entries[next].sampleOffset < off + n; ++next) {
      const EngineEvent& e = events.entries[next];
      if (sendQueuedEvent(e, static_cast<uint32_t>(e.sampleOffset - off)))
        recordRealtimeDiagnostic(Code::EventRejected, Severity::Error, Phase::Process);
    }
    if (trace) std::fflush(trace);

    loadKernelInput(inLeft ? inLeft + off : nullptr, inRight ? inRight + off : nullptr, n);
    const bool ok = kernelStatusOk(abi_.process(kernelHandle, static_cast<uint32_t>(n)));
    if (!ok) {
      processFailed = true;
      recordRealtimeDiagnostic(Code::ProcessFailed, Severity::Error, Phase::Process);
    }
    const float* outLeft = outputView.data;
    const float* outRight = outputView.data + kKernelFrames;
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    for (int c = 0; c < outputChannels; ++c) {
      float* dst = outputs[c];
      if (!dst) continue;
      if (ok)
        std::memcpy(dst + off, c == 1 ? outRight : outLeft, bytes);
      else
        std::memset(dst + off, 0, bytes);
    }
  }
  events.clear();
}

}  // namespace tarnu
