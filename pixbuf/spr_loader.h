// The gdk-pixbuf loader module for SPR files: its format (name "spr", MIME type image/x-spr,
// extension .spr, the signature "SP" 1 2) and its incremental loading, the path every gdk-pixbuf
// program takes (GdkPixbufLoader, gdk_pixbuf_new_from_file, GdkPixbufAnimation).
//
// The file's bytes are gathered as they come, up to kMaxFileBytes; when the last has come the
// project's reader checks the whole file, and either the program gets frame 1 as its image and
// the frames as an animation, or the load fails with the reader's reason as the error message.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace pellmire::pixbuf {

void FillSprInfo(GdkPixbufFormat* info);
void FillSprVtable(GdkPixbufModule* module);

}  // namespace pellmire::pixbuf
