#!/usr/bin/env python3
"""pellmire-pack on inputs made by real tools, its sprites read back by pellmire-export's PNG
frames and Pillow (an image library this project did not write).

- ImageMagick remakes a sprite's frames as indexed PNG (plain and interlaced), 16-bit RGBA PNG,
  GIF, and 8-bit BMP (run-length encoded, as it writes a palette BMP, and uncompressed), each
  with a colour table of its own: --remap gives back the frames.
- Pillow makes RGBA and RGB frames, mapped exactly onto the sprite's palette, and slightly
  changed ones, refused naming the pixels, or mapped with --nearest, which says how many.
- Sheets laid out by Pillow with JSON atlases in the two common forms ("JSON array", with the
  frames out of place order; "JSON hash", trimmed frames, keys not in name order).
- gifsicle optimizes an animation into sub-rectangles with transparency, with each disposal:
  --composite gives the frames ImageMagick's -coalesce gives, as a browser shows them.
- A folder of frames named f1 ... f10 is read in natural order.

usage: pack_real_tools_check.py PELLMIRE_PACK PELLMIRE_EXPORT CONVERT GIFSICLE SPRITE"""
import json
import os
import random
import subprocess
import sys
import tempfile

from PIL import Image

pack, export, convert, gifsicle, sprite = sys.argv[1:6]


def run(*args, code=0):
    r = subprocess.run(list(args), capture_output=True, text=True)
    assert r.returncode == code, (args, r.returncode, r.stderr)
    return r


def frames_of(spr, work, opaque=False):
    """The sprite's frames as Pillow reads its PNG frames: (size, RGBA pixels, index 0 clear)."""
    out = tempfile.mkdtemp(dir=work)
    run(export, "-q", "--form", "all-png", *(["--opaque"] if opaque else []), spr, out + "/f.png")
    frames = []
    for name in sorted(os.listdir(out)):
        img = Image.open(os.path.join(out, name)).convert("RGBA")
        pixels = [p if p[3] else (0, 0, 0, 0) for p in img.getdata()]
        frames.append((img.size, pixels))
    return frames


def pillow_frames(paths, opaque=False):
    """The files as Pillow reads them, in the form frames_of gives."""
    frames = []
    for path in paths:
        img = Image.open(path).convert("RGBA")
        pixels = [(p[0], p[1], p[2], 255) if opaque else p if p[3] else (0, 0, 0, 0) for p in img.getdata()]
        frames.append((img.size, pixels))
    return frames


def check_same(packed, want, what, opaque=False):
    got = frames_of(packed, work, opaque=opaque or want is opaque_frames)
    assert len(got) == len(want), (what, len(got), len(want))
    for k, (a, b) in enumerate(zip(got, want)):
        assert a[0] == b[0], (what, k + 1, a[0], b[0])
        assert a[1] == b[1], (what, k + 1)
    print("ok:", what)


