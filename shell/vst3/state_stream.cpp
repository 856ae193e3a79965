// Reading and writing a whole state through a host's stream.
#include "vst3/state_stream.h"

#include <cstdint>

#include "pluginterfaces/base/ibstream.h"

namespace tarnu::vst3 {

using namespace Steinberg;

namespace {

constexpr int32 kChunk = 4096;

}  // namespace

bool readWholeState(IBStream* stream, std::string& text) {
  char buffer[kChunk];
  for (;;) {
    int32 got = 0;
    if (stream->read(buffer, kChunk, &got) != kResultOk || got <= 0) return true;
    // A stream claiming more than it was asked for is not believed.
    if (got > kChunk || text.size() + static_cast<std::size_t>(got) > kMaxStateBytes) return false;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

bool writeWholeState(IBStream* stream, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t left = text.size() - done;
    const int32 size =
        left > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32>(left);
    int32 written = 0;
    if (stream->write(const_cast<char*>(text.data() + done), size, &written) != kResultOk ||
        written <= 0)
      return false;
    done += static_cast<std::size_t>(written < size ? written : size);
  }
  return true;
}

}  // namespace tarnu::vst3
