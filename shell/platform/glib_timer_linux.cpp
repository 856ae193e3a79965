// A repeating GLib timeout on the calling thread's main context.
#include <glib.h>

#include <thread>

#include "platform/linux_timers.h"

namespace tarnu::platform::linux_timers {

struct GlibTimer {
  TimerCallback callback = nullptr;
  void* user = nullptr;
  GSource* source = nullptr;
  std::thread::id owner;
};

namespace {

gboolean fire(gpointer data) {
  auto* timer = static_cast<GlibTimer*>(data);
  // The promise is the starting thread's loop: a host iterating the same context from another
  // thread must not run the callback beside that thread.
  if (std::this_thread::get_id() != timer->owner) return G_SOURCE_CONTINUE;
  // The callback may stop (and free) the timer: nothing touches it afterwards, and a
  // destroyed source is not dispatched again whatever this returns.
  // Nothing may unwind through GLib's C frames.
  try {
    timer->callback(timer->user);
  } catch (...) {
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

GlibTimer* startGlibTimer(TimerCallback callback, void* user, std::uint32_t milliseconds) {
  GMainContext* context = g_main_context_get_thread_default();
  if (!context) context = g_main_context_default();
  auto* timer = new GlibTimer;
  timer->callback = callback;
  timer->user = user;
  timer->owner = std::this_thread::get_id();
  timer->source = g_timeout_source_new(milliseconds);
  g_source_set_callback(timer->source, &fire, timer, nullptr);
  g_source_attach(timer->source, context);
  return timer;
}

void stopGlibTimer(GlibTimer* timer) {
  if (!timer) return;
  g_source_destroy(timer->source);
  g_source_unref(timer->source);
  delete timer;
}

}  // namespace tarnu::platform::linux_timers
