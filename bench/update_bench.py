#!/usr/bin/env python3
"""--update over an unchanged folder against the run that converted it: 2,000 sprites of 10
frames in nested folders, converted into a fresh output folder, then run again with --update,
which finds every file up to date. Each figure is the median of the rounds; target: the second
run takes at most 5 % of the first.

usage: update_bench.py PELLMIRE_EXPORT [ROUNDS]

Measured on the disk (the temp folder, or BENCH_DIR) and in memory (/dev/shm) both, for a form
whose file the path names (anim-transparent: nothing is opened) and for a numbered form
(all-gif89a: each sprite's frame count is read to name its files)."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from spr_file import spr, sprite_frame  # noqa: E402

exe = os.path.abspath(sys.argv[1])
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5


def timed(cmd):
    t = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t


def bench(where, parent):
    work = tempfile.mkdtemp(prefix="pellmire-update-bench-", dir=parent)
    try:
        src = os.path.join(work, "src")
        for i in range(2000):
            d = os.path.join(src, f"set{i % 10}", f"group{i % 7}")
            os.makedirs(d, exist_ok=True)
            with open(os.path.join(d, f"s{i}.spr"), "wb") as f:
                f.write(spr([sprite_frame(24, 32, k, i) for k in range(10)]))
        out = os.path.join(work, "out")
        for form in ("anim-transparent", "all-gif89a"):
            first, second = [], []
            for _ in range(rounds):
                shutil.rmtree(out, ignore_errors=True)
                first.append(timed([exe, "-q", "--form", form, "--out-dir", out, src]))
                second.append(timed([exe, "-q", "--update", "--form", form, "--out-dir", out, src]))
            a, b = statistics.median(first), statistics.median(second)
            verdict = "met" if b <= 0.05 * a else "NOT met"
            print(f"  {where:<9} {form:<17} first run {a * 1000:7.1f} ms, --update again {b * 1000:6.1f} ms "
                  f"= {100 * b / a:5.1f} % (target <= 5 %: {verdict})")
    finally:
        shutil.rmtree(work, ignore_errors=True)


print(f"pellmire-export --update, 2,000 sprites of 10 frames of 24 x 32, medians of {rounds} rounds")
bench("disk", os.environ.get("BENCH_DIR"))
if os.path.isdir("/dev/shm"):
    bench("/dev/shm", "/dev/shm")
