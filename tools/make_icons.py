#!/usr/bin/python3
"""Draws the viewer's toolbar and window icons into viewer/icons/ (PNG with alpha), each at its
size and at twice its size for high-density screens (name@2x.png).

Run with Debian's Python and Pillow (python3-pil):  /usr/bin/python3 tools/make_icons.py [FOLDER]

Every icon is drawn at 8 times its size and reduced by area averaging, which gives smooth edges
without the ringing of sharper filters. Nothing depends on the clock or on chance, so a rerun
writes the same pictures.
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

SCALE = 8  # supersampling factor
DENSITY = 1  # device pixels per icon pixel of the file being written: 1, or 2 for the @2x files

# One family of colours for the glyphs: a blue fill that darkens downwards, a dark blue border.
BLUE_TOP, BLUE_BOTTOM, BLUE_EDGE = (96, 146, 208), (44, 88, 150), (22, 44, 78)
GREEN_TOP, GREEN_BOTTOM, GREEN_EDGE = (118, 206, 104), (40, 140, 52), (18, 70, 26)


class Pen:
    """Draws white shapes on a supersampled mask; coordinates are in pixels of the final icon."""

    def __init__(self, size):
        self.size = size
        self.mask = Image.new("L", (size * SCALE, size * SCALE), 0)
        self.draw = ImageDraw.Draw(self.mask)

    def _pt(self, x, y):
        return (x * SCALE, y * SCALE)

    def polygon(self, points, fill=255):
        self.draw.polygon([self._pt(x, y) for x, y in points], fill=fill)

    def rect(self, x0, y0, x1, y1, radius=0.0, fill=255):
        box = [x0 * SCALE, y0 * SCALE, x1 * SCALE - 1, y1 * SCALE - 1]
        if radius > 0:
            self.draw.rounded_rectangle(box, radius=radius * SCALE, fill=fill)
        else:
            self.draw.rectangle(box, fill=fill)

    def ellipse(self, cx, cy, rx, ry, fill=255):
        self.draw.ellipse([(cx - rx) * SCALE, (cy - ry) * SCALE, (cx + rx) * SCALE, (cy + ry) * SCALE], fill=fill)

    def arc(self, cx, cy, r, start, end, width, fill=255):
        """An arc of the given stroke width; angles in degrees, clockwise from 3 o'clock."""
        box = [(cx - r) * SCALE, (cy - r) * SCALE, (cx + r) * SCALE, (cy + r) * SCALE]
        self.draw.arc(box, start, end, fill=fill, width=round(width * SCALE))


def gradient(size, top, bottom):
    """A vertical gradient from `top` to `bottom`, at supersampled size."""
    n = size * SCALE
    column = Image.new("RGBA", (1, n))
    for y in range(n):
        t = y / (n - 1)
        column.putpixel((0, y), tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,))
    return column.resize((n, n))


def dilate(mask, pixels):
    """Grows a mask by `pixels` of the final icon (a square window: at this size the corners of
    a one-pixel border do not show)."""
    return mask.filter(ImageFilter.MaxFilter(2 * round(pixels * SCALE) + 1))


def layer(pen, top, bottom, edge, border=1.0):
    """The glyph on `pen` as an RGBA layer: gradient fill and a dark border around it."""
    n = pen.size * SCALE
    out = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    if border > 0:
        out.paste(Image.new("RGBA", (n, n), edge + (255,)), (0, 0), dilate(pen.mask, border))
    out.paste(gradient(pen.size, top, bottom), (0, 0), pen.mask)
    return out


def reduce(image, size):
    """Area-averages a supersampled RGBA image down to `size` (times DENSITY), with premultiplied
    alpha."""
    return image.convert("RGBa").resize((size * DENSITY, size * DENSITY), Image.BOX).convert("RGBA")


def over(*layers):
    base = layers[0].copy()
    for top in layers[1:]:
        base.alpha_composite(top)
    return base


def blue(pen, border=1.0):
    return layer(pen, BLUE_TOP, BLUE_BOTTOM, BLUE_EDGE, border)


# --- 16 x 16 playback icons ------------------------------------------------------------------


