#!/usr/bin/env python3
"""The compact GIF forms and the WebP forms read by programs this project did not write.

usage: compact_decoders_check.py PELLMIRE_EXPORT SAMPLES_DIR

Over the samples and the hard cases (compact_cases.py), for every GIF form: each frame composited
by ImageMagick (convert -coalesce) and by Pillow from the --compact file equals the frame
composited by the same program from the plain file, and the compact file is never larger. For
WebP: every frame of anim-webp decoded by Pillow (libwebp's animation decoder) at its time equals
the PNG of that frame, and so does the still webp decoded by libwebp's dwebp; webpmux -info gives
the frame delays and loop count asked for. Fully transparent pixels compare equal whatever their
colour."""
import glob
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageSequence

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compact_cases import write_cases  # noqa: E402

exe, samples = sys.argv[1], sys.argv[2]
failures = []


def run(*args):
    if len(args) > 1 and args[-1].endswith((".gif", ".png", ".webp")):
        os.makedirs(os.path.dirname(args[-1]), exist_ok=True)
    subprocess.run([exe, "-q", *args], check=True)


def clean(rgba):
    """RGBA bytes with every fully transparent pixel made 0, 0, 0, 0."""
    out = bytearray(rgba)
    for i in range(3, len(out), 4):
        if out[i] == 0:
            out[i - 3:i + 1] = b"\0\0\0\0"
    return bytes(out)


def pillow_frames(path):
    with Image.open(path) as im:
        return [(clean(f.convert("RGBA").tobytes()), f.info.get("duration")) for f in ImageSequence.Iterator(im)]


def magick_frames(path):
    size = subprocess.run(["identify", "-format", "%W %H\n", path], capture_output=True, text=True, check=True)
    w, h = map(int, size.stdout.split()[:2])
    data = subprocess.run(["convert", path, "-coalesce", "rgba:-"], capture_output=True, check=True).stdout
    n = w * h * 4
    return [clean(data[i:i + n]) for i in range(0, len(data), n)]


def check(what, ok):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def same_pictures(name, plain, compact):
    check(f"{name}: compact larger ({os.path.getsize(compact)} > {os.path.getsize(plain)})",
          os.path.getsize(compact) <= os.path.getsize(plain))
    check(f"{name}: ImageMagick", magick_frames(plain) == magick_frames(compact))
    p, c = pillow_frames(plain), pillow_frames(compact)
    check(f"{name}: Pillow ({len(p)} and {len(c)} frames)", [f for f, _ in p] == [f for f, _ in c])


def png_rgba(path, canvas=None):
    """A PNG frame as RGBA, on a transparent canvas of `canvas` (w, h) when given."""
    with Image.open(path) as im:
        im = im.convert("RGBA")
        if canvas and canvas != im.size:
            whole = Image.new("RGBA", canvas, (0, 0, 0, 0))
            whole.paste(im, (0, 0))
            im = whole
        return clean(im.tobytes())


with tempfile.TemporaryDirectory() as work:
    sprites = sorted(glob.glob(os.path.join(samples, "*.spr"))) + write_cases(os.path.join(work, "cases"))
    for sprite in sprites:
        stem = os.path.basename(sprite)[:-4]
        out = os.path.join(work, stem)
        os.makedirs(out)
        for form in ("anim-transparent", "anim-opaque", "gif89a", "gif87a"):
            plain, compact = f"{out}/{form}.gif", f"{out}/{form}-compact.gif"
            run("--form", form, sprite, plain)
            run("--compact", "--form", form, sprite, compact)
            same_pictures(f"{stem} {form}", plain, compact)
        for form in ("all-gif89a", "all-gif87a"):
            run("--form", form, sprite, f"{out}/{form}/x.gif")
            run("--compact", "--form", form, sprite, f"{out}/{form}-compact/x.gif")
            for plain in sorted(glob.glob(f"{out}/{form}/x-*.gif")):
                same_pictures(f"{stem} {form} {os.path.basename(plain)}", plain,
                              plain.replace(f"/{form}/", f"/{form}-compact/"))

        # WebP: every frame at its time against the PNG of that frame.
        for opaque in ([], ["--opaque"]):
            label = f"{stem} anim-webp {' '.join(opaque)}"
            run("--form", "all-png", *opaque, sprite, f"{out}/png{len(opaque)}/x.png")
            pngs = sorted(glob.glob(f"{out}/png{len(opaque)}/x-*.png"))
            webp = f"{out}/anim{len(opaque)}.webp"
            run("--form", "anim-webp", "--fps", "8", "--loop", "3", *opaque, sprite, webp)
            with Image.open(webp) as im:
                canvas = im.size
            decoded = pillow_frames(webp)
            # Frames identical to the one before are merged into its time by libwebp's encoder.
            shown, t = [], 0
            for rgba, duration in decoded:
                shown.append((t, rgba))
                t += duration
            for k, png in enumerate(pngs):
                at = (k * 1000 + 4) // 8  # the frame's start at 8 frames a second, in milliseconds
                frame = [rgba for start, rgba in shown if start <= at][-1]
                check(f"{label} frame {k + 1}", frame == png_rgba(png, canvas))
            info = subprocess.run(["webpmux", "-info", webp], capture_output=True, text=True, check=True).stdout
            # A single frame is written as a still file, which has no loop count.
            check(f"{label} loop count: {info}", "Loop Count : 3" in info or len(pngs) == 1)
            run("--form", "webp", "--frame", "1", *opaque, sprite, f"{out}/still{len(opaque)}.webp")
            subprocess.run(["dwebp", "-quiet", f"{out}/still{len(opaque)}.webp", "-o", f"{out}/still.png"], check=True)
            check(f"{stem} webp {' '.join(opaque)}", png_rgba(f"{out}/still.png") == png_rgba(pngs[0]))

print(f"{len(sprites)} sprites, {len(failures)} failures")
sys.exit(1 if failures else 0)
