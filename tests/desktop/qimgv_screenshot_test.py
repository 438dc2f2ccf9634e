#!/usr/bin/python3
"""An image viewer we did not write, qimgv (a Qt 5 program), opens an SPR file through the plugin.

    qimgv_screenshot_test.py DUMP_TOOL FILE.spr SCREENSHOT.png     (run under xvfb-run)

Starts qimgv on the file with QT_PLUGIN_PATH at the build folder's Qt 5 plugins (set by CTest),
takes screenshots of the X display until one of the sprite's frames is on it at its true size,
every opaque pixel in the reader's colour, and keeps the last screenshot at SCREENSHOT.png.
Fails when no frame shows within 30 seconds. Exits 77 (skipped) when qimgv, xwd or ImageMagick
is not installed.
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

tool, sprite, screenshot = sys.argv[1:4]
frames = reader_frames(tool, sprite)

with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               QT_QPA_PLATFORM="xcb")
    viewer = subprocess.Popen(["qimgv", os.path.abspath(sprite)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    found = None
    deadline = time.monotonic() + 30
    try:
        while found is None and time.monotonic() < deadline and viewer.poll() is None:
            screen_w, _, pixels = take_screenshot(screenshot)
            found = find_frame(frames, screen_w, pixels)
    finally:
        viewer.terminate()
        _, errors = viewer.communicate(timeout=10)

if found is None:
    print(f"FAIL: no frame of {sprite} on the screen (qimgv exit {viewer.returncode}); screenshot kept at {screenshot}")
    print(errors.decode(errors="replace")[-2000:])
    sys.exit(1)
print(f"qimgv shows frame {found[0]} of {os.path.basename(sprite)} at ({found[1]}, {found[2]}); screenshot at {screenshot}")
