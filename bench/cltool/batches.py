#!/usr/bin/env python3
"""Durable work per file and per batch: Tresora2CL builds against the peers that do the same
durable work, interleaved round by round in one run, medians printed with ratios.

1. 2,000 files of 4 KiB in 20 folders, encrypted in place: "Tresora2CL -e -folder" against
   "ccrypt -e -r" followed by one "sync"; then decrypted in place ("tree-decrypt") against
   "ccrypt -d -r" + "sync"; and such a tree shredded ("tree-shred") against "rm -r" + "sync",
   the floor of the same deletions without the overwrite ("shred -n 0 -z -u" syncs each file
   and takes over a minute here).
2. One 256 MiB file encrypted in place: against the disk's floor for the same durable work,
   "cp" + "sync" + "shred -n 0 -z -u" of the original.
3. That file decrypted in place: against "cp" + "sync" + "rm" of the copy's source.
4. Shredding one 256 MiB file: "Tresora2CL -s" against "shred -n 0 -z -u".
5. One 512 MiB file ("big"), encrypted in place and then decrypted in place, each against
   "cat f > g; sync" of the same file (writing it once at the disk's pace), in each round.
6. With --reader PROGRAM (the tests' build/tests/tresora_folder_reader): series 1's encryption
   and shred again, each on a fresh tree, while a reader watches each of the 20 folders and
   opens every new name in it, as a file manager showing the folder does; set against the same
   build without readers, and the encryption's peer likewise (what the readers cost ccrypt in
   the same rounds).

Usage: bench/cltool/batches.py TOOL [TOOL...] [--rounds N] [--dir FOLDER] [--only NAME...]
                               [--reader PROGRAM]
Each TOOL may be given as label=path, e.g. before=/tmp/old/Tresora2CL after=build/bin/Tresora2CL.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PASSWORD = "benchmark password"


def run(cmd, env=None):
    subprocess.run(cmd, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def timed(fn):
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


def make_file(path, size, source=None):
    if source:
        shutil.copyfile(source, path)
    else:
        chunk = os.urandom(1 << 20)
        with open(path, "wb") as f:
            for _ in range(size >> 20):
                f.write(chunk)
    fd = os.open(path, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)


def spread(ts):
    """The fastest and slowest of a side's rounds."""
    return f"({min(ts):.3f}-{max(ts):.3f})"


