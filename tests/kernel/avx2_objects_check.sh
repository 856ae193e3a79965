#!/usr/bin/env bash
# The objects built for AVX2 must define no function the linker could share with baseline code
# (a weak or unique one, as an inline function left out of line becomes): one picked for a
# baseline caller would run AVX2 instructions on a machine without them.
set -euo pipefail
status=0
for object in "$@"; do
  case "$object" in *_avx2.cpp.o) ;; *) continue ;; esac
  # Built without AVX2 (an unoptimised build compiles these files for the baseline): nothing to share.
  objdump -d --no-show-raw-insn "$object" | grep -q '%ymm' || continue
  shared=$(objdump -t "$object" | awk 'match($0, /^[0-9a-f]+ /) { f = substr($0, RLENGTH + 1, 7);
    if (substr(f, 7, 1) == "F" && (substr(f, 1, 1) == "u" || substr(f, 2, 1) == "w")) print $NF }')
  if [ -n "$shared" ]; then
    echo "$object shares functions built for AVX2:" >&2
    echo "$shared" | c++filt >&2
    status=1
  fi
done
exit $status
