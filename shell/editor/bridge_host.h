// What the web editor calls on the controller: incoming bridge messages, the sink for outgoing
// ones, and the editor's open, close and failure.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tarnu {

class BridgeHost {
 public:
  using BridgeSink = std::function<void(const std::string&)>;

  virtual ~BridgeHost() = default;

  // One message as the page posted it: `size` bytes at `data`, no terminator needed.
  virtual void handleBridgeMessage(const char* data, std::size_t size) = 0;
  // Replaces the sink; an empty function clears it.
  virtual void setBridgeSink(BridgeSink sink) = 0;
  virtual void onEditorOpened() = 0;
  virtual void onEditorClosed() = 0;
  // `reason` may be null.
  virtual void onEditorError(const char* reason) = 0;
};

}  // namespace tarnu
