#!/usr/bin/env bash
# Chooses "Dotted Pong" through Ardour 7's own preset mechanism in a headless session, sets
# tone.high to 8000, saves and reopens: checks that Ardour does not hang, that the processor and
# its kernel take the preset, and that the later setting survives the reopening. Not part of CI.
#   bash tools/ardour/preset_check.sh [path/to/Brisquelle.vst3]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/ardour_scratch.sh"
ardour_scratch "${1:-}" brisquelle-preset

echo "== ardour-vst3-scanner"
LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f -v "$work/vst3/Brisquelle.vst3" 2>&1 |
  grep -E "Class|Scanning|Error" || true

echo "== ardour7-lua session"
status=0
BRISQUELLE_VST3_FOLDER="$work/vst3" LD_PRELOAD="$preloads" TARNU_KERNEL_TRACE="$work/kernel-trace.txt" \
  timeout 120 ardour7-lua "$here/preset_session.lua" "$work/session" < /dev/null || status=$?
[ "$status" -eq 124 ] && echo "FAIL: Ardour did not finish within 120 s (hung)"
exit "$status"
