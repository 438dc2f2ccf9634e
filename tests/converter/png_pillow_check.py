#!/usr/bin/env python3
"""PNG forms read back by Pillow, an image library this program did not write.

Writes all-bmp, all-png, sheet-png and sheet-png --opaque --scale 3 of a sample sprite and checks,
with Pillow only: every PNG frame is indexed, index 0 transparent (or not with --opaque), with the
same palette and the same index at every pixel as the BMP frame (a different writer); each sheet
cell named in the JSON holds its frame, enlarged pixel for pixel."""
import json
import os
import sys
import tempfile

from PIL import Image

exe, sprite = sys.argv[1], sys.argv[2]


def run(*args):
    code = os.spawnv(os.P_WAIT, exe, [exe, *args])
    assert code == 0, (args, code)


def indexes(img):
    return [img.getpixel((x, y)) for y in range(img.height) for x in range(img.width)]


with tempfile.TemporaryDirectory() as out:
    run("-q", "--form", "all-bmp", "--out-dir", out + "/bmp", sprite)
    run("-q", "--form", "all-png", "--out-dir", out + "/png", sprite)
    run("-q", "--form", "sheet-png", "--out-dir", out + "/sheet", sprite)
    run("-q", "--form", "sheet-png", "--opaque", "--scale", "3", "--out-dir", out + "/big", sprite)
    stem = os.path.basename(sprite)[:-4]
    frames = sorted(os.listdir(out + "/png"))
    assert frames and frames == [f[:-4] + ".png" for f in sorted(os.listdir(out + "/bmp"))], frames
    for name in frames:
        png = Image.open(out + "/png/" + name)
        bmp = Image.open(out + "/bmp/" + name[:-4] + ".bmp")
        assert png.mode == "P" and bmp.mode == "P", (png.mode, bmp.mode)
        assert png.info.get("transparency") == 0, png.info
        assert png.size == bmp.size, (name, png.size, bmp.size)
        assert png.getpalette()[:768] == bmp.getpalette()[:768], name
        assert indexes(png) == indexes(bmp), name
    for folder, scale, opaque in (("sheet", 1, False), ("big", 3, True)):
        sheet = Image.open(f"{out}/{folder}/{stem}.png")
        assert sheet.mode == "P"
        assert ("transparency" in sheet.info) == (not opaque), sheet.info
        index = json.load(open(f"{out}/{folder}/{stem}.json"))
        assert index["meta"]["image"] == stem + ".png"
        assert [index["meta"]["size"]["w"], index["meta"]["size"]["h"]] == list(sheet.size)
        assert [f["number"] for f in index["frames"]] == list(range(1, len(frames) + 1))
        for entry, name in zip(index["frames"], frames):
            assert entry["filename"] + ".png" == name, (entry["filename"], name)
            r = entry["frame"]
            cell = sheet.crop((r["x"], r["y"], r["x"] + r["w"], r["y"] + r["h"]))
            frame = Image.open(out + "/png/" + name)
            assert cell.size == (frame.width * scale, frame.height * scale)
            assert indexes(cell) == indexes(frame.resize(cell.size, Image.NEAREST)), (folder, name)
print("ok:", len(frames), "frames")
