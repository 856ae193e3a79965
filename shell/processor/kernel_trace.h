// The optional kernel trace file named by TARNU_KERNEL_TRACE, shared by every engine in the
// process.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tarnu {

// The trace file, opened for appending at the first call in the process; null for the life of the
// process when the variable is unset, empty or names a file that cannot be opened. Never closed.
std::FILE* kernelTraceFile();

// Process-wide block counter carried by B and E lines.
uint64_t kernelTraceBlock();
uint64_t advanceKernelTraceBlock();

}  // namespace tarnu
