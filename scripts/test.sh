#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
TARNU_WERROR=ON bash scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)"
bash ../scripts/check-format.sh
bash ../scripts/check-march.sh
bash ../scripts/check-scalar-kernel.sh
bash ../scripts/test-sanitizers.sh