def make_tree(root):
    block = os.urandom(4096)
    for i in range(2000):
        d = os.path.join(root, f"d{i // 100:02d}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"f{i:04d}.dat"), "wb") as f:
            f.write(block)
    run(["sync"])


class Readers:
    """One folder reader per folder of the tree, each started and watching before the run."""

    def __init__(self, program, root):
        self.procs = []
        for d in sorted(os.listdir(root)):
            p = subprocess.Popen([program, os.path.join(root, d)], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, text=True)
            if p.stdout.readline().strip() != "watching":
                sys.exit("the folder reader did not start")
            self.procs.append(p)

    def stop(self):
        opened = 0
        for p in self.procs:
            out, _ = p.communicate("")
            opened += int(out.split()[-1]) if out.strip() else 0
        return opened


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tools", nargs="+")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--dir", default=None, help="folder for the test files (a real disk)")
    ap.add_argument("--reader", default=None,
                    help="the folder reader program: adds the series with a reader in each folder")
    ap.add_argument("--only", nargs="*",
                    default=["tree", "tree-decrypt", "tree-shred", "encrypt", "decrypt", "shred", "big"])
    args = ap.parse_args()
    tools = []
    for t in args.tools:
        label, _, path = t.rpartition("=")
        tools.append((label or os.path.basename(os.path.dirname(os.path.abspath(path))),
                      os.path.abspath(path)))
    for prog in ("ccrypt", "shred", "cp", "sync", "rm"):
        if not shutil.which(prog):
            sys.exit(f"{prog} is not installed")

    work = tempfile.mkdtemp(prefix="tresora-bench-", dir=args.dir)
    env = dict(os.environ)
    # The tool's settings and log go to the scratch folder, never the real home.
    for var, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
        os.makedirs(os.path.join(work, sub), mode=0o700)
        env[var] = os.path.join(work, sub)
    times = {}

    def note(key, t):
        times.setdefault(key, []).append(t)

    def in_place(tool, label, source, name, encrypt, decrypt):
        """A copy of source encrypted in place, then decrypted in place, each timed."""
        plain = os.path.join(work, name)
        make_file(plain, 0, source)
        note((encrypt, label), timed(lambda: run(
            [tool, "-p" + PASSWORD, "-e", "-file" + plain, "-log:false"], env)))
        assert not os.path.exists(plain)
        run(["sync"])
        note((decrypt, label), timed(lambda: run(
            [tool, "-p" + PASSWORD, "-d", "-file" + plain + ".t2p", "-log:false"], env)))
        assert os.path.exists(plain) and not os.path.exists(plain + ".t2p")
        assert os.path.getsize(plain) == os.path.getsize(source)
        os.remove(plain)

    # The cores this run may use (taskset) and the machine's load, which the figures depend on.
    print(f"{len(os.sched_getaffinity(0))} of {os.cpu_count()} cores, load average "
          f"{os.getloadavg()[0]:.1f} at the start", flush=True)
    try:
        master = os.path.join(work, "master.bin")
        if {"encrypt", "decrypt", "shred"} & set(args.only):
            make_file(master, 256 << 20)
        big = os.path.join(work, "big-master.bin")
        if "big" in args.only:
            make_file(big, 512 << 20)
        for _ in range(args.rounds):
            root = os.path.join(work, "tree")
            if "tree" in args.only or "tree-decrypt" in args.only:
                for label, tool in tools:
                    make_tree(root)
                    note(("tree", label), timed(lambda: run(
                        [tool, "-p" + PASSWORD, "-e", "-folder" + root, "-log:false"], env)))
                    if "tree-decrypt" in args.only:
                        run(["sync"])
                        note(("tree-decrypt", label), timed(lambda: run(
                            [tool, "-p" + PASSWORD, "-d", "-folder" + root, "-log:false"], env)))
                        assert os.path.exists(os.path.join(root, "d00", "f0000.dat"))
                    shutil.rmtree(root)
                make_tree(root)
                note(("tree", "peer"), timed(lambda: (
                    run(["ccrypt", "-e", "-f", "-q", "-K", PASSWORD, "-r", root]), run(["sync"]))))
                if "tree-decrypt" in args.only:
                    run(["sync"])
                    note(("tree-decrypt", "peer"), timed(lambda: (
                        run(["ccrypt", "-d", "-f", "-q", "-K", PASSWORD, "-r", root]), run(["sync"]))))
                shutil.rmtree(root)
            if args.reader:
                for label, tool in tools:
                    make_tree(root)
                    readers = Readers(args.reader, root)
                    note(("tree+reader", label), timed(lambda: run(
                        [tool, "-p" + PASSWORD, "-e", "-folder" + root, "-log:false"], env)))
                    readers.stop()
                    assert not os.path.exists(os.path.join(root, "d00", "f0000.dat"))
                    # The shred's tree is made afresh, as the one shredded alone below: the
                    # encrypted files are larger (two blocks each, not one).
                    shutil.rmtree(root)
                    make_tree(root)
                    readers = Readers(args.reader, root)
                    note(("tree-shred+reader", label), timed(lambda: run(
                        [tool, "-s", "-folder" + root, "-log:false"], env)))
                    readers.stop()
                    shutil.rmtree(root)
                    make_tree(root)
                    note(("tree-shred+none", label), timed(lambda: run(
                        [tool, "-s", "-folder" + root, "-log:false"], env)))
                    shutil.rmtree(root)
                # What the same readers cost the peer, in the same rounds.
                make_tree(root)
                readers = Readers(args.reader, root)
                note(("tree+reader", "peer"), timed(lambda: (
                    run(["ccrypt", "-e", "-f", "-q", "-K", PASSWORD, "-r", root]), run(["sync"]))))
                readers.stop()
                shutil.rmtree(root)
            if "tree-shred" in args.only:
                for label, tool in tools:
                    make_tree(root)
                    note(("tree-shred", label), timed(lambda: run(
                        [tool, "-s", "-folder" + root, "-log:false"], env)))
                    assert not os.path.exists(os.path.join(root, "d00", "f0000.dat"))
                    shutil.rmtree(root)
                make_tree(root)
                note(("tree-shred", "peer"), timed(lambda: (run(["rm", "-r", root]), run(["sync"]))))
            if "encrypt" in args.only or "decrypt" in args.only:
                for label, tool in tools:
                    in_place(tool, label, master, "plain.bin", "encrypt", "decrypt")
                src = os.path.join(work, "src.bin")
                make_file(src, 0, master)
                dst = os.path.join(work, "dst.bin")
                note(("encrypt", "peer"), timed(lambda: (
                    run(["cp", src, dst]), run(["sync"]), run(["shred", "-n", "0", "-z", "-u", src]))))
                run(["sync"])
                src2 = os.path.join(work, "dst2.bin")
                note(("decrypt", "peer"), timed(lambda: (
                    run(["cp", dst, src2]), run(["sync"]), os.remove(dst))))
                os.remove(src2)
            if "shred" in args.only:
                for label, tool in tools:
                    victim = os.path.join(work, "victim.bin")
                    make_file(victim, 0, master)
                    note(("shred", label), timed(lambda: run(
                        [tool, "-s", "-file" + victim, "-log:false"], env)))
                    assert not os.path.exists(victim)
                victim = os.path.join(work, "victim.bin")
                make_file(victim, 0, master)
                note(("shred", "peer"), timed(lambda: run(["shred", "-n", "0", "-z", "-u", victim])))
            if "big" in args.only:
                for label, tool in tools:
                    in_place(tool, label, big, "big.bin", "big-encrypt", "big-decrypt")
                    run(["sync"])
                src = os.path.join(work, "big-src.bin")
                make_file(src, 0, big)
                dst = os.path.join(work, "big-dst.bin")
                t = timed(lambda: run(["sh", "-c", 'cat "$1" > "$2"; sync', "sh", src, dst]))
                note(("big-encrypt", "peer"), t)
                note(("big-decrypt", "peer"), t)
                os.remove(src)
                os.remove(dst)
                run(["sync"])
        peers = {
            "tree": "ccrypt -e -r + sync",
            "tree-decrypt": "ccrypt -d -r + sync",
            "tree-shred": "rm -r + sync",
            "encrypt": "cp + sync + shred -n 0 -z -u",
            "decrypt": "cp + sync + rm",
            "shred": "shred -n 0 -z -u",
            "big-encrypt": "cat f > g; sync",
            "big-decrypt": "cat f > g; sync",
        }
        titles = {
            "tree": "2,000 files of 4 KiB, encrypted in place",
            "tree-decrypt": "2,000 files of 4 KiB, decrypted in place",
            "tree-shred": "2,000 files of 4 KiB, shredded",
            "encrypt": "256 MiB file, encrypted in place",
            "decrypt": "256 MiB file, decrypted in place",
            "shred": "256 MiB file, shredded",
            "big-encrypt": "512 MiB file, encrypted in place",
            "big-decrypt": "512 MiB file, decrypted in place",
        }
        for what in ("tree", "tree-decrypt", "tree-shred", "encrypt", "decrypt", "shred", "big-encrypt",
                     "big-decrypt"):
            if ("peer" not in [k[1] for k in times if k[0] == what]):
                continue
            peer = statistics.median(times[(what, "peer")])
            print(f"{titles[what]}, medians of {args.rounds}:")
            print(f"  {peers[what]:<32} {peer:8.3f} s          {spread(times[(what, 'peer')])}")
            for label, _ in tools:
                m = statistics.median(times[(what, label)])
                print(f"  Tresora2CL {label:<21} {m:8.3f} s  {m / peer:6.2f}x  {spread(times[(what, label)])}")
        if args.reader:
            for what, alone, title in (
                    ("tree+reader", "tree", "2,000 files of 4 KiB encrypted, a reader in each folder"),
                    ("tree-shred+reader", "tree-shred+none",
                     "2,000 files of 4 KiB shredded, a reader in each folder")):
                print(f"{title}, medians of {args.rounds}:")
                for label, _ in tools + ([("peer", None)] if what == "tree+reader" else []):
                    if (alone, label) not in times:
                        continue
                    if label == "peer":
                        base = statistics.median(times[(alone, label)])
                        m = statistics.median(times[(what, label)])
                        print(f"  {'ccrypt -e -r + sync':<32} {base:8.3f} s alone, {m:8.3f} s with readers"
                              f"  {m / base:6.2f}x")
                        continue
                    base = statistics.median(times[(alone, label)])
                    m = statistics.median(times[(what, label)])
                    print(f"  Tresora2CL {label:<21} {base:8.3f} s alone, {m:8.3f} s with readers"
                          f"  {m / base:6.2f}x")
        print(f"load average {os.getloadavg()[0]:.1f} at the end")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
