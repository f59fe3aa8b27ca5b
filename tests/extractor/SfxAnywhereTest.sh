#!/bin/sh
# A self-extracting file made by the operations, run where the libraries that a stock Ubuntu or
# Fedora desktop lacks or names otherwise are hidden: each is covered by /dev/null in a private
# mount namespace (unshare -m, as root).
#
#   SfxAnywhereTest.sh T2OPSDRIVER wizard    the wizard shows and extracts every file byte for byte
#   SfxAnywhereTest.sh T2OPSDRIVER refusals  no GTK (on the terminal and in a desktop
#                                            notification), a damaged or cut bundle, a runtime
#                                            folder that is not private: each is said plainly,
#                                            nothing is unpacked or extracted
# TRESORA_SCREENSHOT=FILE.png keeps a picture of the wizard. Exit 77: skipped, with the reason.
set -eu
driver=$1
mode=$2

# The wizard gets a display of its own: another test's window would take the keyboard.
if [ "$mode" = wizard ] && [ -z "${TRESORA_SFX_OWN_DISPLAY:-}" ]; then
    command -v xvfb-run > /dev/null || { echo "skipped: xvfb-run is not installed"; exit 77; }
    TRESORA_SFX_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$@"
fi
if [ -z "${DISPLAY:-}" ]; then echo "skipped: no display (run under xvfb-run)"; exit 77; fi
if ! unshare -m true 2>/dev/null; then
    echo "skipped: unshare -m is refused here (it needs root or user namespaces)"; exit 77
fi

work=$(mktemp -d)
pid=
cleanup() {
    status=$?
    set +e
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
    chmod -R u+rwx "$work" 2>/dev/null
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
       XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# A caret that does not blink: the window changes only when something happens.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-cursor-blink=false\n' > "$XDG_CONFIG_HOME/gtk-3.0/settings.ini"

fail() { echo "FAILED: $*"; exit 1; }

# Runs a command with the libraries matching the patterns in $1 hidden, in place of the shell
# (call it in a subshell).
run_hidden() {
    patterns=$1
    shift
    exec unshare -m sh -c '
        mount --make-rprivate /
        for pattern in '"$patterns"'; do
            for f in /lib/x86_64-linux-gnu/$pattern /usr/lib/x86_64-linux-gnu/$pattern; do
                if [ -e "$f" ]; then mount --bind /dev/null "$f" || exit 99; fi
            done
        done
        exec "$@"' sh "$@"
}
uncommon='libwx_* libtiff.so.6 libjpeg.so.62 libpcre2-32.so.0 libnotify.so.4'

# The files and their self-extracting file.
mkdir "$work/src" "$work/orig" "$work/dest"
head -c 300000 /dev/urandom > "$work/src/photo.bin"
printf 'a note\nof two lines\n' > "$work/src/note.txt"
cp "$work/src/photo.bin" "$work/src/note.txt" "$work/orig/"
(cd "$work/src" && printf 'sfx password\n' | "$driver" sfx --out "$work/files.run" photo.bin note.txt) \
    > "$work/driver.log" 2>&1 || { cat "$work/driver.log"; fail "the operation did not write the file"; }
[ -x "$work/files.run" ] || fail "no self-extracting file"

# No folder of unpacked libraries stays behind in the private runtime folder.
no_leftovers() {
    if ls "$XDG_RUNTIME_DIR/Tresora2Pro" 2>/dev/null | grep -q '^Extractor-'; then
        fail "unpacked libraries left in $XDG_RUNTIME_DIR/Tresora2Pro"
    fi
}

case "$mode" in
wizard)
    # The hiding is real: the wxWidgets library cannot be loaded by name.
    if (run_hidden "$uncommon" python3 -c 'import ctypes; ctypes.CDLL("libwx_baseu-3.2.so.0")') \
        2>/dev/null; then
        fail "the libraries were not hidden"
    fi
    (run_hidden "$uncommon" "$work/files.run") > "$work/run.log" 2>&1 &
    pid=$!
    win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tresora 2 Professional$' | head -n 1)
    [ -n "$win" ] || { cat "$work/run.log"; fail "the wizard did not show"; }
    if [ -n "${TRESORA_SCREENSHOT:-}" ]; then
        xwd -root -silent | convert xwd:- "$TRESORA_SCREENSHOT"
    fi
    # Welcome, destination, options, password, extract. A page shows its field and gives it
    # the focus only when the window next draws, so each step waits until the window shows its
    # outcome and holds still (the caret does not blink here) before the next.
    shot() { xwd -id "$win" -silent | md5sum; }
    # Waits until the window shows something else than $1 (any, when empty) and holds still
    # for five looks in a row: a loaded machine (a sanitizer build beside other tests) may draw
    # a page in several goes.
    settle() {
        tries=0 last= still=0 now=$(shot)
        until [ "$now" != "$1" ] && [ $still -ge 5 ]; do
            tries=$((tries + 1))
            if [ $tries -gt 600 ]; then
                [ -n "${TRESORA_SCREENSHOT:-}" ] && xwd -root -silent | convert xwd:- "$TRESORA_SCREENSHOT"
                fail "the window did not change after: $2"
            fi
            sleep 0.1
            last=$now
            now=$(shot)
            if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; fi
        done
    }
    step() {
        before=$(shot)
        "$@"
        settle "$before" "$*"
    }
    xdotool windowfocus --sync "$win"
    settle "" "the window showed"
    step xdotool key Return
    step xdotool type --delay 2 "$work/dest"
    step xdotool key Return
    step xdotool key Return
    step xdotool type --delay 2 'sfx password'
    xdotool key Return
    # Each file takes its name only once it is whole; the run is over when the folder holds
    # the two files and nothing else (the encrypted copies go after their decryption).
    tries=0
    until [ "$(ls "$work/dest" | tr '\n' ' ')" = "note.txt photo.bin " ]; do
        tries=$((tries + 1))
        if [ $tries -gt 600 ]; then
            [ -n "${TRESORA_SCREENSHOT:-}" ] && xwd -root -silent | convert xwd:- "$TRESORA_SCREENSHOT"
            ls -la "$work/dest"; cat "$work/run.log"; fail "the files were not extracted"
        fi
        kill -0 "$pid" 2>/dev/null || { cat "$work/run.log"; fail "the wizard ended"; }
        sleep 0.1
    done
    for name in photo.bin note.txt; do
        cmp "$work/orig/$name" "$work/dest/$name" || fail "$name differs"
    done
    no_leftovers
    ;;
