// One editor process bridged to a host: started with its end of a socket pair, spoken to in
// frames, drained on the host's run loop and from a 1/30 s timer, and ended without waiting
// for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/bridge_host.h"
#include "platform/child_process.h"

namespace Steinberg {
class FUnknown;
}

namespace tarnu {

namespace editor_link {
class FrameChannel;
}
namespace platform {
struct ReadableWatch;
struct RepeatingTimer;
}  // namespace platform

class EditorProcess : public std::enable_shared_from_this<EditorProcess> {
 public:
  struct Start {
    std::string program;
    std::string root;
    int width = 0;  // device pixels
    int height = 0;
    double scale = 1;
  };

  // Null, with `reason`, when no process could be started.
  static std::shared_ptr<EditorProcess> start(BridgeHost* host, const Start& how,
                                              std::string& reason);
  ~EditorProcess();
  EditorProcess(const EditorProcess&) = delete;
  EditorProcess& operator=(const EditorProcess&) = delete;

  void embed(std::uintptr_t parentWindow);
  void resize(int width, int height);
  void setScale(double factor);
  // One controller message for the page.
  void deliver(const std::string& json);

  // Drains the socket from the host's run loop when `hostContext` offers one, and from a
  // 1/30 s timer: for writes the socket did not take at once, and for reads where the host
  // offers no run loop.
  void watch(Steinberg::FUnknown* hostContext);
  // Handles what the process sent and writes what is queued.
  void drain();
  // Ends the process (its socket closes, it exits) and stops forwarding to the host.
  void close();

  bool isRunning() const;

 private:
  EditorProcess() = default;
  void handleFrame(char kind, std::string_view payload);
  void processEnded();
  // Ends the process and tells the host why.
  void refuse(const std::string& reason);
  void stopWatching();
  void send(char kind, std::string_view payload);

  BridgeHost* host = nullptr;  // cleared by close: nothing reaches the host afterwards
  std::unique_ptr<editor_link::FrameChannel> channel;
  std::string program;
  platform::ProcessId pid = 0;
  platform::ReadableWatch* readableWatch = nullptr;
  platform::RepeatingTimer* timer = nullptr;
  bool endExplained = false;  // the process said why it is ending: its end is no news
  bool stalled = false;       // a message was dropped since the queue last emptied
  bool draining = false;      // inside drain: frames are being handed over
};

}  // namespace tarnu
