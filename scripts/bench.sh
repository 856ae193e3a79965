#!/usr/bin/env bash
# Measures Brisquelle side by side with Calf Vintage Delay and a Calf chain (Vintage Delay,
# Reverb, Saturator, Compressor) hosted through lilv, and prints the speed ratios. Installs the
# peers and lilv, builds the bundle and bench/peer_bench into build/, then runs it with the
# arguments given (for example --rounds 30 --seconds 1 --block 512). Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh calf-plugins liblilv-dev
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j6 --target peer_bench >/dev/null
exec build/bench/peer_bench "$@"
