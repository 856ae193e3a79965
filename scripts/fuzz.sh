#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 in ${TARNU_BUILD_DIR:-build}/fuzz-clang and runs each on a
# copy of its seed corpus fuzz/corpus/<target>/: "smoke" for a fixed number of runs (CTest's fuzz_smoke),
# "long [seconds]" for a longer search by hand (default 300 seconds per target). A finding is written
# to fuzz/artifacts/ (ignored by git), whatever the directory the script runs in.
set -euo pipefail

mode=${1:-smoke}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARNU_BUILD_DIR:-$root/build}
fuzz_build=$build/fuzz-clang
smoke_runs=${TARNU_FUZZ_SMOKE_RUNS:-4000}

case $mode in
  smoke) ;;
  long) seconds=${2:-300} ;;
  *) echo "usage: $0 smoke | long [seconds]" >&2; exit 2 ;;
esac

if ! command -v clang-14 >/dev/null || ! command -v clang++-14 >/dev/null; then
  echo "fuzz.sh: clang-14 is not installed; skipping" >&2
  exit 77
fi

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNU_FUZZ=ON -DTARNU_WERROR=ON >"$fuzz_build.configure.log" 2>&1 || {
  cat "$fuzz_build.configure.log" >&2
  exit 1
}
cmake --build "$fuzz_build" --target tarnu_fuzz -j"$(nproc)"

artifacts=$root/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for exe in "$fuzz_build"/fuzz/*_fuzz; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe" _fuzz)
  corpus=$work/$name
  mkdir -p "$corpus"
  if [ -d "$root/fuzz/corpus/$name" ]; then
    cp -R "$root/fuzz/corpus/$name/." "$corpus/"
  fi
  if [ "$mode" = smoke ]; then
    # A fixed seed: CI's outcome follows the tree, never a random draw (long runs search afresh).
    limit=(-runs="$smoke_runs" -seed=1)
  else
    limit=(-max_total_time="$seconds")
  fi
  log=$work/$name.log
  if "$exe" "${limit[@]}" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/$name-" \
      "$corpus" >"$log" 2>&1; then
    runs=$(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1 | grep -Eo '[0-9]+' || echo '?')
    echo "$name: $runs executions, no finding"
  else
    echo "$name: FINDING" >&2
    tail -n 60 "$log" >&2
    for artifact in "$artifacts/$name"-*; do
      [ -e "$artifact" ] && echo "kept $artifact" >&2
    done
    status=1
  fi
done
exit $status
