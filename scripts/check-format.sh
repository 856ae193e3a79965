#!/usr/bin/env bash
# Checks that every C and C++ file of the checkout is formatted as .clang-format says, with
# clang-format 14 (Debian's clang-format-14). Lists the files that differ and fails when any do.
#   bash scripts/check-format.sh          check
#   bash scripts/check-format.sh --fix    rewrite the files that differ, in place
# Fixture sources under tests/fixtures/ stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

FORMAT=clang-format-14
if ! command -v "$FORMAT" >/dev/null; then
  echo "check-format: $FORMAT not found (bash scripts/install-deps.sh installs it)" >&2
  exit 2
fi

fix=0
case "${1:-}" in
  "") ;;
  --fix) fix=1 ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' ':!:tests/fixtures/**')

if [ "$fix" -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P 6 "$FORMAT" -i --style=file
  exit 0
fi

differ=()
for f in "${files[@]}"; do
  if ! "$FORMAT" --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then differ+=("$f"); fi
done
if [ ${#differ[@]} -ne 0 ]; then
  printf 'not formatted: %s\n' "${differ[@]}" >&2
  echo "check-format: ${#differ[@]} of ${#files[@]} files differ; bash scripts/check-format.sh --fix rewrites them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
