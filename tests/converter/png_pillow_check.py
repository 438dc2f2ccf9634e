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
    run("-q", "--form", "sheet-png", "--max-sheet", "100", "--fps", "8", "--out-dir", out + "/pages", sprite)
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
        assert [f["index"] for f in index["frames"]] == list(range(len(frames)))
        assert all(f["duration"] == 1000 for f in index["frames"]), index["frames"]
        for entry, name in zip(index["frames"], frames):
            assert entry["filename"] + ".png" == name, (entry["filename"], name)
            r = entry["frame"]
            cell = sheet.crop((r["x"], r["y"], r["x"] + r["w"], r["y"] + r["h"]))
            frame = Image.open(out + "/png/" + name)
            assert cell.size == (frame.width * scale, frame.height * scale)
            assert indexes(cell) == indexes(frame.resize(cell.size, Image.NEAREST)), (folder, name)
    # --max-sheet: pages no larger than the limit, one JSON listing them (Phaser 3's multiatlas),
    # every frame once, in frame order, on its page.
    index = json.load(open(f"{out}/pages/{stem}.json"))
    textures = index["textures"]
    images = [t["image"] for t in textures]
    assert len(textures) > 1 and images == [f"{stem}-{p:02d}.png" for p in range(1, len(textures) + 1)], images
    assert sorted(os.listdir(out + "/pages")) == sorted(images + [stem + ".json"])
    listed = [e for t in textures for e in t["frames"]]
    assert [e["index"] for e in listed] == list(range(len(frames)))
    assert all(e["duration"] == 125 for e in listed), listed
    for t in textures:
        page = Image.open(f"{out}/pages/{t['image']}")
        assert page.mode == "P" and max(page.size) <= 100, page.size
        assert [t["size"]["w"], t["size"]["h"]] == list(page.size)
        for entry in t["frames"]:
            r = entry["frame"]
            cell = page.crop((r["x"], r["y"], r["x"] + r["w"], r["y"] + r["h"]))
            assert indexes(cell) == indexes(Image.open(out + "/png/" + frames[entry["index"]])), entry["filename"]
print("ok:", len(frames), "frames")
