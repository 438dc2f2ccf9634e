#!/usr/bin/env python3
"""Sheets and frames large enough to be compressed in many pieces side by side, read back by Pillow.

Writes a sprite of 48 frames of different sizes, makes its sheet-png at scale 1 and 3 with -j 1
and with -j 8, and checks: the two files are the same bytes; Pillow reads the sheet as an
indexed image; every cell holds its frame's indexes, enlarged pixel for pixel, and index 0 in the
rest of the cell. Likewise frame 2 as a png at scale 8."""
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from spr_file import spr  # noqa: E402

exe = sys.argv[1]


def frame(k):
    # Odd sizes, so that neither rows nor cells line up with the compressor's pieces.
    w, h = 97 - k % 5, 61 - k % 3
    return w, h, bytes((x * 3 + y * 5 + k) % 251 if (x + y + k) % 9 else 0 for y in range(h) for x in range(w))


frames = [frame(k) for k in range(48)]
with tempfile.TemporaryDirectory() as out:
    sprite = os.path.join(out, "big.spr")
    with open(sprite, "wb") as f:
        f.write(spr(frames))
    for scale in (1, 3):
        files = []
        for threads in (1, 8):
            path = os.path.join(out, f"s{scale}-{threads}.png")
            subprocess.run([exe, "-q", "-j", str(threads), "--form", "sheet-png", "--scale", str(scale), sprite, path],
                           check=True)
            with open(path, "rb") as f:
                files.append(f.read())
        assert files[0] == files[1], f"scale {scale}: -j 8 wrote other bytes than -j 1"
        sheet = Image.open(os.path.join(out, f"s{scale}-1.png"))
        assert sheet.mode == "P" and sheet.info.get("transparency") == 0, (sheet.mode, sheet.info)
        assert (sheet.width + 1) * sheet.height > 2 * 128 * 1024, "too small for several pieces"
        index = json.load(open(os.path.join(out, f"s{scale}-1.json")))
        cw, ch = max(w for w, _, _ in frames) * scale, max(h for _, h, _ in frames) * scale
        data = sheet.tobytes()
        assert len(index["frames"]) == len(frames)
        for entry, (w, h, pixels) in zip(index["frames"], frames):
            r = entry["frame"]
            assert (r["w"], r["h"]) == (w * scale, h * scale), (entry, w, h)
            for y in range(ch):
                at = (r["y"] + y) * sheet.width + r["x"]
                row = pixels[(y // scale) * w:(y // scale + 1) * w] if y < h * scale else b""
                want = bytes(v for v in row for _ in range(scale)).ljust(cw, b"\0")
                assert data[at:at + cw] == want, (scale, entry["number"], y)
    files = []
    for threads in (1, 8):
        path = os.path.join(out, f"f-{threads}.png")
        subprocess.run([exe, "-q", "-j", str(threads), "--form", "png", "--frame", "2", "--scale", "8", sprite, path],
                       check=True)
        with open(path, "rb") as f:
            files.append(f.read())
    assert files[0] == files[1], "png: -j 8 wrote other bytes than -j 1"
    big = Image.open(os.path.join(out, "f-1.png"))
    w, h, pixels = frames[1]
    assert big.mode == "P" and big.size == (w * 8, h * 8) and (big.width + 1) * big.height > 2 * 128 * 1024
    want = b"".join(bytes(v for v in pixels[y * w:(y + 1) * w] for _ in range(8)) * 8 for y in range(h))
    assert big.tobytes() == want, "png: the frame's indexes"
print("ok")
