#!/usr/bin/env bash
# Loads Ardour 7 sessions whose Brisquelle state names a good sound pack, then hostile ones (a 64 GiB sparse asset,
# a FIFO as bank.json, an asset linked to /dev/zero, a 512 MiB asset, five entries naming one 2 GiB
# file, 1000 presets naming one 4 MiB document) and checks that Ardour survives each load, quickly
# and in bounded memory (both printed), with the state's parameters taken and nothing written into
# the bank cache.
#   bash tools/ardour/hostile_check.sh [path/to/Brisquelle.vst3]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/ardour_scratch.sh"
ardour_scratch "${1:-}" brisquelle-hostile
export XDG_DATA_HOME="$work/data"

LD_LIBRARY_PATH="$ardour_lib" "$ardour_lib/ardour-vst3-scanner" -f -v "$work/vst3/Brisquelle.vst3" >/dev/null 2>&1 || true
lua() { BRISQUELLE_VST3_FOLDER="$work/vst3" LD_PRELOAD="$preloads" timeout 120 ardour7-lua "$here/hostile_session.lua" "$@" </dev/null; }
# The same, with the peak memory of the run printed last.
timed_lua() { BRISQUELLE_VST3_FOLDER="$work/vst3" LD_PRELOAD="$preloads" timeout 120 /usr/bin/time -f "   peak memory %M KiB" ardour7-lua "$here/hostile_session.lua" "$@" </dev/null; }

echo "== making the session"
lua make "$work/session" 2>&1 | grep -E "^(made|OK|FAIL)"

# One good small pack, each copy then spoilt one way.
good="$work/packs/good"
mkdir -p "$good"
printf '%s' '{"format":"tarnu-sound-pack/v1","id":"h","assetTable":[{"id":"a","path":"a.wav"}],"instruments":[{"id":"i","document":"i.json"}]}' >"$good/bank.json"
printf '%s' '{"format":"tarnu-sampler-instrument/v1","zones":[{"assetId":"a"}]}' >"$good/i.json"
python3 -c "import struct,sys; d=b'\x00\x01'*64; sys.stdout.buffer.write(b'RIFF'+struct.pack('<I',36+len(d))+b'WAVEfmt '+struct.pack('<IHHIIHH',16,1,1,48000,96000,2,16)+b'data'+struct.pack('<I',len(d))+d)" >"$good/a.wav"
cp -r "$good" "$work/packs/sparse" && truncate -s 64G "$work/packs/sparse/a.wav"
cp -r "$good" "$work/packs/fifo" && rm "$work/packs/fifo/bank.json" && mkfifo "$work/packs/fifo/bank.json"
cp -r "$good" "$work/packs/zero" && ln -sf /dev/zero "$work/packs/zero/a.wav"
# 268435434 frames of silence: within what a load keeps, so every sample is decoded.
cp -r "$good" "$work/packs/big" && python3 -c "import struct,sys; n=(512<<20)-44; sys.stdout.buffer.write(b'RIFF'+struct.pack('<I',36+n)+b'WAVEfmt '+struct.pack('<IHHIIHH',16,1,1,48000,96000,2,16)+b'data'+struct.pack('<I',n))" >"$work/packs/big/a.wav" && truncate -s 512M "$work/packs/big/a.wav"
cp -r "$good" "$work/packs/assets" && truncate -s 2G "$work/packs/assets/big.wav"
python3 -c "import sys; e=','.join('{\"id\":\"b%d\",\"path\":\"big.wav\",\"sha256\":\"%s\"}' % (i, '0'*64) for i in range(5)); sys.stdout.write('{\"format\":\"tarnu-sound-pack/v1\",\"id\":\"h\",\"assetTable\":[{\"id\":\"a\",\"path\":\"a.wav\"},' + e + '],\"instruments\":[{\"id\":\"i\",\"document\":\"i.json\"}]}')" >"$work/packs/assets/bank.json"
cp -r "$good" "$work/packs/presets"
python3 -c "import sys; sys.stdout.write('{\"params\":{' + ','.join('\"p%d\":0' % i for i in range(350000)) + '}}')" >"$work/packs/presets/p.json"
python3 -c "import sys; p=','.join('{\"id\":\"p%d\",\"document\":\"p.json\"}' % i for i in range(1000)); sys.stdout.write('{\"format\":\"tarnu-sound-pack/v1\",\"id\":\"h\",\"assetTable\":[{\"id\":\"a\",\"path\":\"a.wav\"}],\"instruments\":[{\"id\":\"i\",\"document\":\"i.json\"}],\"presets\":[' + p + ']}')" >"$work/packs/presets/bank.json"

status=0
for pack in good sparse fifo zero big assets presets; do
  echo "== state naming the $pack pack"
  cp "$work/session/hostile.ardour" "$work/session/hostile.ardour.made" 2>/dev/null || true
  python3 "$here/hostile_state.py" "$work/session/hostile.ardour" "$work/packs/$pack"
  started=$(date +%s.%N)
  if timed_lua reload "$work/session" 2>&1 | grep -E "^(loaded|mix\.wet|OK|FAIL)|refused|bank|peak memory"; then :; fi
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
  echo "   wall time $(echo "$(date +%s.%N) - $started" | bc) s"
  cp "$work/session/hostile.ardour.made" "$work/session/hostile.ardour"
done
echo "== bank cache: $(find "$work/data" -mindepth 1 2>/dev/null | sed "s|$work/||" | tr '\n' ' ')"
exit $status
