#!/usr/bin/python3
"""An image viewer we did not write, Eye of GNOME (a GTK program), shows and plays an SPR file through
the build's gdk-pixbuf loader.

    eog_screenshot_test.py DUMP_TOOL LOADER MIME_XML FILE.spr SCREENSHOT   (run under xvfb-run)

GDK_PIXBUF_MODULE_FILE points at the build folder's loaders cache (set by CTest), which names
LOADER; the MIME type comes from MIME_XML in a database made here. Starts eog on the file and takes
screenshots of the X display until one of the sprite's frames is on it at its true size, every
opaque pixel in the reader's colour, then until another frame is: the animation plays. The two
screenshots are kept as SCREENSHOT-1.png and SCREENSHOT-2.png. LOADER must be mapped into eog.
Fails when no frame shows within 30 seconds or no other frame within 10 more. Exits 77 (skipped)
when eog, xwd, ImageMagick or update-mime-database is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from screen_frames import find_frame, reader_frames, take_screenshot

SKIP = 77
for program in ("eog", "xwd", "convert", "update-mime-database"):
    if shutil.which(program) is None:
        print(f"skipped: {program} is not installed")
        sys.exit(SKIP)

tool, loader, mime_xml, sprite, screenshot = sys.argv[1:6]
frames = reader_frames(tool, sprite)
shots = [screenshot + "-1.png", screenshot + "-2.png"]


def wait_for_frame(viewer, seconds, shot, unlike=None):
    """The first frame found on a screenshot other than frame `unlike`, as find_frame gives it."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and viewer.poll() is None:
        screen_w, _, pixels = take_screenshot(shot)
        found = find_frame(frames, screen_w, pixels)
        if found is not None and found[0] != unlike:
            return found
    return None


with tempfile.TemporaryDirectory() as home:
    os.makedirs(os.path.join(home, "mime", "packages"))
    shutil.copy(mime_xml, os.path.join(home, "mime", "packages"))
    subprocess.run(["update-mime-database", os.path.join(home, "mime")], check=True, capture_output=True)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_DATA_DIRS=home + ":/usr/local/share:/usr/share",
               GSETTINGS_BACKEND="memory", GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    viewer = subprocess.Popen(["eog", os.path.abspath(sprite)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    first = second = None
    mapped = ""
    try:
        first = wait_for_frame(viewer, 30, shots[0])
        if first is not None:
            with open(f"/proc/{viewer.pid}/maps") as maps:
                mapped = maps.read()
            second = wait_for_frame(viewer, 10, shots[1], unlike=first[0])
    finally:
        viewer.terminate()
        _, errors = viewer.communicate(timeout=10)

name = os.path.basename(sprite)
if first is None:
    print(f"FAIL: no frame of {name} on the screen (eog exit {viewer.returncode}); screenshot kept at {shots[0]}")
    print(errors.decode(errors="replace")[-2000:])
    sys.exit(1)
print(f"eog shows frame {first[0]} of {name} at ({first[1]}, {first[2]}); screenshot at {shots[0]}")
if os.path.realpath(loader) not in mapped:
    print(f"FAIL: eog read {name} without {loader}")
    sys.exit(1)
if second is None:
    print(f"FAIL: eog showed frame {first[0]} and no other within 10 seconds; last screenshot at {shots[1]}")
    sys.exit(1)
print(f"eog then shows frame {second[0]} at ({second[1]}, {second[2]}): it plays; screenshot at {shots[1]}")
