// The sink the kernel reports a fatal fault to, and the process-wide flag it latches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnu {

// Prints the trap record to standard error and latches kernelTrappedFlag().
void panicSink(void* context, const uint8_t* record, size_t length, uint64_t site);

bool kernelTrappedFlag();

}  // namespace tarnu
