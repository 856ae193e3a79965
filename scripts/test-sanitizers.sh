#!/usr/bin/env bash
# Builds the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer (the asan-ubsan preset,
# in build-asan/, warnings as errors) and runs it. Any report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake --preset asan-ubsan -DTARNU_WERROR=ON >/dev/null
cmake --build --preset asan-ubsan -j"$(nproc)"

# The test preset leaves out the tests that cannot run under the sanitizers (its description
# says why) and sets the sanitizers' options, so `ctest --preset asan-ubsan` runs the same.
ctest --preset asan-ubsan -j"$(nproc)"
