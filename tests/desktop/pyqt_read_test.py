#!/usr/bin/python3
"""A program we did not write, PyQt's QImageReader and QMovie, reads SPR files through the plugin.

    pyqt_read_test.py 5|6 PLUGINS DUMP_TOOL FILE.spr...

Qt searches PLUGINS, the build folder's plugins, and no other folder (not the system's, where
another plugin of the same name may be installed); the only SPR plugin mapped into the process
must be the one in PLUGINS. Every frame of every file must come out as an
Indexed8 image of the frame's width and height whose palette indexes and colours equal what the
project's reader gives (printed by DUMP_TOOL); then QMovie must play the frames in a loop with the
125 ms delay, and damaged files must be refused with a logged reason. Exits 77 (skipped) when the
PyQt of that Qt version is not installed.
"""

import os
import subprocess
import sys
import tempfile

SKIP = 77

qt = sys.argv[1]
try:
    if qt == "6":
        from PyQt6.QtCore import QBuffer, QByteArray, QIODevice, QLibraryInfo, qInstallMessageHandler
        from PyQt6.QtGui import QGuiApplication, QImage, QImageReader, QMovie
        INDEXED8 = QImage.Format.Format_Indexed8
    else:
        from PyQt5.QtCore import QBuffer, QByteArray, QIODevice, QLibraryInfo, qInstallMessageHandler
        from PyQt5.QtGui import QGuiApplication, QImage, QImageReader, QMovie
        INDEXED8 = QImage.Format_Indexed8
except ImportError as e:
    print(f"skipped: PyQt{qt} is not installed ({e})")
    sys.exit(SKIP)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def reader_view(tool, path):
    out = subprocess.run([tool, path], check=True, capture_output=True, text=True).stdout.split("\n")
    table = bytes.fromhex(out[0].split()[1])
    colours = [(0xFF << 24 | table[3 * i] << 16 | table[3 * i + 1] << 8 | table[3 * i + 2]) for i in range(256)]
    colours[0] &= 0x00FFFFFF  # index 0 is transparent
    frames = []
    for line in out[1:]:
        if line:
            _, w, h, *rest = line.split()
            frames.append((int(w), int(h), bytes.fromhex(rest[0]) if rest else b""))
    return colours, frames


def image_indexes(image):
    w, h = image.width(), image.height()
    bits = image.constBits()
    bits.setsize(image.sizeInBytes() if qt == "6" else image.byteCount())
    raw = bytes(bits)
    return b"".join(raw[y * image.bytesPerLine(): y * image.bytesPerLine() + w] for y in range(h))


plugins = sys.argv[2]
ours = os.path.realpath(os.path.join(plugins, "imageformats", "libpellmire_spr.so"))
# The platform plugin is found by its own folder, the system's.
if qt == "6":
    system_plugins = QLibraryInfo.path(QLibraryInfo.LibraryPath.PluginsPath)
else:
    system_plugins = QLibraryInfo.location(QLibraryInfo.PluginsPath)
os.environ.setdefault("QT_QPA_PLATFORM_PLUGIN_PATH", os.path.join(system_plugins, "platforms"))
QGuiApplication.setLibraryPaths([plugins])
app = QGuiApplication(["pyqt_read_test"])
check(b"spr" in [bytes(f) for f in QImageReader.supportedImageFormats()], "spr among the supported formats")

