#!/usr/bin/python3
"""GNOME's thumbnail factory (gnome-desktop, the library Nautilus uses) makes the thumbnail of an
SPR file with the installed .thumbnailer entry; prints the thumbnail's width and height.

    gnome_thumbnail.py FILE.spr     Exits 77 when gnome-desktop's introspection data is missing.
"""

import sys

try:
    import gi
    gi.require_version("GnomeDesktop", "3.0")
    from gi.repository import Gio, GnomeDesktop
except (ImportError, ValueError) as e:
    print(f"skipped: GnomeDesktop 3.0 from Python is not available ({e})", file=sys.stderr)
    sys.exit(77)

factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
uri = Gio.File.new_for_path(sys.argv[1]).get_uri()
if not factory.can_thumbnail(uri, "image/x-spr", 0):
    sys.exit("the factory knows no thumbnailer for image/x-spr")
pixbuf = factory.generate_thumbnail(uri, "image/x-spr", None)
print(pixbuf.get_width(), pixbuf.get_height())
