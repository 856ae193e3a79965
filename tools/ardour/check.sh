#!/usr/bin/env bash
# Loads the built Brisquelle bundle into headless Ardour 7 sessions (Dummy backend) at 48000 Hz
# (direct) and 44100 Hz (converted) and runs impulses through it. Needs the Debian package ardour.
#   bash tools/ardour/check.sh [path/to/Brisquelle.vst3]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bundle="$(realpath "${1:-$here/../../build/Brisquelle.vst3}")"
ardour_lib=/usr/lib/ardour7
[ -d "$bundle" ] || { echo "no bundle at $bundle" >&2; exit 1; }
[ -x "$ardour_lib/ardour-vst3-scanner" ] || { echo "Ardour 7 is not installed (apt-get install ardour)" >&2; exit 1; }

work="$(mktemp -d /tmp/brisquelle-ardour.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vst3" "$work/config" "$work/cache"
# Ardour's settings, scan cache and plug-in lists stay in the scratch folder.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
cp -r "$bundle" "$work/vst3/"
cc -shared -fPIC -O2 -o "$work/vst3_refresh_preload.so" "$here/vst3_refresh_preload.c" -ldl

echo "== ardour-vst3-scanner"
LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f -v "$work/vst3/Brisquelle.vst3"

status=0
for rate in 48000 44100; do
  echo "== ardour7-lua session at $rate Hz"
  BRISQUELLE_VST3_FOLDER="$work/vst3" LD_PRELOAD="$work/vst3_refresh_preload.so" \
    ardour7-lua "$here/brisquelle_session.lua" "$rate" "$work/session-$rate" || status=1
done
exit $status