def triangle(pen, base, tip, top=3, bottom=13):
    """A triangle with its upright side at x = `base`, pointing to x = `tip`. Upright edges sit on
    whole pixels, so that they and their border stay sharp after the reduction."""
    pen.polygon([(base, top), (tip, (top + bottom) / 2), (base, bottom)])


def icon_first():
    pen = Pen(16)
    pen.rect(3, 3, 5, 13)
    triangle(pen, 13, 6)
    return reduce(blue(pen), 16)


def icon_prev():
    pen = Pen(16)
    triangle(pen, 11, 4)
    return reduce(blue(pen), 16)


def icon_next():
    pen = Pen(16)
    triangle(pen, 5, 12)
    return reduce(blue(pen), 16)


def icon_last():
    pen = Pen(16)
    triangle(pen, 3, 10)
    pen.rect(11, 3, 13, 13)
    return reduce(blue(pen), 16)


def icon_play():
    pen = Pen(16)
    triangle(pen, 4, 13, 2, 14)
    return reduce(layer(pen, GREEN_TOP, GREEN_BOTTOM, GREEN_EDGE), 16)


def icon_pause():
    pen = Pen(16)
    pen.rect(3, 3, 6, 13)
    pen.rect(10, 3, 13, 13)
    return reduce(blue(pen), 16)


def icon_loop():
    """A ring running clockwise, open at the top right, with the arrowhead at its end."""
    pen = Pen(16)
    cx, cy, mid, width = 8.0, 9.0, 4.6, 1.8
    end = 280.0
    pen.arc(cx, cy, mid + width / 2, -5, end, width)
    a = math.radians(end)
    radial = (math.cos(a), math.sin(a))
    ahead = (-math.sin(a), math.cos(a))  # clockwise, in screen coordinates (y down)
    px, py = cx + mid * radial[0], cy + mid * radial[1]
    pen.polygon([
        (px + 2.7 * radial[0], py + 2.7 * radial[1]),
        (px + 3.6 * ahead[0], py + 3.6 * ahead[1]),
        (px - 2.7 * radial[0], py - 2.7 * radial[1]),
    ])
    return reduce(blue(pen), 16)


def icon_actor():
    pen = Pen(16)
    pen.ellipse(8, 4.5, 2.75, 2.75)
    # Shoulders and body: a rounded block under the head.
    pen.rect(3, 8.5, 13, 15, radius=3.0)
    return reduce(blue(pen), 16)


def icon_sound():
    pen = Pen(16)
    pen.rect(1, 6, 4, 11)
    pen.polygon([(3.5, 6), (7, 3), (7, 14), (3.5, 11)])
    waves = Pen(16)
    waves.arc(7, 8.5, 4.4, -45, 45, 1.2)
    waves.arc(7, 8.5, 7.4, -45, 45, 1.2)
    return reduce(over(blue(pen), blue(waves, border=0.6)), 16)


# --- 32 x 32 file icons ----------------------------------------------------------------------


def icon_open():
    """An open folder: the back with its tab, the front flap tipped forwards."""
    back = Pen(32)
    back.rect(3, 6, 14, 11, radius=1.5)  # tab
    back.rect(3, 8.5, 27, 26, radius=1.5)
    paper = Pen(32)
    paper.polygon([(7, 5), (22, 5), (25, 8), (25, 22), (7, 22)])
    front = Pen(32)
    front.polygon([(7.5, 13), (30, 13), (25, 26), (2.5, 26)])
    back_layer = layer(back, (222, 168, 62), (176, 116, 30), (104, 64, 14))
    paper_layer = layer(paper, (255, 255, 255), (226, 230, 238), (120, 128, 140))
    front_layer = layer(front, (255, 214, 110), (232, 164, 44), (104, 64, 14))
    # Lines of text on the sheet peeking out of the folder.
    lines = Pen(32)
    for y in (8.5, 11):
        lines.rect(10, y, 21, y + 1)
    lines_layer = layer(lines, (150, 164, 186), (150, 164, 186), (0, 0, 0), border=0)
    return reduce(over(back_layer, paper_layer, lines_layer, front_layer), 32)


