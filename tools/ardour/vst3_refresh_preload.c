/* Preloaded into ardour7-lua: the headless session tool never refreshes Ardour's plug-in
 * lists, so VST 3 plug-ins stay unknown to it. The first ARDOUR::LuaAPI::list_plugins() call
 * first refreshes the lists (a scan of the VST 3 folders), then runs as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdbool.h>
#include <stdio.h>

typedef void* (*InstanceFn)(void);
typedef void (*RefreshFn)(void* manager, bool cacheOnly);
typedef void* (*ListFn)(void* result);

/* ARDOUR::LuaAPI::list_plugins(); returns its std::list through the hidden result pointer. */
void* _ZN6ARDOUR6LuaAPI12list_pluginsB5cxx11Ev(void* result) {
  static bool refreshed = false;
  if (!refreshed) {
    refreshed = true;
    InstanceFn instance = (InstanceFn)dlsym(RTLD_DEFAULT, "_ZN6ARDOUR13PluginManager8instanceEv");
    RefreshFn refresh = (RefreshFn)dlsym(RTLD_DEFAULT, "_ZN6ARDOUR13PluginManager7refreshEb");
    if (instance && refresh)
      refresh(instance(), false);
    else
      fprintf(stderr, "vst3_refresh_preload: Ardour's plug-in manager not found\n");
  }
  ListFn next = (ListFn)dlsym(RTLD_NEXT, "_ZN6ARDOUR6LuaAPI12list_pluginsB5cxx11Ev");
  return next(result);
}
