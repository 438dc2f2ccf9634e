#!/usr/bin/python3
"""Draws the program's icon for the hicolor icon theme at the usual sizes, into
desktop/icons/hicolor/NxN/apps/pellmire.png.

Run with Debian's Python and Pillow (python3-pil):  /usr/bin/python3 desktop/make_hicolor_icons.py [FOLDER]

The picture is the viewer's window icon (tools/make_icons.py), drawn once at its supersampled
size and reduced by area averaging to each size, so the 48 x 48 icon is the window icon itself.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import make_icons  # noqa: E402

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "icons", "hicolor")
    reduce = make_icons.reduce
    make_icons.reduce = lambda image, size: image  # keep the supersampled picture
    try:
        picture = make_icons.icon_app()
    finally:
        make_icons.reduce = reduce
    for size in SIZES:
        out = os.path.join(folder, f"{size}x{size}", "apps")
        os.makedirs(out, exist_ok=True)
        reduce(picture, size).save(os.path.join(out, "pellmire.png"), optimize=True)


if __name__ == "__main__":
    main()
