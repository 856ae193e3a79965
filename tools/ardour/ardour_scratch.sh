# Sourced by the Ardour checks: finds the bundle and Ardour 7, then makes a scratch folder with a
# copy of the bundle, Ardour's settings and cache, and the preloads (plug-in list refresh, main
# loop iterated in the Lua script's waits).
#   ardour_scratch <bundle path or empty> <scratch-folder prefix>
# Sets bundle, ardour_lib, work and preloads (for LD_PRELOAD); the folder goes when the script
# exits. Needs `here` set.
ardour_scratch() {
  bundle="$(realpath "${1:-$here/../../build/Brisquelle.vst3}")"
  ardour_lib=/usr/lib/ardour7
  [ -d "$bundle" ] || { echo "no bundle at $bundle" >&2; exit 1; }
  [ -x "$ardour_lib/ardour-vst3-scanner" ] || { echo "Ardour 7 is not installed (apt-get install ardour)" >&2; exit 1; }

  work="$(mktemp -d "/tmp/$2.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/vst3" "$work/config" "$work/cache"
  # Ardour's settings, scan cache and plug-in lists stay in the scratch folder.
  export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
  cp -r "$bundle" "$work/vst3/"
  cc -shared -fPIC -O2 -o "$work/vst3_refresh_preload.so" "$here/vst3_refresh_preload.c" -ldl
  # shellcheck disable=SC2046
  cc -shared -fPIC -O2 -o "$work/lua_wait_preload.so" "$here/lua_wait_preload.c" \
    $(pkg-config --cflags --libs glib-2.0) -ldl
  preloads="$work/vst3_refresh_preload.so $work/lua_wait_preload.so"
}
