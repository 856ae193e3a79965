// Test helper: drives one kernel instance through its entry points, 128 frames at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel_abi.h"

struct KernelInstance {
  KernelAbi abi = kernelAbi();
  std::uint32_t handle = 0;
  float* in = nullptr;
  float* out = nullptr;
  std::size_t inLength = 0;
  std::size_t outLength = 0;

  bool open() {
    handle = static_cast<std::uint32_t>(abi.create(128, 2, 2, 48000));
    if (handle == 0) return false;
    abi.inputView(handle, &in, &inLength);
    abi.outputView(handle, &out, &outLength);
    return inLength == 256 && outLength == 256;
  }
  double push(std::uint32_t frame, std::uint32_t parameter, double value) {
    return abi.pushEvent(handle, 1, frame, parameter, value);
  }
  double process(std::uint32_t frames) { return abi.process(handle, frames); }
};
