#!/usr/bin/env bash
# Configures and builds everything into build/ (the release preset: Release, assertions kept off).
# TARNU_WERROR=ON in the environment makes warnings errors, as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release -DTARNU_WERROR="${TARNU_WERROR:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
