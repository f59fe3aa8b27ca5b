#!/usr/bin/env python3
"""Tresora2CL against command-line peers, in one run on one machine.

1. One 256 MiB file: "Tresora2CL -e" (encrypt with AES-256, then shred the plaintext) against
   "openssl enc -aes-256-cbc" followed by the same fsync of the output and a one-pass
   "shred -u" of the plaintext, so both sides do the same work. Target: at most 1.2x.
2. 2,000 files of 4 KiB in one folder tree: "Tresora2CL -e -folder" against "ccrypt -e -r"
   (recorded, no target).

Usage: bench/cltool/compare.py [path/to/Tresora2CL] [--rounds N] [--dir FOLDER]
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
    subprocess.run(cmd, check=True, env=env, stdout=subprocess.DEVNULL)


def timed(fn):
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


def fsync_path(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def make_file(path, size):
    chunk = os.urandom(1 << 20)
    with open(path, "wb") as f:
        for _ in range(size >> 20):
            f.write(chunk)
        f.flush()
        os.fsync(f.fileno())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_tool = os.path.join(here, "..", "..", "build", "bin", "Tresora2CL")
    ap = argparse.ArgumentParser()
    ap.add_argument("tool", nargs="?", default=default_tool)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--dir", default=None, help="folder for the test files (a real disk)")
    args = ap.parse_args()
    tool = os.path.abspath(args.tool)
    for prog in ("openssl", "shred", "ccrypt"):
        if not shutil.which(prog):
            sys.exit(f"{prog} is not installed")

    work = tempfile.mkdtemp(prefix="tresora-bench-", dir=args.dir)
    env = dict(os.environ)
    # The tool's settings and log go to the scratch folder, never the real home.
    for var, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
        os.makedirs(os.path.join(work, sub), mode=0o700)
        env[var] = os.path.join(work, sub)
    try:
        master = os.path.join(work, "master.bin")
        make_file(master, 256 << 20)

        def fresh(name):
            path = os.path.join(work, name)
            shutil.copyfile(master, path)
            fsync_path(path)
            return path

        def tresora():
            plain = fresh("plain-t.bin")
            t = timed(lambda: run([tool, "-p" + PASSWORD, "-e", "-file" + plain, "-log:false"], env))
            assert not os.path.exists(plain) and os.path.exists(plain + ".t2p")
            os.remove(plain + ".t2p")
            return t

        def openssl(shred_args):
            plain = fresh("plain-o.bin")
            out = plain + ".enc"

            def work_():
                run(["openssl", "enc", "-aes-256-cbc", "-pbkdf2", "-pass", "pass:" + PASSWORD,
                     "-in", plain, "-out", out])
                fsync_path(out)
                run(["shred", *shred_args, "-u", plain])
            t = timed(work_)
            assert not os.path.exists(plain)
            os.remove(out)
            return t

        # The suite's shredder makes one pass of zeros (the default "ShredPasses" of 1):
        # "shred -n 0 -z" is that same pass; "shred -n 1" writes one pass of random data.
        tt, tz, tr = [], [], []
        for _ in range(args.rounds):  # alternate, so all sides see the same machine
            tt.append(tresora())
            tz.append(openssl(["-n", "0", "-z"]))
            tr.append(openssl(["-n", "1"]))
        mt, mz, mr = (statistics.median(x) for x in (tt, tz, tr))
        r3 = lambda xs: [round(x, 3) for x in xs]
        print(f"256 MiB file, median of {args.rounds} rounds:")
        print(f"  Tresora2CL -e (AES-256-CBC, then shred):                {mt:7.3f} s  {r3(tt)}")
        print(f"  openssl enc -aes-256-cbc + fsync + shred -n 0 -z -u:   {mz:7.3f} s  {r3(tz)}")
        print(f"  openssl enc -aes-256-cbc + fsync + shred -n 1 -u:      {mr:7.3f} s  {r3(tr)}")
        ratio = mt / min(mz, mr)
        print(f"  ratio to the faster peer {ratio:.2f}x (target at most 1.20x): "
              f"{'met' if ratio <= 1.2 else 'NOT met'}")
        os.remove(master)

        def tree(name):
            root = os.path.join(work, name)
            block = os.urandom(4096)
            for i in range(2000):
                d = os.path.join(root, f"d{i // 100:02d}")
                os.makedirs(d, exist_ok=True)
                with open(os.path.join(d, f"f{i:04d}.dat"), "wb") as f:
                    f.write(block)
            run(["sync"])
            return root

        def tresora_tree():
            root = tree("tree-t")
            t = timed(lambda: run([tool, "-p" + PASSWORD, "-e", "-folder" + root, "-log:false"], env))
            shutil.rmtree(root)
            return t

        def ccrypt_tree():
            root = tree("tree-c")
            t = timed(lambda: run(["ccrypt", "-e", "-f", "-q", "-K", PASSWORD, "-r", root]))
            shutil.rmtree(root)
            return t

        ct, cc = [], []
        for _ in range(args.rounds):
            ct.append(tresora_tree())
            cc.append(ccrypt_tree())
        print(f"2,000 files of 4 KiB in 20 folders, median of {args.rounds} rounds:")
        print(f"  Tresora2CL -e -folder (each file staged, fsync'd, plaintext shredded): {statistics.median(ct):7.3f} s")
        print(f"  ccrypt -e -r (in place, no fsync, no shredding):                       {statistics.median(cc):7.3f} s")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if ratio <= 1.2 else 1


if __name__ == "__main__":
    sys.exit(main())
