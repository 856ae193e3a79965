// Allocation of the kernel's float32 sample buffers, failure reported as false.
#include "float32_buffer.h"

#include <new>

#include "allocation_gate.h"

bool allocateFloat32Buffer(Float32Buffer& buffer, std::size_t length) {
  if (!kernelAllocationPermitted()) {
    buffer.samples.reset();
    buffer.length = 0;
    return false;
  }
  buffer.samples.reset(new (std::nothrow) float[length]());
  buffer.length = buffer.samples ? length : 0;
  return static_cast<bool>(buffer.samples);
}

void clearFloat32Buffer(Float32Buffer& buffer) {
  for (std::size_t i = 0; i < buffer.length; ++i) buffer.samples[i] = 0.0f;
}
