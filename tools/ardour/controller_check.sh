#!/usr/bin/env bash
# Scans the built Brisquelle bundle with Ardour 7's scanner and runs controller_session.lua in a
# headless session: parameters, factory presets, a host parameter set, save and reload.
#   bash tools/ardour/controller_check.sh [path/to/Brisquelle.vst3]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/ardour_scratch.sh"
ardour_scratch "${1:-}" brisquelle-controller

echo "== ardour-vst3-scanner"
LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f -v "$work/vst3/Brisquelle.vst3" 2>&1 |
  grep -E "Class|Scanning|Error" || true

echo "== ardour7-lua session"
BRISQUELLE_VST3_FOLDER="$work/vst3" LD_PRELOAD="$preloads" \
  timeout 120 ardour7-lua "$here/controller_session.lua" "$work/session" < /dev/null
