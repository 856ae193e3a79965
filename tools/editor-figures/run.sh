#!/usr/bin/env bash
# Measures the editor's figures under an Xvfb of its own, with the build's editor program and
# page, a few opens (cold first).   bash tools/editor-figures/run.sh [BUILD_FOLDER] [OPENS]
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
exec 5> >(cat > "$build/figures-display")
Xvfb -displayfd 5 -screen 0 1600x1200x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
for _ in $(seq 50); do [ -s "$build/figures-display" ] && break; sleep 0.1; done
DISPLAY=":$(tr -d '\n' < "$build/figures-display")" "$build/tools/editor-figures" \
  --program "$build/Brisquelle.vst3/Contents/x86_64-linux/brisquelle-editor" --ui "$build/ui" \
  --opens "${2:-5}"
