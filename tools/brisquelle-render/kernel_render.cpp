// Feeds the kernel 128-frame chunks through its planar input and output regions.
#include "kernel_render.h"

#include <cstdint>
#include <cstdio>

#include "kernel_abi.h"

namespace {

constexpr std::size_t CHUNK = 128;

void printFault(void*, const uint8_t* record, size_t length, uint64_t) {
  std::fprintf(stderr, "brisquelle-render: kernel fault: %.*s\n", static_cast<int>(length),
               reinterpret_cast<const char*>(record));
}

}  // namespace

bool renderThroughKernel(const std::vector<float>& input, std::size_t tailFrames, std::vector<float>& output,
                         std::string& error) {
  const KernelAbi abi = kernelAbi();
  abi.setPanicSink(printFault, nullptr);
  abi.runtimeInit();
  const auto handle = static_cast<uint32_t>(abi.create(CHUNK, 2, 2, 48000));
  float* in = nullptr;
  float* out = nullptr;
  std::size_t inLength = 0;
  std::size_t outLength = 0;
  abi.inputView(handle, &in, &inLength);
  abi.outputView(handle, &out, &outLength);
  if (handle == 0 || inLength < 2 * CHUNK || outLength < 2 * CHUNK) {
    error = "the echo kernel could not create an instance";
    return false;
  }

  const std::size_t inputFrames = input.size() / 2;
  const std::size_t frames = inputFrames + tailFrames;
  output.assign(frames * 2, 0.0f);
  for (std::size_t start = 0; start < frames; start += CHUNK) {
    const std::size_t n = frames - start < CHUNK ? frames - start : CHUNK;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t f = start + i;
      in[i] = f < inputFrames ? input[2 * f] : 0.0f;
      in[CHUNK + i] = f < inputFrames ? input[2 * f + 1] : 0.0f;
    }
    if (abi.process(handle, static_cast<uint32_t>(n)) != 0) {
      error = "the echo kernel refused a block";
      abi.destroy(handle);
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      output[2 * (start + i)] = out[i];
      output[2 * (start + i) + 1] = out[CHUNK + i];
    }
  }
  abi.destroy(handle);
  return true;
}
