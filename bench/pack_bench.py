#!/usr/bin/env python3
"""Whole-process timings of pellmire-pack, side by side with Pillow only reading the same files
(Image.open(...).load() on each, in one Python process): 2,000 indexed PNG frames of 100 x 120 in
a folder, and one 4096 x 4096 sheet of 1,024 frames of 128 x 128 with its JSON atlas. The inputs
are pellmire-export's all-png and sheet-png files of generated sprites. Commands run interleaved,
round after round; each figure is the median of the rounds.

usage: [BENCH_DIR=FOLDER] pack_bench.py PELLMIRE_PACK PELLMIRE_EXPORT [ROUNDS]"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from spr_file import spr  # noqa: E402

pack, export = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
cpus = len(os.sched_getaffinity(0))


def figure_frame(w, h, k):
    """A figure on a transparent background that moves from frame to frame, made row by row."""
    rows = []
    cx = w // 2 + (k * 3) % (w // 4) - w // 8
    cy = h // 2
    for y in range(h):
        dy = y - cy
        reach = (w * w) // 3 - dy * dy
        row = bytearray(w)
        if reach > 0:
            half = int((reach / 4) ** 0.5)
            x0, x1 = max(cx - half, 0), min(cx + half, w)
            for x in range(x0, x1):
                row[x] = 1 + ((x // 3 + y // 4 + k) % 40) + ((x * y + k) % 7) * 30
        rows.append(bytes(row))
    return (w, h, b"".join(rows))


def timed(cmd):
    t = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t


def compare(title, entries):
    times = {name: [] for name, _ in entries}
    for _ in range(rounds):
        for name, cmd in entries:
            times[name].append(timed(cmd))
    medians = {name: statistics.median(t) for name, t in times.items()}
    print(f"\n{title}")
    slowest = max(medians.values())
    for name, m in medians.items():
        print(f"  {name:<50} {m * 1000:9.1f} ms   {slowest / m:6.2f} x")
    return medians


pillow = (sys.executable, "-c",
          "import sys\nfrom PIL import Image\nfor p in sys.argv[1:]: Image.open(p).load()")

work = tempfile.mkdtemp(prefix="pellmire-pack-bench-", dir=os.environ.get("BENCH_DIR"))
try:
    print(f"pellmire-pack whole-process benchmarks, {cpus} CPUs, medians of {rounds} interleaved rounds")
    frames = os.path.join(work, "frames")
    os.mkdir(frames)
    with open(os.path.join(work, "frames.spr"), "wb") as f:
        f.write(spr([figure_frame(100, 120, k) for k in range(2000)]))
    subprocess.run([export, "-q", "--form", "all-png", os.path.join(work, "frames.spr"), frames + "/f.png"], check=True)
    pngs = sorted(os.path.join(frames, n) for n in os.listdir(frames))
    out = os.path.join(work, "out.spr")
    compare("2,000 indexed PNG frames of 100 x 120 (a folder)", [
        (f"pellmire-pack OUT.spr FOLDER (-j {cpus})", [pack, "-q", out, frames]),
        ("pellmire-pack -j 1", [pack, "-q", "-j", "1", out, frames]),
        ("Pillow: Image.open(p).load() on each", [*pillow, *pngs]),
    ])

    with open(os.path.join(work, "sheet.spr"), "wb") as f:
        f.write(spr([figure_frame(128, 128, k) for k in range(1024)]))
    sheet = os.path.join(work, "sheet.png")
    subprocess.run([export, "-q", "--form", "sheet-png", os.path.join(work, "sheet.spr"), sheet], check=True)
    size = subprocess.run(["identify", "-format", "%wx%h", sheet], capture_output=True, text=True).stdout
    compare(f"one {size} sheet PNG of 1,024 frames of 128 x 128 with its JSON atlas", [
        ("pellmire-pack OUT.spr sheet.json", [pack, "-q", out, os.path.join(work, "sheet.json")]),
        ("Pillow: Image.open(sheet).load()", [*pillow, sheet]),
    ])
    compare("starting the process", [
        ("pellmire-pack --version", [pack, "--version"]),
        ("python3 -c 'from PIL import Image'", [sys.executable, "-c", "from PIL import Image"]),
    ])
finally:
    shutil.rmtree(work, ignore_errors=True)
