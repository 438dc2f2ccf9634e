#!/usr/bin/python3
"""A library we did not write, GdkPixbuf (through Python's GObject bindings), reads SPR files through
the loader built here.

    pixbuf_read_test.py EXPORT LOADER MIME_XML FILE.spr...

GDK_PIXBUF_MODULE_FILE points at the build folder's loaders cache (set by CTest), which names
LOADER; the MIME type comes from MIME_XML in a database made here, as gdk-pixbuf picks its loader
by MIME type. For every file, GdkPixbuf.Pixbuf.new_from_file gives frame 1 equal, pixel for pixel,
to the PNG form of pellmire-export (EXPORT) as gdk-pixbuf's own PNG loader reads it; the
animation gives every frame the same way at 125 ms a frame, around the loop; the same bytes
written to a GdkPixbufLoader in small pieces give the same image; frames of several sizes are drawn
on the largest at its top-left corner; and damaged files are refused with the reason the
converter gives for them. LOADER must be the module mapped into this process. Exits 77 (skipped)
when the bindings or update-mime-database are not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
if shutil.which("update-mime-database") is None:
    print("skipped: update-mime-database is not installed")
    sys.exit(SKIP)

export, loader, mime_xml = sys.argv[1:4]
samples = sys.argv[4:]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import spr_file  # noqa: E402

work = tempfile.TemporaryDirectory()
# gio reads XDG_DATA_DIRS when it is first used, so the MIME database is made before the import.
os.makedirs(os.path.join(work.name, "mime", "packages"))
shutil.copy(mime_xml, os.path.join(work.name, "mime", "packages"))
subprocess.run(["update-mime-database", os.path.join(work.name, "mime")], check=True, capture_output=True)
os.environ["XDG_DATA_DIRS"] = work.name + ":" + os.environ.get("XDG_DATA_DIRS", "/usr/local/share:/usr/share")

try:
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf, GLib
except (ImportError, ValueError) as e:
    print(f"skipped: GdkPixbuf's Python bindings are not installed ({e})")
    sys.exit(SKIP)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def pixels(pixbuf):
    """The pixbuf as (width, height, alpha, RGBA rows without the rowstride's padding)."""
    w, h, stride, n = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
    data = pixbuf.get_pixels()
    return w, h, pixbuf.get_has_alpha(), b"".join(data[y * stride: y * stride + w * n] for y in range(h))


def png_form(path, frame):
    """Frame `frame` of the sprite as the converter's PNG form, read by gdk-pixbuf's PNG loader."""
    out = os.path.join(work.name, "frame.png")
    subprocess.run([export, "--form", "png", "--frame", str(frame), path, out], check=True, capture_output=True)
    return pixels(GdkPixbuf.Pixbuf.new_from_file(out))


def frame_count(path):
    info = subprocess.run([export, "--info", path], check=True, capture_output=True, text=True).stdout
    return int(info.split("\n")[0].split()[1])


def at(ms):
    """A GTimeVal `ms` milliseconds after the epoch."""
    t = GLib.TimeVal()
    t.tv_sec, t.tv_usec = ms // 1000, ms % 1000 * 1000
    return t


for path in samples:
    name = os.path.basename(path)
    count = frame_count(path)
    first = png_form(path, 1)
    check(pixels(GdkPixbuf.Pixbuf.new_from_file(path)) == first, f"{name}: frame 1 differs from the PNG form")
    fmt, w, h = GdkPixbuf.Pixbuf.get_file_info(path)
    check(fmt is not None and fmt.get_name() == "spr" and (w, h) == first[:2], f"{name}: file info {fmt and fmt.get_name()} {w} x {h}")

    # In pieces of 7 bytes, as a program reading a stream hands them over.
    data = open(path, "rb").read()
    pieces = GdkPixbuf.PixbufLoader()
    for i in range(0, len(data), 7):
        pieces.write(data[i:i + 7])
    pieces.close()
    check(pixels(pieces.get_pixbuf()) == first, f"{name}: written in pieces, frame 1 differs")
    check(pieces.get_format().get_name() == "spr", f"{name}: the loader in pieces is {pieces.get_format().get_name()}")

    animation = GdkPixbuf.PixbufAnimation.new_from_file(path)
    check(animation.is_static_image() == (count == 1), f"{name}: static image {animation.is_static_image()} with {count} frames")
    check(pixels(animation.get_static_image()) == first, f"{name}: the static image is not frame 1")
    start = 1_000_000
    it = animation.get_iter(at(start))
    check(it.get_delay_time() == (125 if count > 1 else -1), f"{name}: delay {it.get_delay_time()}")
    for k in range(1, count + 2):  # one frame past the last: frame 1 again
        ms = start + (k - 1) * 125 + 60
        it.advance(at(ms))
        expected = png_form(path, (k - 1) % count + 1) if count > 1 else first
        check(pixels(it.get_pixbuf()) == expected, f"{name}: the animation at {ms - start} ms is not frame {(k - 1) % count + 1}")
        if count > 1:
            check(it.get_delay_time() == 65, f"{name}: {it.get_delay_time()} ms left of a frame 60 ms in")
    print(f"ok: {name}: frame 1 and {count} animation frames equal the PNG form")

# Frames of several sizes: each on an image of the largest width and height, at its top-left
# corner, the rest transparent; the still image is frame 1 at its own size.
mixed = os.path.join(work.name, "mixed.spr")
with open(mixed, "wb") as f:
    f.write(spr_file.spr([(3, 2, bytes([1, 2, 3, 4, 5, 6])), (2, 5, bytes([7] * 10))]))
animation = GdkPixbuf.PixbufAnimation.new_from_file(mixed)
check((animation.get_width(), animation.get_height()) == (3, 5), "mixed sizes: the animation is not 3 x 5")
check(pixels(animation.get_static_image()) == png_form(mixed, 1), "mixed sizes: the still image is not frame 1")
it = animation.get_iter(at(0))
for k, (fw, fh) in enumerate([(3, 2), (2, 5)]):
    it.advance(at(k * 125))
    w, h, _, rgba = pixels(it.get_pixbuf())
    _, _, _, own = png_form(mixed, k + 1)
    inside = b"".join(rgba[y * w * 4: y * w * 4 + fw * 4] for y in range(fh))
    outside = [rgba[(y * w + x) * 4 + 3] for y in range(h) for x in range(w) if x >= fw or y >= fh]
    check((w, h) == (3, 5) and inside == own and set(outside) <= {0}, f"mixed sizes: frame {k + 1} is not at the top-left corner")

# Damaged files: refused, the message ending in the reason the converter gives (the same reader).
walker = open(samples[0], "rb").read()
damaged = {
    "cut.spr": walker[:len(walker) - 1500],
    "short.spr": walker[:700],
    "wrong.spr": b"SP\x01\x03" + walker[4:],
    "negative.spr": walker[:4] + b"\xfe\xff" + walker[6:],
}
for name, data in damaged.items():
    path = os.path.join(work.name, name)
    with open(path, "wb") as f:
        f.write(data)
    info = subprocess.run([export, "--info", path], capture_output=True, text=True)
    reason = info.stderr.strip().split(": ", 2)[2]
    try:
        GdkPixbuf.Pixbuf.new_from_file(path)
        check(False, f"{name}: read although damaged")
    except GLib.Error as e:
        check(e.message.endswith(": " + reason), f"{name}: '{e.message}' does not give the reason '{reason}'")
        print(f"ok: {name}: {e.message}")
none = os.path.join(work.name, "none.spr")
with open(none, "wb") as f:
    f.write(spr_file.spr([]))
try:
    GdkPixbuf.Pixbuf.new_from_file(none)
    check(False, "none.spr: a sprite of no frames was read")
except GLib.Error as e:
    check(e.message.endswith(": The file holds no frames."), f"none.spr: '{e.message}'")

# The loader that read all this is the build's, not one installed on the system.
maps = open("/proc/self/maps").read()
check(os.path.realpath(loader) in maps, f"{loader} is not loaded in this process")
mapped = {line.split()[-1] for line in maps.split("\n") if "pixbufloader-spr" in line}
check(mapped == {os.path.realpath(loader)}, f"SPR loaders mapped: {mapped}")

if failures:
    print(f"{len(failures)} failure(s)")
    sys.exit(1)
print("GdkPixbuf read every file through the build's loader")
