#!/usr/bin/env bash
# Builds the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer (the asan-ubsan preset,
# in build-asan/) and runs it. Any report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan -j"$(nproc)"

# Tests that cannot run under the sanitizers, each with the reason:
excluded=(
  # Limits the address space to a few MB above what the process uses; the sanitizer's shadow
  # memory alone needs terabytes of it.
  'EngineSetup\.OutOfMemoryFailsSetupInsteadOfThrowing'
  # Runs the kernel under strict seccomp (read, write and exit only); the sanitizer runtime makes
  # other system calls of its own.
  'Realtime\.ProcessingMakesNoSystemCall'
  # Start the editor program, whose WebKitGTK web and network processes are not built with the
  # sanitizers and are spawned from an instrumented process.
  'EditorProcess\.'
  # Builds and runs the fuzz targets with clang's own AddressSanitizer + UndefinedBehaviorSanitizer.
  'fuzz_smoke'
)
pattern=$(IFS='|'; echo "${excluded[*]}")

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-asan
ctest --output-on-failure -j"$(nproc)" -E "$pattern"