refusals)
    # Where GTK 3 is missing, the file names it and what to install, and no loader error.
    if out=$( (run_hidden 'libgtk-3.so.0' "$work/files.run") 2>&1); then fail "ran without GTK"; fi
    echo "$out"
    echo "$out" | grep -q "GTK 3 is missing" || fail "GTK not named"
    echo "$out" | grep -q 'sudo apt install libgtk-3-0' || fail "no package named"
    echo "$out" | grep -q 'error while loading shared libraries' && fail "a loader error"
    no_leftovers
    # ... and says it in a desktop notification, on a session bus of its own.
    if command -v dbus-daemon > /dev/null && command -v dbus-monitor > /dev/null; then
        bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
        export DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | head -n 1)"
        buspid=$(echo "$bus" | tail -n 1)
        dbus-monitor --session "interface='org.freedesktop.Notifications'" > "$work/notify.log" 2>&1 &
        monitor=$!
        tries=0
        until grep -q NameLost "$work/notify.log"; do  # the monitor is in place
            tries=$((tries + 1))
            [ $tries -le 300 ] || fail "dbus-monitor did not start"
            sleep 0.1
        done
        (run_hidden 'libgtk-3.so.0' "$work/files.run") > /dev/null 2>&1 || true
        tries=0
        until grep -q 'GTK 3 is missing' "$work/notify.log"; do
            tries=$((tries + 1))
            [ $tries -le 100 ] || break
            sleep 0.1
        done
        kill "$monitor" "$buspid"
        unset DBUS_SESSION_BUS_ADDRESS
        grep -q 'member=Notify' "$work/notify.log" && grep -q 'GTK 3 is missing' "$work/notify.log" ||
            { cat "$work/notify.log"; fail "no desktop notification"; }
    else
        echo "desktop notification not checked: dbus-daemon or dbus-monitor is not installed"
    fi

    # An unpack folder that a killed run left behind goes at the next run; one that a run
    # still holds stays.
    folder="$XDG_RUNTIME_DIR/Tresora2Pro"
    mkdir -m 0700 "$folder/Extractor-stale" "$folder/Extractor-held"
    printf 'lib' > "$folder/Extractor-stale/libwx_baseu-3.2.so.0"
    exec 9< "$folder/Extractor-held"
    flock -x 9
    (run_hidden 'libgtk-3.so.0' "$work/files.run") > /dev/null 2>&1 || true
    [ ! -e "$folder/Extractor-stale" ] || fail "a stale unpack folder stayed"
    [ -d "$folder/Extractor-held" ] || fail "a held unpack folder was removed"
    exec 9<&-
    rmdir "$folder/Extractor-held"

    # A bundle damaged in its middle or cut short: said so, nothing unpacked.
    size=$(stat -c %s "$work/files.run")
    cp "$work/files.run" "$work/damaged.run"
    printf 'XXXXXXXX' | dd of="$work/damaged.run" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
    head -c $((size / 2)) "$work/files.run" > "$work/cut.run"
    chmod +x "$work/cut.run"
    for broken in damaged cut; do
        if out=$("$work/$broken.run" 2>&1); then fail "the $broken file ran"; fi
        echo "$out"
        echo "$out" | grep -q "is damaged or incomplete" || fail "the $broken file was not refused"
        no_leftovers
    done

    # A runtime folder open to others, or a link to another folder: refused, nothing unpacked
    # there.
    "$work/damaged.run" > /dev/null 2>&1 || true  # makes the private runtime folder
    folder="$XDG_RUNTIME_DIR/Tresora2Pro"
    [ -d "$folder" ] || mkdir -m 0700 "$folder"
    chmod 0755 "$folder"
    if out=$("$work/files.run" 2>&1); then fail "ran with an open runtime folder"; fi
    echo "$out"
    echo "$out" | grep -q "private runtime folder .* is not usable" || fail "open folder not refused"
    [ -z "$(ls "$folder")" ] || fail "unpacked into an open folder"
    rmdir "$folder"
    mkdir -m 0700 "$work/elsewhere"
    ln -s "$work/elsewhere" "$folder"
    if out=$("$work/files.run" 2>&1); then fail "ran with a linked runtime folder"; fi
    echo "$out" | grep -q "private runtime folder .* is not usable" || fail "link not refused"
    [ -z "$(ls "$work/elsewhere")" ] || fail "unpacked through a link"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "passed"
