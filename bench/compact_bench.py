#!/usr/bin/env python3
"""Sizes and whole-process times of the compact GIF and WebP forms against gifsicle -O3,
ImageMagick's -layers Optimize and img2webp -lossless, side by side: the commands of one
comparison run interleaved, round after round, each figure the median of the rounds.

usage: compact_bench.py PELLMIRE_EXPORT [ROUNDS] [EXPORT_BENCH]

Sizes on the three samples, the 400-frame sprite of 100 x 120 (converter_bench.py's) and 50
generated sprite-like animations (several sizes, frame counts and seeds): --compact against
gifsicle -O3 and ImageMagick, both run on the plain animation, every sprite's ratio to gifsicle
and the totals; WebP (anim-webp) against the compact GIF and img2webp -lossless of the same PNG
frames. Times on the 400-frame sprite: --compact against gifsicle -O3 and ImageMagick on the plain
animation, anim-webp against img2webp. With EXPORT_BENCH (build with -DPELLMIRE_BENCH=ON), the
compact LZW encoder against giflib's EGifPutLine on one core, on distinct sprite-like frames.
Every figure is printed against its target."""
import glob
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tools"))
from spr_file import spr, sprite_frame  # noqa: E402

exe = os.path.abspath(sys.argv[1])
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
export_bench = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
samples = os.path.join(here, "..", "samples")


