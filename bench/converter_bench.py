#!/usr/bin/env python3
"""Whole-process timings of pellmire-export, side by side: one --out-dir run against one process
per file, -j N against -j 1, and ImageMagick and Pillow writing the same files. Commands of one
comparison run interleaved, round after round; each figure is the median of the rounds.

usage: [BENCH_DIR=FOLDER] [BENCH_MEMORY=FOLDER] [BENCH_BASELINE=PELLMIRE_EXPORT] [BENCH_ONLY=GROUP,...]
       converter_bench.py PELLMIRE_EXPORT [ROUNDS]

BENCH_ONLY picks comparisons by group (default: all of them): files (2,000 small sprites, one run
against one process per file), disk (the same 2,000 into a fresh folder on disk against memory,
and replacing 2,000 files against BENCH_BASELINE, an older converter, when given), threads (-j N
against -j 1 on one large sprite), big (a 2,000-frame sprite of 180 x 180 and a 500-frame sheet,
-j N against -j 1), floor (the 400-frame sprite against the serial floor of its run), peers (one
animation against ImageMagick and Pillow), png (all-png and sheet-png against Pillow).

BENCH_DIR is where the files go (default the temp folder: on this machine the system disk);
BENCH_MEMORY the memory side of the disk group (default /dev/shm)."""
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
cpus = len(os.sched_getaffinity(0))
groups = {"files", "disk", "threads", "big", "floor", "peers", "png"}
chosen = set(filter(None, os.environ.get("BENCH_ONLY", ",".join(groups)).split(",")))
if not chosen <= groups:
    sys.exit(f"BENCH_ONLY: groups are {', '.join(sorted(groups))}")


def big_frame(w, h, k, rows):
    """A figure on a transparent background, as sprite_frame, made row by row from a few
    precomputed rows: 2,000 frames of 180 x 180 in seconds, each packing well under 32767 bytes."""
    cx = w // 2 + (k * 3) % (w // 4) - w // 8
    a, b = w * 0.42, h * 0.47
    out = bytearray()
    for y in range(h):
        dy = (y - h / 2) / b
        half = int(a * max(0.0, 1 - dy * dy) ** 0.5) if abs(dy) < 1 else 0
        x0, x1 = max(0, cx - half), min(w, cx + half)
        row = rows[(k + y) % len(rows)]
        out += bytes(x0) + row[x0:x1] + bytes(w - x1)
    return (w, h, bytes(out))


