#!/usr/bin/env bash
# Brisquelle's own editor in Ardour 7's GUI under Xvfb (openbox, xdotool, ImageMagick's import),
# by hand, not in CI. Ardour opens the editor from the session file; the script drags the Wet
# knob and reads the value back from Ardour's saved session, resizes the window, closes it and
# opens it again from the mixer strip, quits Ardour, and checks that no editor process is left
# (also after Ardour is killed). Screenshots go to OUT (default: a fresh folder under /tmp).
#   bash tools/ardour/gui_check.sh [path/to/Brisquelle.vst3] [OUT]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/../../scripts/install-deps.sh" ardour openbox xdotool imagemagick x11-utils xvfb >/dev/null
. "$here/ardour_scratch.sh"
ardour_scratch "${1:-}" brisquelle-gui
out="$(mkdir -p "${2:-$(mktemp -d /tmp/brisquelle-shots.XXXXXX)}" && cd "${2:-$_}" && pwd)"
export HOME="$work/home"
mkdir -p "$HOME"

fail() { echo "FAIL: $*" >&2; exit 1; }
editors() { pgrep -f "$work/vst3/Brisquelle.vst3/Contents/x86_64-linux/brisquelle-editor" || true; }

echo "== session with Brisquelle on a track (headless ardour7-lua)"
ids=$(BRISQUELLE_VST3_FOLDER="$work/vst3" LD_PRELOAD="$preloads" \
  timeout 120 ardour7-lua "$here/gui_session.lua" "$work/session" < /dev/null 2>/dev/null | grep '^IDS ')
read -r _ route processor <<< "$ids"
[ -n "$processor" ] || fail "no session made"

# First-run wizard done, the Dummy backend shown and started at once, our plug-in folder; the
# session's window entry makes Ardour open the plug-in's own editor on load.
python3 - "$work" "$route" "$processor" <<'PY'
import re, sys
work, route, processor = sys.argv[1:]
config = work + "/config/ardour7/config"
text = open(config).read()
def option(name, value):
    global text
    new = '<Option name="%s" value="%s"/>' % (name, value)
    pattern = re.compile(r'<Option name="%s" value="[^"]*"/>' % re.escape(name))
    text = pattern.sub(new, text) if pattern.search(text) else text.replace("<Config>", "<Config>\n    " + new, 1)
option("hide-dummy-backend", "0")
option("try-autostart-engine", "1")
option("plugin-path-vst3", work + "/vst3")
text = text.replace("</Ardour>", '<Extra><AudioMIDISetup><EngineStates><State backend="None (Dummy)" '
    'driver="" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" '
    'n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" '
    'use-buffered-io="0" midi-option="" lru="1"/></EngineStates></AudioMIDISetup></Extra>\n</Ardour>')
open(config, "w").write(text)
open(work + "/config/ardour7/.a7", "w").close()
session = work + "/session/gui.ardour"
text = open(session).read().replace("</Session>", '<Extra><UI><Window name="P-%s-%s" visible="1" '
    'custom-ui="1" x-off="40" y-off="40" x-size="1120" y-size="794"/></UI></Extra>\n</Session>' % (route, processor))
open(session, "w").write(text)
PY

echo "== Xvfb, openbox"
exec 5> >(cat > "$work/display")
Xvfb -displayfd 5 -screen 0 1600x1200x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n' < "$work/display")"
openbox > "$work/openbox.log" 2>&1 &
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

start_ardour() {
  ardour -n -a "$work/session/gui.ardour" > "$work/ardour.log" 2>&1 &
  ardour=$!
  for _ in $(seq 120); do
    window=$(xdotool search --onlyvisible --name "echo: Brisquelle" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "$window" ] || fail "Ardour opened no Brisquelle window (see $work/ardour.log)"
  sleep 3  # the page loads
}
page_geometry() { xwininfo -tree -id "$window" | grep '"brisquelle-editor"' | grep -o '[0-9]*x[0-9]*+' | tr -d '+'; }
shot() { import -window "$window" "$out/$1.png"; echo "   $out/$1.png"; }

