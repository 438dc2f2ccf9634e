#!/usr/bin/env python3
"""The compact GIF forms and the WebP forms as Chromium shows them (decode_check.mjs).

usage: compact_browser_check.py PELLMIRE_EXPORT SAMPLES_DIR

Over the samples and the hard cases (tests/converter/compact_cases.py): every frame of each
--compact animation and still GIF equal to the plain file's frame, and every frame of anim-webp,
at its time, and the still webp equal to the PNG of that frame. Exits 77 (skipped) when Node,
Chromium or this folder's npm packages (npm ci) are missing."""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "converter"))
from compact_cases import write_cases  # noqa: E402

exe, samples = sys.argv[1], sys.argv[2]
node = shutil.which("node")
if not node or not (os.environ.get("PELLMIRE_CHROMIUM") or shutil.which("chromium")) or \
        not os.path.isdir(os.path.join(here, "node_modules", "playwright-core")):
    print("skipped: needs node, chromium and `npm ci` in tests/browser")
    sys.exit(77)


def run(*args):
    os.makedirs(os.path.dirname(args[-1]), exist_ok=True)
    subprocess.run([exe, "-q", *args], check=True)


with tempfile.TemporaryDirectory() as work:
    checks = []
    for sprite in sorted(glob.glob(os.path.join(samples, "*.spr"))) + write_cases(os.path.join(work, "cases")):
        stem = os.path.basename(sprite)[:-4]
        out = os.path.join(work, stem)
        for form, timing in (("anim-transparent", []), ("anim-opaque", ["--fps", "8", "--loop", "2"]),
                             ("gif89a", []), ("gif87a", [])):
            plain, compact = f"{out}/{form}.gif", f"{out}/{form}-compact.gif"
            run("--form", form, *timing, sprite, plain)
            run("--compact", "--form", form, *timing, sprite, compact)
            checks.append({"name": f"{stem} {form} --compact", "file": compact, "same": plain})
        for opaque in ([], ["--opaque"]):
            run("--form", "all-png", *opaque, sprite, f"{out}/png{len(opaque)}/x.png")
            pngs = sorted(glob.glob(f"{out}/png{len(opaque)}/x-*.png"))
            webp = f"{out}/anim{len(opaque)}.webp"
            run("--form", "anim-webp", "--delay", "7", *opaque, sprite, webp)
            checks.append({"name": f"{stem} anim-webp {' '.join(opaque)}", "file": webp,
                           "frames": [{"png": p, "at": 70 * k} for k, p in enumerate(pngs)]})
            run("--form", "webp", *opaque, sprite, f"{out}/still{len(opaque)}.webp")
            checks.append({"name": f"{stem} webp {' '.join(opaque)}", "file": f"{out}/still{len(opaque)}.webp",
                           "frames": [{"png": pngs[0], "at": 0}]})
    with open(os.path.join(work, "checks.json"), "w") as f:
        json.dump(checks, f)
    sys.exit(subprocess.run([node, os.path.join(here, "decode_check.mjs"), os.path.join(work, "checks.json")]).returncode)
