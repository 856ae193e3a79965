// A component's whole state through a host's stream: hosts hand a state over in reads and take
// it in writes of any size, so neither side may stop at the first short one.
#pragma once

#include <cstddef>
#include <string>

namespace Steinberg {
class IBStream;
}

namespace tarnu::vst3 {

// The largest state either component reads: beyond it a stream holds no state of ours, and
// refusing it keeps a runaway stream from eating the host's memory.
constexpr std::size_t kMaxStateBytes = 16u * 1024u * 1024u;

// Appends everything up to the first read that fails or gives no bytes; what came before a
// failed read is kept. False when the stream holds more than kMaxStateBytes.
bool readWholeState(Steinberg::IBStream* stream, std::string& text);

// Writes until every byte is taken; false when a write fails or takes nothing.
bool writeWholeState(Steinberg::IBStream* stream, const std::string& text);

}  // namespace tarnu::vst3
