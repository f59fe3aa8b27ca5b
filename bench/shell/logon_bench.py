#!/usr/bin/env python3
"""From Return at the logon to the painted library list, in the real Tresora2Pro.

On a private virtual display with private HOME and XDG folders, bench_logon_fixture makes an
account and its library of N entries in Documents over N empty files (folders of 1,000 below
$TRESORA_BENCH_DIR, else the current folder). Then, in a fresh Tresora2Pro each run, xdotool
types the password into the logon and presses Return, and the screen is read until the list
has painted: the time from Return until a band of the list's rows first shows what it shows
once the window has settled (the rows drawn, the check of the files done), and the memory the
process holds then more than it held at the logon (VmRSS, and its anonymous part). One warm-up
run, then three runs; medians. Goal for 1,000,000 entries: at most 2 s and 300 MB.

    python3 bench/shell/logon_bench.py [N] [--runs 3] [--build build] [--shots DIR]
"""
import argparse
import ctypes
import hashlib
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from startup_bench import private_env

PASSWORD = "bench logon password"


class XImage(ctypes.Structure):
    # Xlib's XImage up to the first two of its routines; only data, bytes_per_line and the
    # destroy routine are used.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class Screen:
    """The pixels of the virtual display, read from its root window in one piece."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def grab(self, rect):
        """The bytes of rect (x, y, width, height), row after row."""
        x, y, w, h = rect
        image = self.x11.XGetImage(self.dpy, self.root, x, y, w, h, ~0 & 0xFFFFFFFFFFFFFFFF, 2)
        if not image:
            raise RuntimeError("the screen could not be read")
        try:
            im = image.contents
            return ctypes.string_at(im.data, im.bytes_per_line * h)
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def account_env(root, display):
    """Private HOME and XDG folders below root, without the getting-started question."""
    env = private_env(root, display)
    settings = os.path.join(env["XDG_CONFIG_HOME"], "tresora2pro")
    os.makedirs(settings, mode=0o700, exist_ok=True)
    with open(os.path.join(settings, "settings"), "w") as f:
        f.write('[HKEY_CURRENT_USER\\Software\\Tresora2Pro]\n"QuickV7"=dword:00000000\n')
    os.chmod(os.path.join(settings, "settings"), 0o600)
    return env


def xdotool(env, *args):
    out = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)
    return out.stdout.split()


def wait_window(env, proc, name, known=(), timeout=60.0):
    """The id of a visible window named name that is not in known."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        for wid in xdotool(env, "search", "--onlyvisible", "--name", f"^{name}$"):
            if wid not in known:
                return wid
        if proc.poll() is not None:
            raise RuntimeError("Tresora2Pro ended before its window came")
        time.sleep(0.01)
    raise RuntimeError(f"no window \"{name}\" came in {timeout} s")


def geometry(env, wid):
    shell = dict(line.split("=", 1) for line in
                 subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=env,
                                capture_output=True, text=True).stdout.split())
    return int(shell["X"]), int(shell["Y"]), int(shell["WIDTH"]), int(shell["HEIGHT"])


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return -1


def rows_band(frame):
    """A band across the list's rows: right of the folder tree, below the ribbon and the list's
    header, above the status bar."""
    x, y, w, h = frame
    return x + w * 45 // 100, y + h * 45 // 100, w * 50 // 100, h * 35 // 100


def held_kib(pid):
    """What the process holds (VmRSS) and the part of it that is its own (RssAnon: not pages of
    files such as the libraries' code and the fonts), in KiB."""
    return status_kib(pid, "VmRSS"), status_kib(pid, "RssAnon")


