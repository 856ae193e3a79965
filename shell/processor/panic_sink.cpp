// After a trap the kernel refuses every request; the shell only has to say so once and remember it.
#include "processor/panic_sink.h"

#include <atomic>
#include <cstdio>

namespace tarnu {
namespace {

std::atomic<bool> g_trapped{false};

}  // namespace

void panicSink(void*, const uint8_t* record, size_t length, uint64_t) {
  g_trapped.store(true);
  // Written as bytes: the record is not NUL-terminated and carries control separators.
  std::fputs("tarnu-plugin-shell: zelko trap: ", stderr);
  if (record && length) std::fwrite(record, 1, length, stderr);
  std::fputs("\n", stderr);
}

bool kernelTrappedFlag() { return g_trapped.load(); }

}  // namespace tarnu