def sh(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def timed(cmd):
    t = time.perf_counter()
    sh(*cmd)
    return time.perf_counter() - t


def verdict(ok):
    return "met" if ok else "NOT MET"


def compare(title, entries):
    times = {name: [] for name, _ in entries}
    for _ in range(rounds):
        for name, cmd in entries:
            times[name].append(timed(cmd))
    medians = {name: statistics.median(t) for name, t in times.items()}
    print(f"\n{title} (medians of {rounds} interleaved rounds)")
    for name, m in medians.items():
        print(f"  {name:<52} {m * 1000:9.1f} ms")
    return medians


work = tempfile.mkdtemp(prefix="pellmire-compact-bench-")
try:
    sprites = {os.path.basename(p)[:-4]: p for p in sorted(glob.glob(os.path.join(samples, "*.spr")))}
    big = os.path.join(work, "walk400.spr")
    with open(big, "wb") as f:
        f.write(spr([sprite_frame(100, 120, k, 0) for k in range(400)]))
    sprites["400 frames 100x120"] = big
    generated = []
    for i in range(50):
        w, h = (24, 32, 40, 64, 96)[i % 5], (32, 48, 40, 64, 80)[i // 5 % 5]
        path = os.path.join(work, f"gen{i:02d}.spr")
        with open(path, "wb") as f:
            f.write(spr([sprite_frame(w, h, k, i * 7) for k in range(8 + (i * 5) % 25)]))
        generated.append(path)
        sprites[f"gen{i:02d}"] = path

    sizes = {}
    for name, path in sprites.items():
        d = os.path.join(work, "out", name.replace(" ", "_"))
        os.makedirs(os.path.join(d, "png"))
        sh(exe, "-q", "--form", "anim-transparent", path, f"{d}/plain.gif")
        sh(exe, "-q", "--compact", "--form", "anim-transparent", path, f"{d}/compact.gif")
        sh("gifsicle", "-O3", f"{d}/plain.gif", "-o", f"{d}/gifsicle.gif")
        sh("convert", f"{d}/plain.gif", "-layers", "Optimize", f"{d}/im.gif")
        sh(exe, "-q", "--form", "anim-webp", path, f"{d}/anim.webp")
        sh(exe, "-q", "--form", "all-png", path, f"{d}/png/f.png")
        pngs = sorted(glob.glob(f"{d}/png/f-*.png"))
        sh("img2webp", "-lossless", "-d", "1000", *pngs, "-o", f"{d}/img2webp.webp")
        sizes[name] = {k: os.path.getsize(f"{d}/{f}") for k, f in (
            ("plain", "plain.gif"), ("compact", "compact.gif"), ("gifsicle", "gifsicle.gif"), ("im", "im.gif"),
            ("webp", "anim.webp"), ("img2webp", "img2webp.webp"))}

    cols = ("plain", "compact", "gifsicle", "im", "webp", "img2webp")
    print("bytes: plain anim-transparent, --compact, gifsicle -O3, ImageMagick -layers Optimize, anim-webp, img2webp -lossless")
    print(f"  {'':<22}" + "".join(f"{c:>12}" for c in cols) + f"{'compact/gifsicle':>18}")
    for name, s in sizes.items():
        if name.startswith("gen"):
            continue
        print(f"  {name:<22}" + "".join(f"{s[c]:>12,}" for c in cols) + f"{s['compact'] / s['gifsicle']:>18.3f}")
    gen = {c: sum(sizes[n][c] for n in sizes if n.startswith("gen")) for c in cols}
    print(f"  {'50 generated, total':<22}" + "".join(f"{gen[c]:>12,}" for c in cols) + f"{gen['compact'] / gen['gifsicle']:>18.3f}")
    total = {c: sum(s[c] for s in sizes.values()) for c in cols}
    print(f"  {'everything, total':<22}" + "".join(f"{total[c]:>12,}" for c in cols) + f"{total['compact'] / total['gifsicle']:>18.3f}")
    worst = max(sizes, key=lambda n: sizes[n]["compact"] / sizes[n]["gifsicle"])
    worst_ratio = sizes[worst]["compact"] / sizes[worst]["gifsicle"]
    print(f"  largest ratio to gifsicle: {worst} {worst_ratio:.3f}")
    print(f"target: in all no larger than gifsicle -O3: {total['compact'] / total['gifsicle']:.4f} "
          f"({verdict(total['compact'] <= total['gifsicle'])})")
    over = sorted((n for n in sizes if sizes[n]["compact"] > 1.05 * sizes[n]["gifsicle"]),
                  key=lambda n: -sizes[n]["compact"] / sizes[n]["gifsicle"])
    print(f"target: no animation more than 5 % larger than gifsicle's: {len(over)} over "
          f"({verdict(not over)})" + "".join(
              f"\n    {n}: {sizes[n]['compact']:,} / {sizes[n]['gifsicle']:,} = {sizes[n]['compact'] / sizes[n]['gifsicle']:.3f}"
              for n in over))

    d = os.path.join(work, "out", "400_frames_100x120")
    # The converter syncs a file that replaces one before it takes its name (every round after the
    # first replaces its file), which the other tools do not: the same run into a folder in
    # memory shows what that sync costs.
    shm = tempfile.mkdtemp(prefix="pellmire-compact-bench-", dir="/dev/shm") if os.path.isdir("/dev/shm") else None
    entries = [
        ("pellmire-export --compact --form anim-transparent", [exe, "-q", "--compact", "--form", "anim-transparent", big, f"{work}/c.gif"]),
        ("gifsicle -O3 on the plain animation", ["gifsicle", "-O3", f"{d}/plain.gif", "-o", f"{work}/g.gif"]),
        ("convert plain -layers Optimize", ["convert", f"{d}/plain.gif", "-layers", "Optimize", f"{work}/i.gif"]),
    ]
    if shm:
        entries.append(("  the same, written into /dev/shm (no disk to sync)",
                        [exe, "-q", "--compact", "--form", "anim-transparent", big, f"{shm}/c.gif"]))
    try:
        m = compare("400 frames of 100 x 120: the compact animation", entries)
    finally:
        if shm:
            shutil.rmtree(shm, ignore_errors=True)
    ours = m["pellmire-export --compact --form anim-transparent"]
    over_gifsicle = m["gifsicle -O3 on the plain animation"] / ours
    over_im = m["convert plain -layers Optimize"] / ours
    print(f"target: at least 10 x faster than gifsicle -O3: {over_gifsicle:.1f} x ({verdict(over_gifsicle >= 10)})")
    print(f"target: at least 5 x faster than ImageMagick: {over_im:.1f} x ({verdict(over_im >= 5)})")
    if export_bench:
        out = subprocess.run([export_bench, "--benchmark_filter=BM_(CompactLzw|CompactLzwGreedy|Giflib)/Sprite",
                              f"--benchmark_repetitions={rounds}", "--benchmark_report_aggregates_only=true",
                              "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
        speed = {b["run_name"]: b["bytes_per_second"] for b in json.loads(out)["benchmarks"]
                 if b.get("aggregate_name") == "median"}
        print(f"\ncompact LZW on one core, distinct frames (medians of {rounds} repetitions, MB/s)")
        for frames in ("Sprite100x120", "Sprite512x512"):
            ours, greedy, giflib = (speed[f"BM_{k}/{frames}"] for k in ("CompactLzw", "CompactLzwGreedy", "Giflib"))
            print(f"  {frames}: compact forms' encoder {ours / 1e6:.0f}, greedy strings alone {greedy / 1e6:.0f}, "
                  f"giflib {giflib / 1e6:.0f}")
            print(f"target: at least 3 x giflib's EGifPutLine ({frames}): {ours / giflib:.1f} x ({verdict(ours >= 3 * giflib)}); "
                  f"greedy strings alone {greedy / giflib:.1f} x")
    pngs = sorted(glob.glob(f"{d}/png/f-*.png"))
    m = compare("400 frames of 100 x 120: animated WebP", [
        ("pellmire-export --form anim-webp", [exe, "-q", "--form", "anim-webp", big, f"{work}/a.webp"]),
        ("img2webp -lossless of the PNG frames", ["img2webp", "-lossless", "-d", "1000", *pngs, "-o", f"{work}/b.webp"]),
    ])
    print(f"  img2webp / anim-webp: {m['img2webp -lossless of the PNG frames'] / m['pellmire-export --form anim-webp']:.1f} x")
finally:
    shutil.rmtree(work, ignore_errors=True)
