#!/usr/bin/env bash
# Pictures of the main program for people (no test depends on them): starts Tresora2Pro on
# a private virtual display with a private home, answers the stand-in logon question and
# saves the library window, its Notes page and the About box as PNGs.
#   tests/shell/screenshots.sh [output folder]      (needs xvfb, xdotool, imagemagick)
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$(realpath -m "${1:-screenshots}")"
mkdir -p "$out"
program="$PWD/build/bin/Tresora2Pro"
[ -x "$program" ] || { echo "build first: scripts/build" >&2; exit 1; }
root="$(mktemp -d)"
for d in home config data state cache runtime; do mkdir -m 700 "$root/$d"; done
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 2>/dev/null)
xvfb=$!
read -r display <&3
export DISPLAY=":$display" NO_AT_BRIDGE=1 HOME="$root/home" XDG_CONFIG_HOME="$root/config" \
  XDG_DATA_HOME="$root/data" XDG_STATE_HOME="$root/state" XDG_CACHE_HOME="$root/cache" \
  XDG_RUNTIME_DIR="$root/runtime"
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT
# No getting-started question in the pictures.
mkdir -m 700 "$root/config/tresora2pro"
printf '[HKEY_CURRENT_USER\\Software\\Tresora2Pro]\n"QuickV7"=dword:00000000\n' \
  > "$root/config/tresora2pro/settings"
chmod 600 "$root/config/tresora2pro/settings"
"$program" &
pid=$!
window() { xdotool search --sync --onlyvisible --pid "$pid" --name "$1" | head -1; }
shoot() { xwd -id "$1" -silent | convert xwd:- "$out/$2"; echo "$out/$2"; }
gate="$(window "Tresora 2 Professional")"
sleep 1
shoot "$gate" logon-stand-in.png
xdotool mousemove --window "$gate" 370 97 click 1
sleep 2
frame="$(window "Tresora 2 Professional")"
shoot "$frame" library-window.png
xdotool mousemove --window "$frame" 210 13 click 1
sleep 1
shoot "$frame" notes-page.png