def icon_file():
    """A diskette: a blue body with a metal shutter at the top and a paper label below."""
    body = Pen(32)
    body.polygon([(4, 5.5), (24.5, 5.5), (28, 9), (28, 27), (4, 27)])
    shutter = Pen(32)
    shutter.rect(9, 4.5, 22, 13, radius=0.8)
    slot = Pen(32)
    slot.rect(17, 6.5, 20, 11)
    label = Pen(32)
    label.rect(7.5, 16.5, 24.5, 27.5, radius=1.0)
    lines = Pen(32)
    for y in (19.5, 22.5):
        lines.rect(10, y, 22, y + 1)
    return reduce(
        over(
            layer(body, (84, 132, 204), (40, 76, 142), (18, 34, 70)),
            layer(shutter, (232, 236, 242), (160, 168, 182), (70, 78, 92)),
            layer(slot, (70, 82, 100), (70, 82, 100), (0, 0, 0), border=0),
            layer(label, (255, 255, 255), (228, 232, 240), (70, 78, 92)),
            layer(lines, (120, 150, 200), (120, 150, 200), (0, 0, 0), border=0),
        ),
        32,
    )


# --- 48 x 48 window icon ---------------------------------------------------------------------

# A small creature in the program's own medium: a palettized sprite on a tile the colour of the
# viewer's display. Every art pixel is 3 x 3 icon pixels, so it stays crisp.
CREATURE = [
    "....oooo....",
    "..oollggoo..",
    ".ollggggggo.",
    ".owwggggwwo.",
    "ogwkggggwkgo",
    "ogwkggggwkgo",
    "ogggggggggdo",
    "oggggmmgggdo",
    ".oddggggddo.",
    "..oooooooo..",
]
CREATURE_COLOURS = {
    "o": (26, 52, 30),
    "l": (180, 240, 150),
    "g": (96, 196, 84),
    "d": (54, 140, 58),
    "w": (255, 255, 255),
    "k": (22, 26, 40),
    "m": (40, 90, 44),
}


def icon_app():
    size = 48
    tile = Pen(size)
    tile.rect(2, 2, 46, 46, radius=8)
    picture = layer(tile, (62, 118, 178), (28, 76, 128), (14, 34, 60), border=1.2)
    art = Image.new("RGBA", (size * SCALE, size * SCALE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(art)
    cell = 3
    left = (size - cell * len(CREATURE[0])) // 2
    top = 7
    # The creature's shadow on the tile.
    bottom = top + cell * len(CREATURE)
    draw.ellipse([(left + 2) * SCALE, (bottom - 3) * SCALE, (left + 34) * SCALE, (bottom + 3) * SCALE],
                 fill=(14, 34, 60, 150))
    for row, text in enumerate(CREATURE):
        for col, key in enumerate(text):
            if key == ".":
                continue
            x = (left + col * cell) * SCALE
            y = (top + row * cell) * SCALE
            draw.rectangle([x, y, x + cell * SCALE - 1, y + cell * SCALE - 1], fill=CREATURE_COLOURS[key] + (255,))
    # A few sparkles on the tile, as pixels of the same grid.
    for sx, sy in ((8, 8), (38, 7), (39, 38), (7, 35)):
        draw.rectangle([sx * SCALE, sy * SCALE, (sx + 2) * SCALE - 1, (sy + 2) * SCALE - 1], fill=(200, 226, 255, 200))
    return reduce(over(picture, art), size)


ICONS = {
    "grf_open.png": icon_open,
    "grf_file.png": icon_file,
    "rep_actor.png": icon_actor,
    "rep_sound.png": icon_sound,
    "rep_first.png": icon_first,
    "rep_prev.png": icon_prev,
    "rep_next.png": icon_next,
    "rep_last.png": icon_last,
    "rep_play.png": icon_play,
    "rep_pause.png": icon_pause,
    "rep_loop.png": icon_loop,
    "app.png": icon_app,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "viewer", "icons")
    os.makedirs(folder, exist_ok=True)
    global DENSITY
    # name.png for ordinary screens and name@2x.png, drawn at twice the pixels, which Qt takes on a
    # screen of device pixel ratio 2.
    for DENSITY, suffix in ((1, ".png"), (2, "@2x.png")):
        for name, draw in ICONS.items():
            draw().save(os.path.join(folder, name[: -len(".png")] + suffix), optimize=True)


if __name__ == "__main__":
    main()
