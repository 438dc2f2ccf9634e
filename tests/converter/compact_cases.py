"""The sprites the compact and WebP forms are checked on: the hard cases of a frame optimiser and
a few sprite-like animations, written as SPR files (tools/spr_file.py).

usage as a module: write_cases(folder) -> the paths written."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from spr_file import spr, sprite_frame  # noqa: E402


def figure(w, h, k, x0=0, y0=0, fw=None, fh=None, colours=(5, 9, 200)):
    """A w x h frame of background with a box of stripes at x0 + k, y0."""
    fw = fw or w // 2
    fh = fh or h // 2
    px = bytearray(w * h)
    for y in range(y0, min(h, y0 + fh)):
        for x in range(x0 + k, min(w, x0 + k + fw)):
            px[y * w + x] = colours[(x + y) % len(colours)]
    return (w, h, bytes(px))


def cases():
    r = random.Random(21)
    out = {}
    # Frames of different sizes and odd widths (the GIF image carries each row's padding): the
    # screen is the largest, and a smaller frame must clear what a larger one drew.
    out["sizes"] = [figure(10, 8, 0, fw=7, fh=8), figure(21, 5, 1), figure(6, 14, 0, fw=6, fh=14),
                    figure(21, 14, 2), figure(3, 3, 0, fw=3, fh=3), figure(21, 14, 0)]
    # A figure that moves over the background: what it leaves must become background again.
    out["moving"] = [figure(24, 16, k * 3 % 13, y0=k % 4) for k in range(10)]
    # Frames identical to the one before, an empty frame, and the first frame again at the end.
    a, b = figure(16, 12, 1), figure(16, 12, 4)
    empty = (16, 12, bytes(16 * 12))
    out["repeats"] = [a, a, a, b, empty, empty, b, a]
    out["empty-first"] = [empty, a, empty]
    # Every one of the 256 indexes in every frame, with a few changes: no index is free to be the
    # opaque form's transparent one.
    base = bytearray(range(256))
    frames = []
    for k in range(5):
        px = bytearray(base)
        for _ in range(k * 3):
            px[r.randrange(256)] = r.randrange(256)
        px[0:4] = bytes((0, 1, 2, 3))
        px[250:256] = bytes(range(250, 256))
        frames.append((16, 16, bytes(px)))
    out["all-colours"] = frames
    # A frame that mostly repeats the one before, with changes in index 0, then a smaller frame:
    # it is disposed to the background with its unchanged pixels transparent, and in the opaque
    # form a decoder may clear it to its transparent index's colour (Pillow does), which must
    # then be the background's.
    big = bytearray((x * 7 + y * 3) % 9 + 1 for y in range(20) for x in range(20))
    changed = bytearray(big)
    for i in range(0, 400, 37):
        changed[i] = 0
    out["disposed-repeat"] = [(20, 20, bytes(big)), (20, 20, bytes(changed)), figure(8, 6, 0, fw=8, fh=6)]
    # Frames of very different shapes: the screen is far larger than any frame.
    out["thin"] = [(300, 1, bytes([7] * 300)), (1, 300, bytes([9] * 300)), (300, 1, bytes(r.randrange(256) for _ in range(300)))]
    # One frame, and a frame using index 1 only (a table of two colours).
    out["single"] = [figure(9, 7, 1, colours=(1,))]
    # Noise with many zeros, which changes everywhere.
    out["noise"] = [(40, 30, bytes(0 if r.random() < 0.3 else r.randrange(256) for _ in range(1200))) for _ in range(4)]
    return out


def write_cases(folder):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for name, frames in cases().items():
        path = os.path.join(folder, name + ".spr")
        with open(path, "wb") as f:
            f.write(spr(frames))
        paths.append(path)
    path = os.path.join(folder, "sprite-like.spr")
    with open(path, "wb") as f:
        f.write(spr([sprite_frame(40, 48, k, 3) for k in range(12)]))
    paths.append(path)
    return paths
