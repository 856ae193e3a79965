// Starting, draining and ending the editor process.
#include "editor/editor_process.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/editor_frames.h"
#include "editor/editor_program_check.h"
#include "editor/editor_spawn.h"
#include "editor/frame_channel.h"
#include "platform/descriptors.h"
#include "platform/readable_watch.h"
#include "platform/repeating_timer.h"

namespace tarnu {

namespace kind = editor_link::kind;
using editor_link::FrameChannel;

namespace {

std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::shared_ptr<EditorProcess> EditorProcess::start(BridgeHost* host, const Start& how,
                                                    std::string& reason) {
  int here = -1, there = -1;
  if (!platform::openSocketPair(here, there)) {
    reason = "editor socket unavailable";
    return nullptr;
  }
  const std::vector<std::string> arguments = {
      "--channel",  std::to_string(kEditorChannelFd),
      "--root",     how.root,
      "--width",    std::to_string(how.width),
      "--height",   std::to_string(how.height),
      "--scale",    decimal(how.scale),
      "--host-pid", std::to_string(platform::currentProcessId())};
  const platform::ProcessId pid = spawnEditorProcess(how.program, arguments, there, reason);
  platform::closeDescriptor(there);
  if (pid == 0) {
    platform::closeDescriptor(here);
    return nullptr;
  }
  std::shared_ptr<EditorProcess> process(new EditorProcess);
  process->host = host;
  process->program = how.program;
  process->pid = pid;
  process->channel = std::make_unique<FrameChannel>(here);
  return process;
}

EditorProcess::~EditorProcess() { close(); }

bool EditorProcess::isRunning() const { return channel && channel->isOpen(); }

void EditorProcess::send(char frameKind, std::string_view payload) {
  if (!isRunning()) return;
  switch (channel->send(frameKind, payload)) {
    case FrameChannel::SendResult::kSent:
      if (channel->queuedBytes() == 0) stalled = false;
      break;
    case FrameChannel::SendResult::kTooLong:
      std::fprintf(stderr,
                   "tarnu-plugin-shell: message for the editor too long (%zu bytes); dropped\n",
                   payload.size());
      break;
    case FrameChannel::SendResult::kQueueFull:
      if (!stalled)
        std::fprintf(stderr, "tarnu-plugin-shell: editor not reading; messages dropped\n");
      stalled = true;
      break;
    case FrameChannel::SendResult::kClosed:
      // What the process said before it went (why it failed) is still to be read.
      if (!draining) drain();
      break;
  }
}

void EditorProcess::embed(std::uintptr_t parentWindow) {
  send(kind::kEmbed, std::to_string(static_cast<unsigned long long>(parentWindow)));
}

void EditorProcess::resize(int width, int height) {
  send(kind::kSize, std::to_string(width) + " " + std::to_string(height));
}

void EditorProcess::setScale(double factor) { send(kind::kScale, decimal(factor)); }

void EditorProcess::deliver(const std::string& json) { send(kind::kDeliver, json); }

void EditorProcess::watch(Steinberg::FUnknown* hostContext) {
  if (!isRunning()) return;
  auto onReadable = [](void* self) { static_cast<EditorProcess*>(self)->drain(); };
  if (!readableWatch)
    readableWatch = platform::startReadableWatch(hostContext, channel->fd(), onReadable, this);
  // Writes that did not fit wait for the next read or tick: run loops watch for input only.
  if (!timer) timer = platform::startRepeatingTimer(hostContext, onReadable, this, 1.0 / 30.0);
}

void EditorProcess::stopWatching() {
  platform::stopReadableWatch(readableWatch);
  readableWatch = nullptr;
  platform::stopRepeatingTimer(timer);
  timer = nullptr;
}

void EditorProcess::drain() {
  if (!isRunning()) return;
  // A page message may lead the host to close the editor, dropping the last other reference.
  const std::shared_ptr<EditorProcess> keep = shared_from_this();
  draining = true;
  const bool open = channel->receive(
      [this](char frameKind, std::string_view payload) { handleFrame(frameKind, payload); },
      [](const char* problem, std::uint32_t length) {
        std::fprintf(stderr, "tarnu-plugin-shell: editor %s (%u bytes) dropped\n", problem, length);
      });
  draining = false;
  if (!isRunning()) return;  // a handler closed us
  if (!open || !channel->flush()) {
    processEnded();
    return;
  }
  if (channel->queuedBytes() == 0) stalled = false;
}

void EditorProcess::handleFrame(char frameKind, std::string_view payload) {
  switch (frameKind) {
    case kind::kReady: {
      // "version window-id": the window exists. A program of another build speaks frames we
      // may misread: it is refused before anything of the page reaches the host.
      const int version = std::atoi(std::string(payload.substr(0, payload.find(' '))).c_str());
      if (version != editor_link::kProtocolVersion) {
        refuse("editor program speaks frame version " + std::to_string(version) + ", not " +
               std::to_string(editor_link::kProtocolVersion));
      }
      break;
    }
    case kind::kPost:
      if (host) host->handleBridgeMessage(payload.data(), payload.size());
      break;
    case kind::kTrouble:
      // The page starts afresh; the process goes on, and a later end is news of its own.
      if (host) host->onEditorError(std::string(payload).c_str());
      break;
    case kind::kFailed:
      endExplained = true;
      if (host) host->onEditorError(std::string(payload).c_str());
      break;
    default:
      std::fprintf(stderr, "tarnu-plugin-shell: editor frame of unknown kind 0x%02x dropped\n",
                   static_cast<unsigned char>(frameKind));
  }
}

// The process closed its end while we still wanted it: it crashed, was killed or gave up.
void EditorProcess::processEnded() {
  BridgeHost* told = host;
  std::string reason = "editor process ended";
  platform::ChildExit exit;
  if (platform::collectChildExit(pid, exit) == platform::ChildState::kEnded) {
    // 127: the loader found no library it needs; the program's check says which.
    std::string cannotStart;
    if (exit.how == platform::ChildExit::How::kExited && exit.number == 127 &&
        checkEditorProgram(program, cannotStart) == EditorProgramCheck::kFailed)
      reason = cannotStart;
    else
      reason += ": " + describeExit(exit);
    pid = 0;
  }
  const bool alreadySaid = endExplained;
  close();
  if (told && !alreadySaid) told->onEditorError(reason.c_str());
}

void EditorProcess::refuse(const std::string& reason) {
  BridgeHost* told = host;
  close();
  if (told) told->onEditorError(reason.c_str());
}

void EditorProcess::close() {
  host = nullptr;
  stopWatching();
  if (channel) channel->close();
  if (pid > 0) reapEditorProcess(pid);
  pid = 0;
}

}  // namespace tarnu
