#!/bin/sh
# Regenerates the kernel math reference fixtures from java.lang.StrictMath (run by hand; needs a JDK).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../tests/fixtures/kernel/math"
mkdir -p "$out"
java "$here/FdlibmVectors.java" "$out"
echo "wrote $out/digests.txt and $out/vectors.txt"
