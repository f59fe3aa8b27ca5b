#!/usr/bin/env bash
# Pictures of the main program for people (no test depends on them): on a private 1280x720
# virtual display with a private home holding an account and a library of five files, it saves
# the logon, the library window, its Notes page (and the question of where the notes live),
# the options dialog and the About box as PNGs of the whole screen. It fails when a window it waits for does not come.
#   tests/app/shell/ui/screenshots.sh [output folder]      (needs xvfb, xdotool, imagemagick)
set -euo pipefail
cd "$(dirname "$0")/../../../.."
out="$(realpath -m "${1:-screenshots}")"
mkdir -p "$out"
program="$PWD/build/bin/Tresora2Pro"
fixture="$PWD/build/tests/app/shell/ui/shell_screenshot_fixture"
for p in "$program" "$fixture"; do
  [ -x "$p" ] || { echo "build first (with the tests): $p is missing" >&2; exit 1; }
done
root="$(mktemp -d)"
for d in home config data state cache runtime; do mkdir -m 700 "$root/$d"; done
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x720x24 2>/dev/null)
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
# The account and its library.
password="correct horse battery"
docs="$HOME/Documents"
mkdir -p "$docs/Reports"
for f in "Budget 2027.xlsx" "Passport scan.pdf" "Tax return.pdf" "Notes.txt" \
         "Reports/Quarterly report.docx"; do
  head -c 20000 /dev/urandom > "$docs/$f"
done
"$fixture" "$password" "the usual one" "$docs"/*.* "$docs"/Reports/*

"$program" &
pid=$!
# The window named name that appears after the windows listed in $2 (ids, one a line).
window() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
      grep -qx "$id" <<<"${2:-}" || { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  echo "no window \"$1\" came" >&2
  return 1
}
# The screen is read in one piece from the root window. (xwd -root reads each window whose
# visual is not the root's by itself and leaves one that lies wholly over another such window
# black: GTK 3 gives its windows the visual it prefers for OpenGL, which on Xvfb and the dummy
# driver is not the root's, so every dialog over the main window came out black.)
shoot() { sleep 1; import -window root "$out/$1"; echo "$out/$1"; }
click() { xdotool mousemove "$1" "$2" click 1; }
# The id of the drop-down menu on screen (GTK shows it as a window of the popup-menu type).
popup_menu() {
  local id
  for id in $(xdotool search --onlyvisible --class "^Tresora2Pro\$" 2>/dev/null); do
    if grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU <<<"$(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null)"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
# Clicks the ribbon's drop-down button at $1,$2 until its menu is on screen, then the menu's
# item at $3,$4. A click on the item before the menu is there lands on the window below it,
# and a click on the button before it is there (the page still switching back, a dialog still
# closing) does nothing, so the button is clicked again.
pick() {
  for _ in $(seq 20); do
    click "$1" "$2"
    for _ in $(seq 20); do
      if popup_menu >/dev/null; then
        click "$3" "$4"
        return 0
      fi
      sleep 0.1
    done
  done
  echo "no menu came under $1,$2" >&2
  return 1
}
# Waits until the window $1 has left the screen.
gone() {
  for _ in $(seq 100); do
    grep -qx "$1" <<<"$(xdotool search --onlyvisible --name "" 2>/dev/null)" || return 0
    sleep 0.1
  done
  echo "window $1 did not close" >&2
  return 1
}

logon="$(window "Tresora 2 Professional")"
# The pointer rests in a corner, away from every tooltip. (Xvfb leaves it in the middle of the
# screen, over the logon's password field, until a window is shown.)
xdotool mousemove 1279 719
shoot logon.png
xdotool windowfocus --sync "$logon"
xdotool type --delay 30 "$password"
xdotool key Return
frame="$(window "Tresora 2 Professional" "$logon")"
xdotool mousemove 1279 719
shoot library-window.png
# Ribbon places in the frame's own (undecorated) coordinates.
eval "$(xdotool getwindowgeometry --shell "$frame" | grep -E '^[XY]=')"
fx=$X fy=$Y
click $((fx + 211)) $((fy + 13))           # the Notes tab
# The first visit asks where the notes file lives; its proposal is taken.
location="$(window "Secure Notes")"
xdotool mousemove 1279 719
shoot notes-location.png
xdotool windowfocus --sync "$location" key Return
gone "$location"
shoot notes-page.png
click $((fx + 137)) $((fy + 13))           # back to the Library tab
# Options, then Security options.
pick $((fx + 943)) $((fy + 65)) $((fx + 1000)) $((fy + 116))
options="$(window "Advanced Options")"
shoot options-dialog.png
xdotool windowfocus --sync "$options" key Escape
gone "$options"
# Help, then About Tresora 2.
pick $((fx + 998)) $((fy + 65)) $((fx + 1060)) $((fy + 116))
window "About Tresora 2 Professional" >/dev/null
shoot about-box.png
