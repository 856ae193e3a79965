#!/usr/bin/env bash
# Builds the parts whose output is defined bit for bit (kernel, kernel math, rate converter,
# parameter conversion) once more for x86-64-v3, where the compiler could fuse multiplies and
# adds, and checks that they still give the same bits: no fused multiply-add instruction in their
# objects, and their checksum, reference and golden tests pass when the machine can run the build.
# Warnings are errors here, as in every CI build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-x86-64-v3
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTARNU_WERROR=ON \
  -DCMAKE_C_FLAGS=-march=x86-64-v3 -DCMAKE_CXX_FLAGS=-march=x86-64-v3 >/dev/null
tests=(kernel_golden_test kernel_math_test processor_rate_converter_test processor_rate_converter_reference_test)
cmake --build "$dir" -j6 --target tarnu_params tarnu_engine_core tarnu_kernel "${tests[@]}" >/dev/null

# Every pattern must name objects: one that matches nothing (a renamed target or file) fails the
# check instead of leaving its objects unchecked.
objects=()
for pattern in 'shell/params/CMakeFiles/tarnu_params.dir/*.o' \
               'shell/processor/CMakeFiles/tarnu_engine_core.dir/rate_converter*.cpp.o' \
               'kernel/CMakeFiles/tarnu_kernel.dir/*.o' \
               'kernel/math/CMakeFiles/tarnu_kernel_math.dir/*.o'; do
  matched=("$dir"/$pattern)
  if [ ! -e "${matched[0]}" ]; then
    echo "check-march: no object matches $dir/$pattern" >&2
    exit 1
  fi
  objects+=("${matched[@]}")
done
disassembly=$(objdump -d --no-show-raw-insn "${objects[@]}")
fused=$(grep -cE '\bv?f(n)?m(add|sub)[0-9]*[ps][sd]\b' <<<"$disassembly" || true)
if [ "$fused" != 0 ]; then
  echo "check-march: $fused fused multiply-add instructions in the bit-defined objects" >&2
  exit 1
fi

if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
  for t in "${tests[@]}"; do
    exe=$(find "$dir/tests" -type f -name "$t" | head -1)
    "$exe" --gtest_brief=1 >/dev/null || { echo "check-march: $t fails in the x86-64-v3 build" >&2; exit 1; }
  done
else
  echo "check-march: this machine cannot run x86-64-v3 code; only the instruction check ran"
fi
echo "check-march: x86-64-v3 build gives the same bits"