tool, files = sys.argv[3], sys.argv[4:]
for path in files:
    name = os.path.basename(path)
    colours, frames = reader_view(tool, path)
    reader = QImageReader(path)  # no format given: found by the signature
    check(reader.canRead() and bytes(reader.format()) == b"spr", f"{name}: recognised as spr")
    check(reader.imageCount() == len(frames), f"{name}: imageCount {reader.imageCount()} == {len(frames)}")
    check(reader.supportsAnimation() == (len(frames) > 1), f"{name}: supportsAnimation")
    check(reader.loopCount() == (-1 if len(frames) > 1 else 0), f"{name}: loopCount {reader.loopCount()}")
    check(reader.nextImageDelay() == 125, f"{name}: nextImageDelay {reader.nextImageDelay()}")
    for k, (w, h, indexes) in enumerate(frames):
        check(reader.currentImageNumber() == k, f"{name}: currentImageNumber before frame {k + 1}")
        check(reader.size().width() == w and reader.size().height() == h, f"{name} frame {k + 1}: Size option")
        image = reader.read()
        check(not image.isNull(), f"{name} frame {k + 1}: read ({reader.errorString()})")
        if image.isNull():
            break
        check(image.format() == INDEXED8, f"{name} frame {k + 1}: Indexed8")
        check((image.width(), image.height()) == (w, h), f"{name} frame {k + 1}: {image.width()} x {image.height()} == {w} x {h}")
        check(image_indexes(image) == indexes, f"{name} frame {k + 1}: palette indexes equal the reader's")
        check(list(image.colorTable()) == colours, f"{name} frame {k + 1}: colour table equals the reader's palette")
    check(reader.read().isNull(), f"{name}: nothing after the last frame")
    # Random access: the last frame, then the first again.
    check(reader.jumpToImage(len(frames) - 1) and image_indexes(reader.read()) == frames[-1][2], f"{name}: jump to the last frame")
    check(reader.jumpToImage(0) and image_indexes(reader.read()) == frames[0][2], f"{name}: jump back to frame 1")
    check(not reader.jumpToImage(len(frames)), f"{name}: no frame past the end")

    # QMovie runs the frames through twice: an endless loop at 8 frames per second.
    movie = QMovie(path)
    check(movie.isValid() and movie.frameCount() == len(frames), f"{name}: QMovie valid with {len(frames)} frames")
    seen = []
    for _ in range(2 * len(frames)):
        if not movie.jumpToNextFrame():
            break
        seen.append(movie.currentFrameNumber())
        # QMovie takes the time the frame took to read off the plugin's 125 ms (checked exactly
        # through QImageReader above), so on a loaded machine it is a few ms less.
        check(0 < movie.nextFrameDelay() <= 125, f"{name}: QMovie delay {movie.nextFrameDelay()}")
        frame = movie.currentImage()
        n = seen[-1]
        check(0 <= n < len(frames) and (frame.width(), frame.height()) == frames[n][:2], f"{name}: QMovie frame {n} size")
    if len(frames) > 1:
        check(seen == list(range(len(frames))) * 2, f"{name}: QMovie plays the frames in a loop, got {seen}")

# Damaged and wrong files from a QBuffer: read() fails with a logged reason, and nothing crashes.
messages = []
qInstallMessageHandler(lambda kind, context, text: messages.append(text))
walker = open(files[0], "rb").read()
cases = {
    "wrong signature": b"SP\x01\x03" + walker[4:],
    "cut off inside frame 1": walker[:20] + walker[-1024:],
    "shorter than the palette": walker[:100],
    "no frames": b"SP\x01\x02\x00\x00\x00\x00" + bytes(1024),
}
for what, data in cases.items():
    messages.clear()
    buffer = QBuffer()
    buffer.setData(QByteArray(data))
    buffer.open(QIODevice.OpenModeFlag.ReadOnly if qt == "6" else QIODevice.ReadOnly)
    reader = QImageReader(buffer, b"spr")
    image = reader.read()
    check(image.isNull(), f"{what}: read() fails")
    check(any("SPR file not read" in m for m in messages), f"{what}: the reason is logged, got {messages}")
    if what == "wrong signature":
        buffer.seek(0)
        check(not QImageReader(buffer).canRead() or bytes(QImageReader(buffer).format()) != b"spr", f"{what}: not taken for spr")

with open("/proc/self/maps") as maps:
    loaded = {line.split()[-1] for line in maps if line.rstrip().endswith("/libpellmire_spr.so")}
check(loaded == {ours}, f"the SPR plugin loaded is the build's: {sorted(loaded)}")

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print(f"PyQt{qt}: {len(files)} files read through the plugin")
