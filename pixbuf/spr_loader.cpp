/*
 * Gathers a file's bytes in a heap-allocated context that gdk-pixbuf passes back on each call, and
 * decodes nothing until the end. FillSprVtable hands out the three steps: BeginLoad makes the
 * context, LoadIncrement appends each chunk, and StopLoad checks the whole, reports the image and
 * frees the context. An increment that is refused marks the context, after which nothing more is
 * gathered or decoded.
 */
#include "pixbuf/spr_loader.h"

#include <memory>
#include <new>
#include <string>

#include "pixbuf/checked_sprite.h"
#include "pixbuf/spr_animation.h"

namespace pellmire::pixbuf {

namespace {

struct LoadContext {
  GdkPixbufModuleSizeFunc size = nullptr;
  GdkPixbufModulePreparedFunc prepared = nullptr;
  GdkPixbufModuleUpdatedFunc updated = nullptr;
  gpointer user = nullptr;
  Bytes bytes;
  bool failed = false;  // an increment was refused; nothing more is gathered
};

void Fail(GError** error, GdkPixbufError code, const std::string& why) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, code, why.c_str());
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc size, GdkPixbufModulePreparedFunc prepared,
                   GdkPixbufModuleUpdatedFunc updated, gpointer user, GError** error) {
  // With nothrow, a failed allocation becomes a null return with the error set instead of an
  // exception.
  auto* context = new (std::nothrow) LoadContext{size, prepared, updated, user, {}, false};
  if (!context) Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "There is not enough memory to read the file.");
  return context;
}

gboolean LoadIncrement(gpointer data, const guchar* buffer, guint size, GError** error) {
  auto* context = static_cast<LoadContext*>(data);
  if (context->failed) return FALSE;
  // Comparing with the room left avoids a sum that could overflow, and since the gathered bytes
  // never exceed the limit, the subtraction cannot wrap. With 10 bytes of room, a chunk of 10 is
  // taken and one of 11 refused.
  if (size > kMaxFileBytes - context->bytes.size()) {
    context->failed = true;
    Fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
         "The file is larger than the " + std::to_string(kMaxFileBytes) + " bytes this loader takes.");
    return FALSE;
  }
  try {
    context->bytes.insert(context->bytes.end(), buffer, buffer + size);
  } catch (const std::bad_alloc&) {
    context->failed = true;
    Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "There is not enough memory to read the file.");
    return FALSE;
  }
  return TRUE;
}

// The whole file is there: checked, then frame 1 and the animation handed over together.
gboolean StopLoad(gpointer data, GError** error) {
  // Takes back ownership of the pointer BeginLoad gave out, so every return below frees the
  // context.
  const std::unique_ptr<LoadContext> context(static_cast<LoadContext*>(data));
  if (context->failed) return FALSE;
  std::string why;
  // Shared ownership lets the animation go on decoding frames after the context is gone.
  const std::shared_ptr<const CheckedSprite> sprite = CheckedSprite::Check(std::move(context->bytes), why);
  if (!sprite) {
    Fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, why);
    return FALSE;
  }
  const ImageSize first = sprite->FrameSize(0);
  int width = first.width;
  int height = first.height;
  // The program may ask for another size (the loader scales afterwards) or for none at all: a
  // size of 0 asks only what the size is.
  if (context->size) {
    // Whatever the callback writes is only tested for zero; the frame is still drawn and reported
    // at its own size.
    context->size(&width, &height, context->user);
    if (width == 0 || height == 0) return TRUE;
  }
  GdkPixbuf* still = FramePixbuf(*sprite, 0, why);
  if (!still) {
    Fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, why);
    return FALSE;
  }
  GdkPixbufAnimation* animation = NewSprAnimation(sprite, still);
  if (context->prepared) context->prepared(still, animation, context->user);
  if (context->updated) context->updated(still, 0, 0, first.width, first.height, context->user);
  // The animation has its own reference to the still, so both references made here are dropped; a
  // program that keeps either object takes its own during the callbacks.
  g_object_unref(animation);
  g_object_unref(still);
  return TRUE;
}

// gdk-pixbuf's format record holds plain char pointers to strings it never writes.
char* Text(const char* s) { return const_cast<char*>(s); }

}  // namespace

void FillSprInfo(GdkPixbufFormat* info) {
  // Static, because the format record stores pointers to these arrays and is read after this
  // function returns; a null entry ends each list.
  static GdkPixbufModulePattern signature[] = {
      {Text("SP\x01\x02"), nullptr, 100},  // every byte as given
      {nullptr, nullptr, 0},
  };
  static const char* mimeTypes[] = {"image/x-spr", nullptr};
  static const char* extensions[] = {"spr", nullptr};
  info->name = Text("spr");
  info->signature = signature;
  info->description = Text("SPR sprite");
  info->mime_types = const_cast<gchar**>(mimeTypes);
  info->extensions = const_cast<gchar**>(extensions);
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = Text("other");
}

void FillSprVtable(GdkPixbufModule* module) {
  module->begin_load = BeginLoad;
  module->stop_load = StopLoad;
  module->load_increment = LoadIncrement;
}

}  // namespace pellmire::pixbuf
