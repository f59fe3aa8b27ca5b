#!/usr/bin/env python3
"""Cloud folders: building a provider branch against find, and setting up a watch against
inotifywait, on one tree of 50,000 files in 5,000 folders, alternating in one run.

usage: bench_cloud.py CLOUD_PROBE [WORK_DIR]   (WORK_DIR: $TRESORA_BENCH_DIR or the current folder)
"""
import os, shutil, statistics, subprocess, sys, tempfile, time

FOLDERS, FILES_PER_FOLDER, ROUNDS = 5000, 10, 5


def make_tree(root):
    # 50 top folders of 99 sub-folders plus themselves: 5,000 folders, 10 files each.
    n = 0
    for i in range(50):
        for j in range(100):
            d = os.path.join(root, "top%02d" % i) if j == 0 else os.path.join(root, "top%02d" % i, "sub%02d" % j)
            os.makedirs(d, exist_ok=True)
            for k in range(FILES_PER_FOLDER):
                with open(os.path.join(d, "file%d.txt" % k), "w") as f:
                    f.write("x" * (k * 10))
            n += 1
    assert n == FOLDERS


def run_to_end(argv):
    t = time.perf_counter()
    out = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True).stdout
    return time.perf_counter() - t, out


def run_until(argv, marker, stream):
    """Time from start until a line containing marker appears on stdout or stderr."""
    t = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    pipe = p.stdout if stream == "out" else p.stderr
    while True:
        line = pipe.readline()
        if not line:
            raise SystemExit("%s ended before %r" % (argv[0], marker))
        if marker in line:
            break
    elapsed = time.perf_counter() - t
    p.terminate()
    rest = p.communicate()
    return elapsed, rest


def peak_of(argv):
    """Peak resident memory of one run (GNU time)."""
    r = subprocess.run(["/usr/bin/time", "-f", "MAXRSS %M"] + argv, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    for line in r.stderr.splitlines():
        if line.startswith("MAXRSS"):
            return int(line.split()[1])
    return -1


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    probe = os.path.abspath(sys.argv[1])
    base = sys.argv[2] if len(sys.argv) > 2 else os.environ.get("TRESORA_BENCH_DIR", ".")
    work = tempfile.mkdtemp(prefix="cloud-bench-", dir=base)
    try:
        root = os.path.join(work, "Dropbox")
        os.makedirs(root)
        make_tree(root)
        branch, find, ours_watch, inw = [], [], [], []
        run_to_end(["find", root, "-printf", "%s\n"])  # warm the cache
        for _ in range(ROUNDS):
            t, out = run_to_end([probe, "branch", root])
            branch.append(t)
            summary = out.decode().strip()
            t, _ = run_to_end(["find", root, "-printf", "%s\n"])
            find.append(t)
            t, rest = run_until([probe, "watch", root, "30"], "ready", "out")
            ours_watch.append(t)
            watches = [l for l in rest[1].splitlines() if l.startswith("watches")]
            t, _ = run_until(["inotifywait", "-r", "-m", root], "Watches established.", "err")
            inw.append(t)
        mb, mf = statistics.median(branch), statistics.median(find)
        mw, mi = statistics.median(ours_watch), statistics.median(inw)
        print("tree: %d folders, %d files" % (FOLDERS, FOLDERS * FILES_PER_FOLDER))
        print("branch (cloud_probe branch): %s" % summary)
        print("branch %.0f ms, find -printf %.0f ms, ratio %.2fx (goal at most 5x)" % (mb * 1e3, mf * 1e3, mb / mf))
        print("watch set-up %.0f ms, inotifywait -r %.0f ms, ratio %.2fx (goal at most 1.5x); %s"
              % (mw * 1e3, mi * 1e3, mw / mi, watches[0] if watches else "watches ?"))
        print("peak memory: branch %d KiB, find %d KiB" % (
            peak_of([probe, "branch", root]), peak_of(["find", root, "-printf", "%s\n"])))
        print("peak memory: watch %d KiB, inotifywait -r %d KiB (set up, then stopped)" % (
            peak_of([probe, "watch", root, "0"]),
            peak_of(["inotifywait", "-r", "-t", "1", root])))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
