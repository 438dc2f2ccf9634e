#!/usr/bin/python3
"""An image viewer we did not write, qimgv (a Qt 5 program), opens an SPR file through the plugin.

    qimgv_screenshot_test.py DUMP_TOOL FILE.spr SCREENSHOT.png PLUGINS     (run under xvfb-run)

Starts qimgv on the file with QT_PLUGIN_PATH at PLUGINS, the build folder's Qt 5 plugins, takes
screenshots of the X display until one of the sprite's frames is on it at its true size, every
opaque pixel in the reader's colour, and keeps the last screenshot at SCREENSHOT.png. Fails when
no frame shows within 30 seconds, or when the SPR plugin qimgv loaded is not the one in PLUGINS
(another of the same name, installed in the system's folder, say). Exits 77 (skipped) when qimgv,
xwd or ImageMagick is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
for tool in ("qimgv", "xwd", "convert"):
    if shutil.which(tool) is None:
        print(f"skipped: {tool} is not installed")
        sys.exit(SKIP)

tool, sprite, screenshot, plugins = sys.argv[1:5]
ours = os.path.realpath(os.path.join(plugins, "imageformats", "libpellmire_spr.so"))


def loaded_spr_plugins(pid):
    """The files named libpellmire_spr.so mapped into process `pid`."""
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split()[-1] for line in maps if line.rstrip().endswith("/libpellmire_spr.so")}

out = subprocess.run([tool, sprite], check=True, capture_output=True, text=True).stdout.split("\n")
table = bytes.fromhex(out[0].split()[1])
frames = []
for line in out[1:]:
    if line:
        _, w, h, indexes = line.split()
        w, h, indexes = int(w), int(h), bytes.fromhex(indexes)
        opaque = [(i % w, i // w, table[3 * p: 3 * p + 3]) for i, p in enumerate(indexes) if p != 0]
        frames.append((w, h, opaque))


def take_screenshot():
    png = subprocess.run(["sh", "-c", "xwd -root -silent | convert xwd:- png:-"], check=True, capture_output=True).stdout
    with open(screenshot, "wb") as f:
        f.write(png)
    rgb = subprocess.run(["convert", screenshot, "-format", "%w %h\n", "-write", "info:-", "rgb:-"], check=True,
                         capture_output=True).stdout
    head, _, pixels = rgb.partition(b"\n")
    w, h = map(int, head.split())
    return w, h, pixels


def find_frame(screen_w, pixels):
    """The first frame whose opaque pixels all appear on the screen at some position, as
    (frame number from 1, x, y); None when no frame is on it."""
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


with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               QT_QPA_PLATFORM="xcb", QT_PLUGIN_PATH=plugins)
    viewer = subprocess.Popen(["qimgv", os.path.abspath(sprite)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    found = None
    deadline = time.monotonic() + 30
    try:
        while found is None and time.monotonic() < deadline and viewer.poll() is None:
            screen_w, _, pixels = take_screenshot()
            found = find_frame(screen_w, pixels)
        loaded = loaded_spr_plugins(viewer.pid) if viewer.poll() is None else set()
    finally:
        viewer.terminate()
        _, errors = viewer.communicate(timeout=10)

if found is None:
    print(f"FAIL: no frame of {sprite} on the screen (qimgv exit {viewer.returncode}); screenshot kept at {screenshot}")
    print(errors.decode(errors="replace")[-2000:])
    sys.exit(1)
if loaded != {ours}:
    print(f"FAIL: qimgv loaded {sorted(loaded)}, not the build's plugin {ours}")
    sys.exit(1)
print(f"qimgv shows frame {found[0]} of {os.path.basename(sprite)} at ({found[1]}, {found[2]}); screenshot at {screenshot}")
