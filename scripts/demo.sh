#!/usr/bin/env bash
# Installs what is needed, builds, and renders the built-in demo through the echo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
mkdir -p out
./build/tools/brisquelle-render "$@" out/demo.wav
echo "wrote out/demo.wav"