def big_rows(w, count=97):
    return [bytes(1 + ((x // 3 + y // 4) % 40) + ((x * y) % 7) * 30 for x in range(w)) for y in range(count)]


def noise_frame(w, h, k):
    import random
    r = random.Random(k)
    return (w, h, bytes(r.randrange(1, 256) for _ in range(w * h)))


def timed(cmd, setup=None):
    if setup:
        setup()
    t = time.perf_counter()
    subprocess.run(cmd, shell=isinstance(cmd, str), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t


def compare(title, entries):
    """entries: (name, command, setup) run interleaved; returns the medians by name."""
    times = {name: [] for name, _, _ in entries}
    for _ in range(rounds):
        for name, cmd, setup in entries:
            times[name].append(timed(cmd, setup))
    medians = {name: statistics.median(t) for name, t in times.items()}
    print(f"\n{title}")
    base = max(medians.values())
    for name, m in medians.items():
        print(f"  {name:<48} {m * 1000:9.1f} ms   {base / m:6.1f} x")
    return medians


def print_ratios(ratios):
    print("\nratios (how many times faster pellmire-export is, or as named):")
    for k, v in ratios.items():
        print(f"  {k:<52} {v:6.1f} x")


def fresh(path, settled=False):
    """A fresh folder before each run; `settled`: with the removal of the last run's files on the
    disk, so that a run does not share the disk with the writing out of the one before."""
    def setup():
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        if settled:
            os.sync()
    return setup


# BENCH_DIR: where the files go (/dev/shm leaves out the disk: its syncs cost nothing there).
work = tempfile.mkdtemp(prefix="pellmire-bench-", dir=os.environ.get("BENCH_DIR"))
try:
    print(f"pellmire-export whole-process benchmarks, {cpus} CPUs, medians of {rounds} interleaved rounds")
    # 2,000 files of 10 small frames in nested folders.
    src = os.path.join(work, "src")
    for i in range(2000 if chosen & {"files", "disk"} else 0):
        d = os.path.join(src, f"set{i % 10}", f"group{i % 7}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"s{i}.spr"), "wb") as f:
            f.write(spr([sprite_frame(24, 32, k, i) for k in range(10)]))
    dirs = sorted({os.path.relpath(os.path.join(r), src) for r, _, _ in os.walk(src)})
    out = os.path.join(work, "out")

    def tree():
        shutil.rmtree(out, ignore_errors=True)
        for d in dirs:
            os.makedirs(os.path.join(out, d), exist_ok=True)
    ratios = {}
    for form in ("anim-transparent", "gif89a") if "files" in chosen else ():
        m = compare(f"2,000 files of 10 frames of 24 x 32 to {form}", [
            ("one --out-dir run, -j " + str(cpus), [exe, "-q", "--form", form, "--out-dir", out, src], fresh(out)),
            (f"xargs -P{cpus}, one process per file",
             f"cd {src} && find . -name '*.spr' -print0 | xargs -0 -P{cpus} -I{{}} {exe} --form {form} {{}} {out}/{{}}.gif",
             tree),
        ])
        ratios[f"2000 files {form}"] = m[f"xargs -P{cpus}, one process per file"] / m["one --out-dir run, -j " + str(cpus)]

    # The same 2,000 files into a fresh folder on disk and in memory, interleaved; then replacing
    # the 2,000 files a run wrote, this converter against an older one.
    if "disk" in chosen:
        memory = tempfile.mkdtemp(prefix="pellmire-bench-", dir=os.environ.get("BENCH_MEMORY", "/dev/shm"))
        baseline = os.environ.get("BENCH_BASELINE")
        try:
            disk_out, memory_out = os.path.join(work, "fresh"), os.path.join(memory, "fresh")
            form = "anim-transparent"
            m = compare(f"2,000 files of 10 frames of 24 x 32 to {form}, one --out-dir run into a fresh folder", [
                (f"on disk ({work})", [exe, "-q", "--form", form, "--out-dir", disk_out, src], fresh(disk_out, True)),
                (f"in memory ({memory})", [exe, "-q", "--form", form, "--out-dir", memory_out, src], fresh(memory_out, True)),
            ])
            ratios["disk against memory, fresh folder (target at most 1.3)"] = m[f"on disk ({work})"] / m[f"in memory ({memory})"]
            kept = os.path.join(work, "kept")
            subprocess.run([exe, "-q", "--form", form, "--out-dir", kept, src], check=True)
            entries = [("this converter, replacing", [exe, "-q", "--form", form, "--out-dir", kept, src], os.sync)]
            if baseline:
                entries.append(("baseline, replacing", [os.path.abspath(baseline), "-q", "--form", form, "--out-dir", kept, src], os.sync))
                entries.insert(1, ("baseline, fresh folder", [os.path.abspath(baseline), "-q", "--form", form, "--out-dir", disk_out, src], fresh(disk_out, True)))
                entries.insert(1, ("this converter, fresh folder", [exe, "-q", "--form", form, "--out-dir", disk_out, src], fresh(disk_out, True)))
            m = compare(f"the 2,000 files on disk, {form}: replacing those of a run, and into a fresh folder", entries)
            if baseline:
                ratios["replacing: baseline against this one (target at least 1.0)"] = (
                    m["baseline, replacing"] / m["this converter, replacing"])
        finally:
            shutil.rmtree(memory, ignore_errors=True)

    # A long sprite of large frames: 2,000 of 180 x 180, and its first 500 as one sheet.
    if "big" in chosen:
        rows = big_rows(180)
        long_frames = [big_frame(180, 180, k, rows) for k in range(2000)]
        long_path, first500 = os.path.join(work, "long.spr"), os.path.join(work, "long500.spr")
        with open(long_path, "wb") as f:
            f.write(spr(long_frames))
        with open(first500, "wb") as f:
            f.write(spr(long_frames[:500]))
        del long_frames
        # The same number of files of one pixel each: what creating and naming 2,000 files in one
        # folder takes, the floor of all-gif89a at any -j.
        tiny = os.path.join(work, "tiny.spr")
        with open(tiny, "wb") as f:
            f.write(spr([(1, 1, bytes((5,)))] * 2000))
        print(f"\n2,000 frames of 180 x 180: a {os.path.getsize(long_path) / 1e6:.1f} MB sprite")
        for name, path, form, target in (("2,000 frames of 180 x 180", long_path, "anim-transparent", 6),
                                         ("2,000 frames of 180 x 180", long_path, "all-gif89a", 6),
                                         ("its first 500 frames", first500, "sheet-png", 4)):
            target_path = os.path.join(out, "x.png" if form == "sheet-png" else "x.gif")
            m = compare(f"{name} to {form}", [
                (f"-j {cpus}", [exe, "-j", str(cpus), "--form", form, path, target_path], fresh(out, True)),
                ("-j 1", [exe, "-j", "1", "--form", form, path, target_path], fresh(out, True)),
            ])
            ratios[f"{name} {form}, -j {cpus} against -j 1 (target at least {target})"] = m["-j 1"] / m[f"-j {cpus}"]
        m = compare("2,000 frames of 1 x 1 to all-gif89a: the 2,000 files alone", [
            (f"-j {cpus}", [exe, "-j", str(cpus), "--form", "all-gif89a", tiny, os.path.join(out, "x.gif")], fresh(out, True)),
            ("-j 1", [exe, "-j", "1", "--form", "all-gif89a", tiny, os.path.join(out, "x.gif")], fresh(out, True)),
        ])

    # One sprite of 400 frames of 100 x 120, and one of 128 noise frames of 180 x 180.
    big = os.path.join(work, "walk.spr")
    with open(big, "wb") as f:
        f.write(spr([sprite_frame(100, 120, k) for k in range(400)]))
    noise = os.path.join(work, "noise.spr")
    with open(noise, "wb") as f:
        f.write(spr([noise_frame(180, 180, k) for k in range(128 if "threads" in chosen else 0)]))
    for name, path in (("400 frames of 100 x 120", big), ("128 noise frames of 180 x 180", noise)) if "threads" in chosen else ():
        for form in ("anim-transparent", "all-gif89a"):
            m = compare(f"{name} to {form}", [
                (f"-j {cpus}", [exe, "-j", str(cpus), "--form", form, path, os.path.join(out, "x.gif")], fresh(out)),
                ("-j 1", [exe, "-j", "1", "--form", form, path, os.path.join(out, "x.gif")], fresh(out)),
            ])
            ratios[f"{name} {form}"] = m["-j 1"] / m[f"-j {cpus}"]

    # The small sprite against what its run cannot do without: starting the process, checking the
    # file and writing a file (a run of the one-frame form), and writing its output's bytes.
    if "floor" in chosen:
        form = "anim-transparent"
        anim = os.path.join(out, "walk.gif")
        os.makedirs(out, exist_ok=True)
        subprocess.run([exe, "-q", "--form", form, big, anim], check=True)
        with open(anim, "rb") as f:
            output = f.read()

        def write_output():
            path = os.path.join(out, "copy.gif")
            t = time.perf_counter()
            with open(path, "wb") as f:
                f.write(output)
            t = time.perf_counter() - t
            os.remove(path)
            return t
        start = "process start, file check, one small file (gif89a, frame 1)"
        m = compare(f"400 frames of 100 x 120 to {form} against its serial floor", [
            (f"{form}, -j {cpus}", [exe, "-j", str(cpus), "--form", form, big, anim], fresh(out)),
            (start, [exe, "-j", str(cpus), "--form", "gif89a", big, os.path.join(out, "one.gif")], None),
        ])
        written = statistics.median(write_output() for _ in range(max(rounds, 5)))
        floor = m[start] + written
        print(f"  {'writing its ' + format(len(output), ',') + ' bytes':<48} {written * 1000:9.1f} ms")
        print(f"  {'the floor: the two together':<48} {floor * 1000:9.1f} ms")
        ratios[f"400 frames {form}: time against its floor (target at most 1.5)"] = m[f"{form}, -j {cpus}"] / floor

    # Peers on the same 400 frames: ImageMagick from BMP frames, Pillow from PNG frames.
    frames = os.path.join(work, "frames")
    if not chosen & {"peers", "png"}:
        print_ratios(ratios)
        sys.exit(0)
    subprocess.run([exe, "-q", "--form", "all-bmp", "--out-dir", frames, big], check=True)
    subprocess.run([exe, "-q", "--form", "all-png", "--out-dir", frames, big], check=True)
    pil_anim = (f"{sys.executable} -c \"import glob; from PIL import Image; "
                f"f=[Image.open(p) for p in sorted(glob.glob('{frames}/walk-*.png'))]; "
                f"f[0].save('{out}/pil.gif', save_all=True, append_images=f[1:], duration=1000, loop=0, transparency=0, disposal=2)\"")
    m = {} if "peers" not in chosen else compare("400 frames of 100 x 120 to one animated GIF", [
        (f"pellmire-export anim-transparent -j {cpus}", [exe, "--form", "anim-transparent", big, os.path.join(out, "a.gif")], fresh(out)),
        ("ImageMagick convert from BMP frames", f"convert -delay 100 -loop 0 -dispose background {frames}/walk-*.bmp {out}/im.gif", fresh(out)),
        ("Pillow save_all from PNG frames", pil_anim, fresh(out)),
    ])
    if m:
        ratios["animation vs ImageMagick"] = m["ImageMagick convert from BMP frames"] / m[f"pellmire-export anim-transparent -j {cpus}"]
        ratios["animation vs Pillow"] = m["Pillow save_all from PNG frames"] / m[f"pellmire-export anim-transparent -j {cpus}"]

    pil_pngs = (f"{sys.executable} -c \"import glob, os; from PIL import Image; "
                f"[Image.open(p).save('{out}/' + os.path.basename(p)[:-4] + '.png', transparency=0) "
                f"for p in sorted(glob.glob('{frames}/walk-*.bmp'))]\"")
    pil_sheet = (f"{sys.executable} -c \"import glob, math; from PIL import Image; "
                 f"f=[Image.open(p) for p in sorted(glob.glob('{frames}/walk-*.bmp'))]; c=math.ceil(math.sqrt(len(f)*1.2)); "
                 f"s=Image.new('P', (100*c, 120*math.ceil(len(f)/c))); s.putpalette(f[0].getpalette()); "
                 f"[s.paste(x, (100*(i%c), 120*(i//c))) for i, x in enumerate(f)]; s.save('{out}/sheet.png', transparency=0)\"")
    if "png" in chosen:
        m = compare("400 frames of 100 x 120 to numbered PNG files", [
            (f"pellmire-export all-png -j {cpus}", [exe, "--form", "all-png", big, os.path.join(out, "p.png")], fresh(out)),
            ("Pillow, one save per frame", pil_pngs, fresh(out)),
        ])
        ratios["all-png vs Pillow"] = m["Pillow, one save per frame"] / m[f"pellmire-export all-png -j {cpus}"]
        m = compare("400 frames of 100 x 120 to one PNG sheet", [
            ("pellmire-export sheet-png", [exe, "--form", "sheet-png", big, os.path.join(out, "s.png")], fresh(out)),
            ("Pillow, paste and save", pil_sheet, fresh(out)),
        ])
        ratios["sheet-png vs Pillow"] = m["Pillow, paste and save"] / m["pellmire-export sheet-png"]
        # The sheets' sizes: Pillow's from the last round (it runs last), ours written once more.
        subprocess.run([exe, "-q", "--form", "sheet-png", big, os.path.join(work, "s.png")], check=True)
        print(f"  sheet sizes: pellmire-export {os.path.getsize(os.path.join(work, 's.png')):,} bytes, "
              f"Pillow {os.path.getsize(os.path.join(out, 'sheet.png')):,} bytes")

    print_ratios(ratios)
finally:
    shutil.rmtree(work, ignore_errors=True)
