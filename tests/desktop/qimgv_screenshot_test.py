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

from screen_frames import find_frame, reader_frames, take_screenshot

SKIP = 77
for tool in ("qimgv", "xwd", "convert"):
    if shutil.which(tool) is None:
        print(f"skipped: {tool} is not installed")
        sys.exit(SKIP)

tool, sprite, screenshot, plugins = sys.argv[1:5]
ours = os.path.realpath(os.path.join(plugins, "imageformats", "libpellmire_spr.so"))
frames = reader_frames(tool, sprite)


def loaded_spr_plugins(pid):
    """The files named libpellmire_spr.so mapped into process `pid`."""
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split()[-1] for line in maps if line.rstrip().endswith("/libpellmire_spr.so")}

with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               QT_QPA_PLATFORM="xcb", QT_PLUGIN_PATH=plugins)
    viewer = subprocess.Popen(["qimgv", os.path.abspath(sprite)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    found = None
    deadline = time.monotonic() + 30
    try:
        while found is None and time.monotonic() < deadline and viewer.poll() is None:
            screen_w, _, pixels = take_screenshot(screenshot)
            found = find_frame(frames, screen_w, pixels)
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
