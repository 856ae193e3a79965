#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with, plus any packages named
# as arguments (scripts/bench.sh adds its peers this way).
# Idempotent: packages already present are skipped without touching apt.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format-14
  juce-modules-source-data
  libsndfile1-dev
  libglib2.0-dev
  libssl-dev
  libcurl4-openssl-dev libarchive-dev
  libwebkit2gtk-4.1-dev libx11-dev libxi-dev libxtst-dev xvfb libgtk2.0-0 libgtk2.0-dev
  chromium nodejs
  python3 openssl locales
)
# npm comes with some builds of nodejs and is a package of its own in Debian's.
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