with tempfile.TemporaryDirectory() as work:
    src = os.path.join(work, "src")
    os.mkdir(src)
    run(export, "-q", "--form", "all-png", sprite, src + "/f.png")
    names = sorted(os.listdir(src))
    original = frames_of(sprite, work)
    opaque_frames = frames_of(sprite, work, opaque=True)
    original_bytes = open(sprite, "rb").read()
    palette = [tuple(original_bytes[-1024 + 4 * i:-1024 + 4 * i + 3]) for i in range(256)]
    unique = len(set(palette[1:])) == 255 and palette[0] not in palette[1:]

    # ImageMagick's own files, each with its own colour table.
    kinds = {
        "indexed PNG": ["PNG8:{}.png"],
        "interlaced indexed PNG": ["-interlace", "PNG", "PNG8:{}.png"],
        "16-bit RGBA PNG": ["-depth", "16", "PNG64:{}.png"],
        "GIF": ["{}.gif"],
        "run-length encoded BMP": ["-type", "Palette", "BMP3:{}.bmp"],
        "uncompressed BMP": ["-type", "Palette", "-compress", "None", "BMP3:{}.bmp"],
    }
    for kind, args in kinds.items():
        folder = os.path.join(work, kind.replace(" ", "-"))
        os.mkdir(folder)
        for name in names:
            out = os.path.join(folder, name[:-4])
            run(convert, os.path.join(src, name), *args[:-1], args[-1].format(out))
        packed = os.path.join(work, kind.replace(" ", "-") + ".spr")
        run(pack, "-q", "--palette", sprite, "--remap", packed, folder)
        # Against the files as Pillow reads them. A BMP has no transparency (ImageMagick makes the
        # clear pixels black): the frames are compared opaque.
        bmp = "BMP" in kind
        inputs = sorted(os.path.join(folder, n) for n in os.listdir(folder))
        check_same(packed, pillow_frames(inputs, opaque=bmp), "ImageMagick " + kind + " with --remap", opaque=bmp)
        if not bmp:
            check_same(packed, original, "ImageMagick " + kind + ": the sprite's frames")

    # Pillow's RGBA and RGB frames, matched exactly.
    for mode in ("RGBA", "RGB"):
        folder = os.path.join(work, mode)
        os.mkdir(folder)
        for name in names:
            img = Image.open(os.path.join(src, name))
            (img.convert("RGBA") if mode == "RGBA" else img.convert("RGB")).save(os.path.join(folder, name))
        packed = os.path.join(work, mode + ".spr")
        run(pack, "-q", "--palette", sprite, packed, folder)
        check_same(packed, original if mode == "RGBA" else opaque_frames, "Pillow " + mode + " frames")
        if mode == "RGBA" and unique:
            assert open(packed, "rb").read() == original_bytes, "RGBA frames: not the same bytes"
            print("ok: Pillow RGBA frames give the sprite byte for byte")

    # Five pixels a shade off: refused by place and colour, or the nearest with a count.
    first = os.path.join(work, "RGBA", names[0])
    img = Image.open(first)
    px = img.load()
    changed = []
    for y in range(img.height):
        for x in range(img.width):
            r, g, b, a = px[x, y]
            if a == 255 and len(changed) < 5:
                px[x, y] = (r ^ 1, g, b, a)
                changed.append((x, y, r ^ 1, g, b))
    img.save(first)
    packed = os.path.join(work, "near.spr")
    r = run(pack, "--palette", sprite, packed, os.path.join(work, "RGBA"), code=1)
    x, y, cr, cg, cb = changed[0]
    expected = f"pellmire-pack: {first}: 5 pixels have colours the palette does not hold, the first at ({x}, {y}) #{cr:02x}{cg:02x}{cb:02x}"
    assert r.stderr.startswith(expected), r.stderr
    assert not os.path.exists(packed)
    r = run(pack, "--palette", sprite, "--nearest", packed, os.path.join(work, "RGBA"))
    assert r.stderr == f"pellmire-pack: {first}: 5 pixels took the nearest palette colours\n", r.stderr
    check_same(packed, original, "--nearest maps a shade off back to the palette, and says how many")

    # A sheet laid out by Pillow, frames out of order with gaps, and its atlas in the array form.
    frames = [Image.open(os.path.join(src, n)) for n in names]
    order = list(range(len(frames)))
    random.Random(5).shuffle(order)
    cell_w = max(f.width for f in frames) + 3
    cell_h = max(f.height for f in frames) + 1
    sheet = Image.new("P", (cell_w * 3, cell_h * ((len(frames) + 2) // 3)), 0)
    sheet.putpalette(frames[0].getpalette())
    entries = [None] * len(frames)
    for place, k in enumerate(order):
        x, y = (place % 3) * cell_w + 1, (place // 3) * cell_h
        sheet.paste(frames[k], (x, y))
        w, h = frames[k].size
        entries[k] = {"filename": names[k], "frame": {"x": x, "y": y, "w": w, "h": h}, "rotated": False,
                      "trimmed": False, "spriteSourceSize": {"x": 0, "y": 0, "w": w, "h": h},
                      "sourceSize": {"w": w, "h": h}}
    sheet.save(os.path.join(work, "sheet.png"), transparency=0)
    with open(os.path.join(work, "array.json"), "w") as f:
        json.dump({"frames": entries, "meta": {"image": "sheet.png", "size": {"w": sheet.width, "h": sheet.height}}}, f)
    packed = os.path.join(work, "array.spr")
    run(pack, "-q", packed, os.path.join(work, "array.json"))
    assert open(packed, "rb").read() == original_bytes, "array atlas: not the same bytes"
    print("ok: a Pillow sheet with a JSON array atlas gives the sprite byte for byte")

    # Trimmed RGBA frames on a sheet, in a JSON hash whose keys are not in name order.
    boxes = [f.convert("RGBA").getbbox() for f in frames]
    rgba = Image.new("RGBA", (sum(b[2] - b[0] for b in boxes), max(b[3] - b[1] for b in boxes)), (0, 0, 0, 0))
    hashed, x = {}, 0
    for k, (f, box) in enumerate(zip(frames, boxes)):
        part = f.convert("RGBA").crop(box)
        rgba.paste(part, (x, 0))
        hashed[f"{len(frames) - k:02d}-{names[k]}"] = {
            "frame": {"x": x, "y": 0, "w": part.width, "h": part.height}, "rotated": False, "trimmed": True,
            "spriteSourceSize": {"x": box[0], "y": box[1], "w": part.width, "h": part.height},
            "sourceSize": {"w": f.width, "h": f.height}}
        x += part.width
    rgba.save(os.path.join(work, "trimmed.png"))
    with open(os.path.join(work, "hash.json"), "w") as f:
        json.dump({"frames": hashed, "meta": {"image": "trimmed.png"}}, f)
    packed = os.path.join(work, "hash.spr")
    run(pack, "-q", "--palette", sprite, packed, os.path.join(work, "hash.json"))
    check_same(packed, original, "a JSON hash atlas of trimmed RGBA frames, in the file's order")

    # gifsicle's optimized animation, with each disposal: --composite is what -coalesce shows.
    anim = os.path.join(work, "anim.gif")
    run(export, "-q", "--form", "anim-transparent", sprite, anim)
    optimized = os.path.join(work, "opt.gif")
    run(gifsicle, "-O2", anim, "-o", optimized)
    info = run(gifsicle, "--info", optimized).stdout
    assert len(names) == 1 or " at " in info, "gifsicle made no sub-rectangles:\n" + info
    for disposal in ("asis", "none", "background", "previous"):
        gif = os.path.join(work, f"gif-{disposal}.gif")
        run(gifsicle, "--disposal", disposal, optimized, "-o", gif)
        folder = os.path.join(work, "coalesced-" + disposal)
        os.mkdir(folder)
        run(convert, gif, "-coalesce", "PNG32:" + folder + "/c-%02d.png")
        want = []
        for name in sorted(os.listdir(folder)):
            img = Image.open(os.path.join(folder, name)).convert("RGBA")
            want.append((img.size, [p if p[3] else (0, 0, 0, 0) for p in img.getdata()]))
        packed = os.path.join(work, f"composite-{disposal}.spr")
        run(pack, "-q", "--composite", "--palette", sprite, "--remap", packed, gif)
        check_same(packed, want, f"gifsicle -O2, disposal {disposal}: --composite gives ImageMagick's -coalesce")

    # Natural order: f1 ... f10 (not f1, f10, f2).
    folder = os.path.join(work, "numbered")
    os.mkdir(folder)
    for k in range(10):
        frames[k % len(frames)].save(os.path.join(folder, f"f{k + 1}.png"), transparency=0)
    by_folder, by_list = os.path.join(work, "folder.spr"), os.path.join(work, "list.spr")
    run(pack, "-q", by_folder, folder)
    run(pack, "-q", by_list, *[os.path.join(folder, f"f{k + 1}.png") for k in range(10)])
    assert open(by_folder, "rb").read() == open(by_list, "rb").read(), "folder order"
    print("ok: a folder's frames in natural order")
