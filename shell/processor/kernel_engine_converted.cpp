// Kernel engine at host rates other than 48 kHz: the block goes through the converter, and queued
// events are placed on kernel frames by their absolute host frames, so each is sent exactly once.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "processor/kernel_engine.h"
#include "processor/kernel_trace.h"

namespace tarnu {

bool KernelEngine::processHandleV2RateConverted(const float* const* inputs, int inputChannels,
                                                float* const* outputs, int outputChannels,
                                                int frames) {
  if (frames < 1 || outputChannels < 1 || !outputs || frames > maxBlockFrames ||
      kernelHandle == 0 || !inputView.data || !outputView.data)
    return false;

  // Events carried over from earlier blocks keep their host frames.
  for (int32_t i = 0; i < events.count; ++i) {
    EngineEvent& e = events.entries[i];
    if (e.stamped) continue;
    e.hostFrame = converter.hostBlockStart + static_cast<uint64_t>(std::max(e.sampleOffset, 0));
    e.stamped = true;
  }
  events.sortByHostFrame();

  uint32_t kernelFrames = 0;
  if (!converter.beginBlock(inputs, inputChannels, frames, &kernelFrames)) return false;

  // Kernel frames grow with host frames, so the events sent this block are a prefix of the queue.
  const uint64_t firstChunk = converter.kernelChunkPosition;
  // Parameters with an event at the first chunk's frame 0 are left out of its republication.
  bool skip[TARNU_PARAM_COUNT] = {};
  if (kernelFrames > 0) {
    int32_t atZero = 0;
    while (atZero < events.count &&
           converter.kernelFrameOfHostFrame(events.entries[atZero].hostFrame) <= firstChunk)
      ++atZero;
    markParameters(0, atZero, skip);
  }

  std::FILE* trace = kernelTraceFile();
  float* inLeft = inputView.data;
  float* inRight = inputView.data + kKernelFrames;
  int32_t sent = 0;
  for (uint32_t done = 0; done < kernelFrames;) {
    const uint32_t n = std::min(kernelFrames - done, kKernelFrames);
    const uint64_t chunkStart = converter.kernelChunkPosition;
    std::memcpy(inLeft, converter.kernelInputChannel(0) + done, n * sizeof(float));
    std::memcpy(inRight, converter.kernelInputChannel(1) + done, n * sizeof(float));
    publishDirtyProductParameters(done == 0 ? skip : nullptr);

    for (; sent < events.count; ++sent) {
      const EngineEvent& e = events.entries[sent];
      const uint64_t at = std::max(converter.kernelFrameOfHostFrame(e.hostFrame), chunkStart);
      if (at >= chunkStart + n) break;
      sendQueuedEvent(
          e, static_cast<uint32_t>(at - chunkStart));  // a refused note is not recorded here
    }
    if (trace) std::fflush(trace);

    if (!kernelStatusOk(abi_.process(kernelHandle, n))) return false;
    if (!converter.appendKernelOutput(outputView.data, outputView.data + kKernelFrames, n))
      return false;
    done += n;
  }

  converter.endBlock(outputs, outputChannels, frames);

  const int32_t kept = events.count - sent;
  if (sent > 0 && kept > 0)
    std::memmove(events.entries, events.entries + sent,
                 static_cast<size_t>(kept) * sizeof(EngineEvent));
  events.count = kept;
  return true;
}

}  // namespace tarnu
