#!/usr/bin/env bash
# The editor page in headless Chromium (Debian's chromium, driven by playwright-core exactly as
# tests/page/package-lock.json pins it; no browser is downloaded), against a stand-in bridge.
# Screenshots at the three editor sizes are kept in WORK_FOLDER/screenshots.
#   bash scripts/test-page.sh BUILT_UI_FOLDER WORK_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ui=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)

cp "$root/tests/page/package.json" "$root/tests/page/package-lock.json" \
   "$root/tests/page/page.test.mjs" "$work/"
cd "$work"
# The locked versions only, from the cache when it has them; no install scripts run.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund --ignore-scripts \
  --loglevel=error

BRISQUELLE_UI="$ui" \
BRISQUELLE_FIXTURES="$root/tests/fixtures" \
BRISQUELLE_BRIDGE_SCRIPT="$root/shell/editor/bridge_script.cpp" \
BRISQUELLE_SHOTS="$work/screenshots" \
  node --test page.test.mjs
