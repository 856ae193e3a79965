#!/usr/bin/env bash
# Loads the built Brisquelle bundle into headless Ardour 7 sessions (Dummy backend) at 48000 Hz
# (direct) and 44100 Hz (converted) and runs impulses through it. Needs the Debian package ardour.
#   bash tools/ardour/check.sh [path/to/Brisquelle.vst3]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/ardour_scratch.sh"
ardour_scratch "${1:-}" brisquelle-ardour

echo "== ardour-vst3-scanner"
LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f -v "$work/vst3/Brisquelle.vst3"

status=0
for rate in 48000 44100; do
  echo "== ardour7-lua session at $rate Hz"
  BRISQUELLE_VST3_FOLDER="$work/vst3" LD_PRELOAD="$preloads" \
    ardour7-lua "$here/brisquelle_session.lua" "$rate" "$work/session-$rate" || status=1
done
exit $status