def run_once(program, env, screen, band, settle, shot=None):
    """One start: (ms from Return to the painted list, MiB held then more than at the logon and
    the anonymous part of them, the main window's rectangle, every change of the band)."""
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        logon = wait_window(env, proc, "Tresora 2 Professional")
        xdotool(env, "mousemove", "0", "0")
        xdotool(env, "windowfocus", "--sync", logon)
        xdotool(env, "type", "--delay", "20", PASSWORD)
        time.sleep(0.5)  # the typed keys are handled; nothing below runs until Return
        before = held_kib(proc.pid)
        # Every change of the band from Return on: (seconds, its hash, MiB held then).
        changes, images = [], {}
        last = None
        start = time.monotonic()
        key = subprocess.Popen(["xdotool", "key", "Return"], env=env)
        while True:
            now = time.monotonic()
            pixels = screen.grab(band)
            digest = hashlib.blake2b(pixels, digest_size=16).digest()
            if digest != last:
                held = tuple((kib - then) / 1024 for kib, then in zip(held_kib(proc.pid), before))
                changes.append((now - start, digest, held))
                images.setdefault(digest, pixels)
                last = digest
            if now - start > settle and now - changes[-1][0] > 2.0:
                break
            if proc.poll() is not None:
                raise RuntimeError("Tresora2Pro ended after the logon")
            time.sleep(0.002)
        key.wait()
        frame = wait_window(env, proc, "Tresora 2 Professional", known=(logon,))
        rect = geometry(env, frame)
        if shot:
            subprocess.run(["import", "-window", "root", shot], env=env, check=True)
        final = last
        if len(set(images[final])) < 2:
            raise RuntimeError("the band over the list is blank once settled: no rows there")
        painted = next(c for c in changes if c[1] == final)
        return (painted[0] * 1000, painted[2], rect,
                [(round(c[0] * 1000), round(c[2][0])) for c in changes])
    finally:
        proc.send_signal(signal.SIGKILL)
        proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("entries", nargs="?", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default="build")
    parser.add_argument("--settle", type=float, default=8.0,
                        help="seconds after Return before the window counts as settled")
    parser.add_argument("--shots", help="a folder for a picture of the screen after each run")
    parser.add_argument("--verbose", action="store_true", help="every change of the band")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool") + (("import",) if args.shots else ()):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed "
                     "(apt-get install xvfb xdotool, and imagemagick for --shots)")
    program = os.path.abspath(os.path.join(args.build, "bin", "Tresora2Pro"))
    fixture = os.path.abspath(os.path.join(args.build, "bench", "library", "bench_logon_fixture"))
    for p in (program, fixture):
        if not os.access(p, os.X_OK):
            sys.exit(f"build first: {p} is missing "
                     "(cmake --build build --target Tresora2Pro bench_logon_fixture)")
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    bench_dir = os.path.abspath(os.environ.get("TRESORA_BENCH_DIR") or ".")
    root = tempfile.mkdtemp(prefix="tresora-logon-bench-", dir=bench_dir)
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                             "-noreset"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = ":" + os.read(read_fd, 32).decode().strip()
    os.close(read_fd)
    screen = None
    try:
        env = account_env(os.path.join(root, "account"), display)
        made = time.monotonic()
        subprocess.run([fixture, str(args.entries), PASSWORD, os.path.join(root, "files")],
                       env=env, check=True)
        os.sync()  # the new files' write-back is not part of any run
        print(f"{args.entries} files and their library made in {time.monotonic() - made:.0f} s",
              flush=True)
        screen = Screen(display)
        # The warm-up finds where the main window lies; every run must find it there again.
        band = (0, 0, 1280, 1024)
        _, _, rect, _ = run_once(program, env, screen, band, args.settle)
        band = rows_band(rect)
        times, held, own = [], [], []
        for run in range(args.runs):
            shot = os.path.join(args.shots, f"logon-run{run + 1}.png") if args.shots else None
            ms, (mib, anon), again, changes = run_once(program, env, screen, band, args.settle,
                                                       shot)
            if again != rect:
                raise RuntimeError(f"the main window moved: {rect} then {again}")
            times.append(ms)
            held.append(mib)
            own.append(anon)
            print(f"run {run + 1}: list painted {ms:7.0f} ms after Return, held {mib:6.1f} MiB "
                  f"({anon:.1f} MiB anonymous)"
                  + (f"   (band changes, ms and MiB: {changes})" if args.verbose else ""),
                  flush=True)
        t, m, a = statistics.median(times), statistics.median(held), statistics.median(own)
        print(f"{args.entries} entries, from Return at the logon to the painted list: "
              f"median {t / 1000:.2f} s of {args.runs}, held {m:.0f} MiB more than at the logon "
              f"({m * 1.048576:.1f} MB; anonymous {a:.0f} MiB, {a * 1.048576:.1f} MB) "
              f"(goal: at most 2 s and 300 MB)")
    finally:
        if screen:
            screen.close()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
