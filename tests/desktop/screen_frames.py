"""Finding a sprite's frames on screenshots of an X display, for the tests that watch image viewers
we did not write show SPR files (qimgv, Eye of GNOME)."""

import subprocess


def reader_frames(tool, sprite):
    """The frames as the project's reader gives them (printed by the dump tool): for each, its
    width, height and opaque pixels as (x, y, RGB bytes)."""
    out = subprocess.run([tool, sprite], check=True, capture_output=True, text=True).stdout.split("\n")
    table = bytes.fromhex(out[0].split()[1])
    frames = []
    for line in out[1:]:
        if line:
            _, w, h, indexes = line.split()
            w, h, indexes = int(w), int(h), bytes.fromhex(indexes)
            opaque = [(i % w, i // w, table[3 * p: 3 * p + 3]) for i, p in enumerate(indexes) if p != 0]
            frames.append((w, h, opaque))
    return frames


def take_screenshot(path):
    """The whole display as a PNG at `path`; returns (width, height, RGB bytes)."""
    png = subprocess.run(["sh", "-c", "xwd -root -silent | convert xwd:- png:-"], check=True, capture_output=True).stdout
    with open(path, "wb") as f:
        f.write(png)
    rgb = subprocess.run(["convert", path, "-format", "%w %h\n", "-write", "info:-", "rgb:-"], check=True,
                         capture_output=True).stdout
    head, _, pixels = rgb.partition(b"\n")
    w, h = map(int, head.split())
    return w, h, pixels


def find_frame(frames, screen_w, pixels):
    """The first frame whose opaque pixels all appear on the screen at some position, at its true
    size and in the reader's colours, as (frame number from 1, x, y); None when no frame is on it."""
    for k, (_, _, opaque) in enumerate(frames):
        x0, y0, first = opaque[0]
        at = pixels.find(first)
        while at >= 0:
            if at % 3 == 0:
                sx, sy = (at // 3) % screen_w - x0, (at // 3) // screen_w - y0
                if sx >= 0 and sy >= 0 and all(
                        pixels[3 * ((sy + y) * screen_w + sx + x): 3 * ((sy + y) * screen_w + sx + x) + 3] == c
                        for x, y, c in opaque):
                    return k + 1, sx, sy
            at = pixels.find(first, at + 1)
    return None