echo "== Ardour opens the editor"
start_ardour
[ -n "$(editors)" ] || fail "no editor process"
echo "   editor window in Ardour's: $(page_geometry)"
shot ardour-editor-open

echo "== drag the Wet knob up"
# Places in the plug-in window (Ardour's 34-pixel toolbar, then the page at 1120x760).
wx=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
wy=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
kx=$((wx + 158)); ky=$((wy + 682))
xdotool mousemove "$kx" "$ky" mousedown 1
for i in 1 2 3 4 5 6; do xdotool mousemove "$kx" $((ky - 10 * i)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
shot ardour-editor-after-drag
main=$(xdotool search --name " - Ardour" | head -1)
xdotool windowactivate --sync "$main" key ctrl+s
sleep 2
saved() { grep -o "<Controllable name=\"$1\"[^>]*value=\"[^\"]*\"" "$work/session/gui.ardour" | grep -o 'value="[^"]*"' | tr -dc '0-9.'; }
echo "   Ardour's Wet after the drag: $(saved Wet)"
python3 -c "import sys; sys.exit(0 if float('$(saved Wet)') > 0.6 else 1)" || fail "the drag did not reach Ardour"

echo "== the Left division's list (a pop-up WebKit draws with GTK), chosen with the keyboard"
xdotool windowactivate --sync "$window"; sleep 0.5
xdotool mousemove $((wx + 180)) $((wy + 249)) click 1; sleep 1
import -window root -crop 900x700+0+0 "$out/ardour-editor-list.png"; echo "   $out/ardour-editor-list.png"
xdotool key Down Down Return; sleep 0.5
shot ardour-editor-division-chosen

xdotool windowactivate --sync "$main" key ctrl+s; sleep 2
echo "   Ardour's Left after choosing from the list: $(saved Left)"
[ "$(saved Left)" = "7" ] || fail "the list's choice did not reach Ardour"

echo "== resize"
xdotool windowsize "$window" 1500 1050; sleep 1.5
echo "   larger: $(page_geometry)"; shot ardour-editor-larger
xdotool windowsize "$window" 1200 840; sleep 1.5
echo "   smaller again: $(page_geometry)"; shot ardour-editor-smaller

echo "== close, then open again from the mixer strip"
xdotool windowactivate --sync "$window" key alt+F4; sleep 1.5
[ -z "$(xdotool search --onlyvisible --name "echo: Brisquelle" 2>/dev/null || true)" ] || fail "the window did not close"
# Places in Ardour's main window (its client area, 1600x1200 screen): the Mix button, then the
# Brisquelle entry of the track's processor box.
mx=$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {print $4}')
my=$(xwininfo -id "$main" | awk '/Absolute upper-left Y/ {print $4}')
xdotool mousemove $((mx + 1324)) $((my + 73)) click 1; sleep 1.5
import -window root "$out/ardour-mixer.png"
xdotool mousemove $((mx + 329)) $((my + 208)) click --repeat 2 --delay 80 1; sleep 2
window=$(xdotool search --onlyvisible --name "echo: Brisquelle" 2>/dev/null | head -1 || true)
[ -n "$window" ] || fail "the editor did not open again"
echo "   reopened: $(page_geometry)"; shot ardour-editor-reopened

echo "== quit Ardour"
xdotool windowactivate --sync "$main" key ctrl+q
for _ in $(seq 40); do kill -0 "$ardour" 2>/dev/null || break; sleep 0.25; done
kill -0 "$ardour" 2>/dev/null && fail "Ardour did not quit"
sleep 1
[ -z "$(editors)" ] || fail "an editor process outlived Ardour"
echo "   no editor process left"

echo "== kill Ardour with the editor open"
start_ardour
kill -9 "$ardour"
sleep 2
[ -z "$(editors)" ] || fail "an editor process outlived a killed Ardour"
echo "   no editor process left"
echo OK
