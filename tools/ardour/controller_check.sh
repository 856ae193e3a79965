#!/usr/bin/env bash
# Scans the built Brisquelle bundle with Ardour 7's scanner and runs controller_session.lua in a
# headless session: parameters, factory presets, a host parameter set, save and reload.
# BRISQUELLE_LOAD_PRESET=1 also loads a factory preset through Ardour (hangs Ardour 7.3).
#   bash tools/ardour/controller_check.sh [path/to/Brisquelle.vst3]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bundle="$(realpath "${1:-$here/../../build/Brisquelle.vst3}")"
ardour_lib=/usr/lib/ardour7
[ -d "$bundle" ] || { echo "no bundle at $bundle" >&2; exit 1; }
[ -x "$ardour_lib/ardour-vst3-scanner" ] || { echo "Ardour 7 is not installed (apt-get install ardour)" >&2; exit 1; }

work="$(mktemp -d /tmp/brisquelle-controller.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vst3" "$work/config" "$work/cache"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
cp -r "$bundle" "$work/vst3/"
cc -shared -fPIC -O2 -o "$work/vst3_refresh_preload.so" "$here/vst3_refresh_preload.c" -ldl

echo "== ardour-vst3-scanner"
LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f -v "$work/vst3/Brisquelle.vst3" 2>&1 |
  grep -E "Class|Scanning|Error" || true

echo "== ardour7-lua session"
BRISQUELLE_VST3_FOLDER="$work/vst3" LD_PRELOAD="$work/vst3_refresh_preload.so" \
  timeout 120 ardour7-lua "$here/controller_session.lua" "$work/session" < /dev/null
