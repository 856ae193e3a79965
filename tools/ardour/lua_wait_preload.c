/* Preloaded into ardour7-lua: the headless session tool runs no GLib main loop, so a plug-in's
 * GLib timers (Brisquelle's cadence clock) never fire in it, while under Ardour's GUI they fire on
 * the main loop between the user's actions. Here a wait of the Lua script (ARDOUR.LuaAPI.usleep,
 * which is Glib::usleep called from its Lua binding) iterates the default main context until its
 * time is up. Ardour's own calls of Glib::usleep (session load, engine start) stay plain sleeps:
 * iterating inside them would run timers at moments a GUI never does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <glib.h>
#include <string.h>

typedef void (*UsleepFn)(unsigned long);

/* luabridge's thunk for a bound function void (*)(unsigned long): the Lua binding of usleep. */
static const char kLuaThunk[] = "_ZN9luabridge5CFunc4CallIPFvmEvE1fEP9lua_State";

static int called_from_lua(void* caller) {
  Dl_info info;
  return dladdr(caller, &info) && info.dli_sname && strcmp(info.dli_sname, kLuaThunk) == 0;
}

/* Glib::usleep(unsigned long) */
void _ZN4Glib6usleepEm(unsigned long microseconds) {
  if (!called_from_lua(__builtin_return_address(0))) {
    static UsleepFn real;
    if (!real) real = (UsleepFn)dlsym(RTLD_NEXT, "_ZN4Glib6usleepEm");
    if (real)
      real(microseconds);
    else
      g_usleep(microseconds);
    return;
  }
  const gint64 deadline = g_get_monotonic_time() + (gint64)microseconds;
  for (;;) {
    while (g_main_context_iteration(NULL, FALSE)) {
    }
    const gint64 left = deadline - g_get_monotonic_time();
    if (left <= 0) return;
    g_usleep(left < 1000 ? (gulong)left : 1000);
  }
}
