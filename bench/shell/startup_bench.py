#!/usr/bin/env python3
"""Start-up time of Tresora2Pro against KeePassXC on one virtual display.

Measures, for each program, the time from spawning it to its first window being mapped and
viewable: Tresora2Pro's logon (the gate that comes before the library window) and KeePassXC's
unlock view of a database given on its command line. Both run with private, prepared HOME and
XDG folders; runs alternate; the median of each is reported with the ratio Tresora/KeePassXC.

    python3 bench/shell/startup_bench.py [--runs 10] [--program build/bin/Tresora2Pro]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def visible_window(pid, env):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                         env=env, capture_output=True, text=True)
    return out.returncode == 0 and out.stdout.strip() != ""


def time_to_window(argv, env, timeout=30.0):
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.monotonic() - start < timeout:
            if visible_window(proc.pid, env):
                return time.monotonic() - start
            if proc.poll() is not None:
                raise RuntimeError(f"{argv[0]} ended before showing a window")
            time.sleep(0.002)
        raise RuntimeError(f"{argv[0]} showed no window in {timeout} s")
    finally:
        proc.send_signal(signal.SIGKILL)
        proc.wait()


def private_env(root, display):
    env = dict(os.environ)
    for name, sub in [("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                      ("XDG_STATE_HOME", "state"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_RUNTIME_DIR", "runtime")]:
        path = os.path.join(root, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[name] = path
    env["DISPLAY"] = display
    env["NO_AT_BRIDGE"] = "1"
    env["QT_QPA_PLATFORM"] = "xcb"
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--program", default="build/bin/Tresora2Pro")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "keepassxc", "keepassxc-cli"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed (apt-get install xvfb xdotool keepassxc)")

    root = tempfile.mkdtemp(prefix="tresora-startup-")
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = ":" + os.read(read_fd, 32).decode().strip()
    os.close(read_fd)
    try:
        tresora_env = private_env(os.path.join(root, "tresora"), display)
        keepass_env = private_env(os.path.join(root, "keepassxc"), display)
        database = os.path.join(root, "bench.kdbx")
        subprocess.run(["keepassxc-cli", "db-create", "-q", "-p", database], env=keepass_env,
                       input="bench password\nbench password\n", text=True, check=True,
                       capture_output=True)
        program = os.path.abspath(args.program)
        # One start of each first: caches warm, first-start files written.
        time_to_window([program], tresora_env)
        time_to_window(["keepassxc", database], keepass_env)
        tresora, keepass = [], []
        for _ in range(args.runs):
            tresora.append(time_to_window([program], tresora_env))
            keepass.append(time_to_window(["keepassxc", database], keepass_env))
        t, k = statistics.median(tresora), statistics.median(keepass)
        print(f"Tresora2Pro to its logon:     median {t * 1000:.0f} ms of {args.runs}")
        print(f"KeePassXC to its unlock view: median {k * 1000:.0f} ms of {args.runs}")
        print(f"ratio Tresora/KeePassXC: {t / k:.2f}x (goal: at most 1.0x)")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
