// One-time opening of the trace file; later calls are a plain load, safe on the audio thread.
#include "processor/kernel_trace.h"

#include <atomic>
#include <cstdlib>

namespace tarnu {
namespace {

std::atomic<uint64_t> g_traceBlock{0};

std::FILE* openTrace() {
  const char* path = std::getenv("TARNU_KERNEL_TRACE");
  if (!path || !*path) return nullptr;
  return std::fopen(path, "a");
}

}  // namespace

std::FILE* kernelTraceFile() {
  static std::FILE* const file = openTrace();
  return file;
}

uint64_t kernelTraceBlock() { return g_traceBlock.load(std::memory_order_relaxed); }

uint64_t advanceKernelTraceBlock() {
  return g_traceBlock.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace tarnu
