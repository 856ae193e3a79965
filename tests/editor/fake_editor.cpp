// A stand-in editor program for the plug view's tests: speaks the frame protocol on fd 3 the way
// the real one does, or misbehaves as FAKE_EDITOR_MODE says, and logs every frame it gets (one
// line each: kind, a space, the payload) to FAKE_EDITOR_LOG.
//   ready     Ready, then the page's "tarnu.ready"; Post frames for every "post:" Deliver
//   fail      Failed "no X display", then exit 1
//   garbage   junk bytes, an over-long frame, an empty frame, an unknown kind, then as ready
//   deaf      Ready, then never reads again
//   crash     as ready, then abort() at the first Deliver
//   recover   Trouble "page content process ended" first, then as crash
//   old       as ready, but its Ready frame names frame version 1
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/editor_frames.h"
#include "editor/frame_channel.h"

namespace {

using tarnu::editor_link::FrameChannel;
namespace kind = tarnu::editor_link::kind;

void writeAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

std::string frame(char k, const std::string& payload) {
  std::string out;
  tarnu::editor_link::appendFrameLength(out, static_cast<std::uint32_t>(payload.size() + 1));
  return out + k + payload;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], tarnu::editor_link::kCheckOption) == 0) return 0;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const char* modeText = std::getenv("FAKE_EDITOR_MODE");
  const std::string mode = modeText ? modeText : "ready";
  const char* logPath = std::getenv("FAKE_EDITOR_LOG");
  FILE* log = logPath ? std::fopen(logPath, "a") : nullptr;
  const int fd = 3;

  if (mode == "fail") {
    writeAll(fd, frame(kind::kFailed, "no X display"));
    return 1;
  }
  if (mode == "garbage") {
    std::string junk;
    tarnu::editor_link::appendFrameLength(junk, tarnu::editor_link::kMaxFrameBytes + 10);
    junk += std::string(tarnu::editor_link::kMaxFrameBytes + 10, 'x');
    junk += std::string(4, '\0');  // an empty frame
    junk += frame('Q', "what");
    junk += frame(kind::kPost, "{not json");
    writeAll(fd, junk);
  }
  if (mode == "recover") writeAll(fd, frame(kind::kTrouble, "page content process ended"));
  const int version = mode == "old" ? 1 : tarnu::editor_link::kProtocolVersion;
  writeAll(fd, frame(kind::kReady, std::to_string(version) + " 12345"));
  if (mode == "deaf") {
    for (;;) pause();
  }
  writeAll(fd, frame(kind::kPost, "{\"type\":\"tarnu.ready\"}"));

  FrameChannel channel(fd);
  for (;;) {
    bool open = channel.receive(
        [&](char k, std::string_view payload) {
          if (log) {
            std::fprintf(log, "%c %.*s\n", k, static_cast<int>(payload.size()), payload.data());
            std::fflush(log);
          }
          if (k == kind::kDeliver && (mode == "crash" || mode == "recover")) std::abort();
          // The page's side of a test: a delivered {"post":TEXT} is posted back as TEXT.
          const std::string text(payload);
          const std::string key = "{\"post\":";
          if (k == kind::kDeliver && text.rfind(key, 0) == 0) {
            std::string inner = text.substr(key.size(), text.size() - key.size() - 1);
            if (inner.size() >= 2 && inner.front() == '"')
              inner = inner.substr(1, inner.size() - 2);
            std::string unescaped;
            for (std::size_t i = 0; i < inner.size(); ++i)
              unescaped += (inner[i] == '\\' && i + 1 < inner.size()) ? inner[++i] : inner[i];
            channel.send(kind::kPost, unescaped);
          }
        },
        [&](const char* problem, std::uint32_t) {
          if (log) std::fprintf(log, "! %s\n", problem);
        });
    if (!open) return 0;
    usleep(2000);
  }
}
