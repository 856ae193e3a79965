#!/usr/bin/env bash
# Builds the kernel once more with its SIMD paths switched off (TARNU_KERNEL_SCALAR), the plain
# paths that machines without SSE2 or AVX2 take, and runs the golden and block-path tests on it:
# they must give the same bits as the SIMD paths. Warnings are errors here, as in every CI build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-scalar-kernel
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTARNU_KERNEL_SCALAR=ON -DTARNU_WERROR=ON >/dev/null
tests=(kernel_golden_test kernel_block_path_test kernel_reverb_block_test kernel_drive_block_test
       kernel_fast_paths_test kernel_echo_processor_test kernel_cross_feed_line_test)
cmake --build "$dir" -j6 --target "${tests[@]}" >/dev/null
for t in "${tests[@]}"; do
  "$dir/tests/kernel/$t" --gtest_brief=1 >/dev/null || { echo "check-scalar-kernel: $t fails without SIMD" >&2; exit 1; }
done
echo "check-scalar-kernel: the plain kernel paths give the same bits"
