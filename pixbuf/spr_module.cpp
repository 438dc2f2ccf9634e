// The module's two entry points, which gdk-pixbuf-query-loaders and gdk-pixbuf look up by name.
#include <gmodule.h>

#include "pixbuf/spr_loader.h"

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) { pellmire::pixbuf::FillSprVtable(module); }

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) { pellmire::pixbuf::FillSprInfo(info); }

}  // extern "C"
