#include "pixbuf/spr_animation.h"

#include <cstdint>
#include <string>
#include <utility>

namespace pellmire::pixbuf {

namespace {

// GLib's GTimeVal is what the animation interface hands over; it is deprecated only in favour of
// interfaces gdk-pixbuf does not offer.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
std::int64_t Milliseconds(const GTimeVal* t) { return std::int64_t{t->tv_sec} * 1000 + t->tv_usec / 1000; }
G_GNUC_END_IGNORE_DEPRECATIONS

// Frame k on an image of the animation's size; null when it cannot be drawn.
GdkPixbuf* CanvasPixbuf(const CheckedSprite& sprite, std::int32_t k) {
  const ImageSize canvas = sprite.Canvas();
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, canvas.width, canvas.height);
  if (!pixbuf) return nullptr;
  std::string why;
  if (!sprite.Draw(k, gdk_pixbuf_get_pixels(pixbuf), canvas, static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)), why)) {
    g_object_unref(pixbuf);
    return nullptr;
  }
  return pixbuf;
}

struct AnimationState {
  std::shared_ptr<const CheckedSprite> sprite;
  GdkPixbuf* still = nullptr;
};

struct IterState {
  std::shared_ptr<const CheckedSprite> sprite;
  std::int64_t start = 0;    // ms, when frame 1 was first shown
  std::int64_t elapsed = 0;  // ms since `start` at the last advance
  std::int32_t frame = 0;    // the frame shown, from 0
  GdkPixbuf* pixbuf = nullptr;  // that frame on the canvas, drawn when first asked for
};

}  // namespace

}  // namespace pellmire::pixbuf

// The GObject types, in GObject's own naming.
extern "C" {

struct PellmireSprAnimation {
  GdkPixbufAnimation parent_instance;
  pellmire::pixbuf::AnimationState* state;
};
struct PellmireSprAnimationClass {
  GdkPixbufAnimationClass parent_class;
};
struct PellmireSprAnimationIter {
  GdkPixbufAnimationIter parent_instance;
  pellmire::pixbuf::IterState* state;
};
struct PellmireSprAnimationIterClass {
  GdkPixbufAnimationIterClass parent_class;
};

G_DEFINE_TYPE(PellmireSprAnimation, pellmire_spr_animation, GDK_TYPE_PIXBUF_ANIMATION)
G_DEFINE_TYPE(PellmireSprAnimationIter, pellmire_spr_animation_iter, GDK_TYPE_PIXBUF_ANIMATION_ITER)

}  // extern "C"

namespace pellmire::pixbuf {

namespace {

AnimationState& StateOf(GdkPixbufAnimation* animation) {
  return *G_TYPE_CHECK_INSTANCE_CAST(animation, pellmire_spr_animation_get_type(), PellmireSprAnimation)->state;
}

IterState& StateOf(GdkPixbufAnimationIter* iter) {
  return *G_TYPE_CHECK_INSTANCE_CAST(iter, pellmire_spr_animation_iter_get_type(), PellmireSprAnimationIter)->state;
}

gboolean IsStaticImage(GdkPixbufAnimation* animation) { return StateOf(animation).sprite->Count() == 1; }

GdkPixbuf* GetStaticImage(GdkPixbufAnimation* animation) { return StateOf(animation).still; }

void GetSize(GdkPixbufAnimation* animation, int* width, int* height) {
  const ImageSize canvas = StateOf(animation).sprite->Canvas();
  if (width) *width = canvas.width;
  if (height) *height = canvas.height;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
GdkPixbufAnimationIter* GetIter(GdkPixbufAnimation* animation, const GTimeVal* start) {
  auto* iter = static_cast<PellmireSprAnimationIter*>(g_object_new(pellmire_spr_animation_iter_get_type(), nullptr));
  iter->state->sprite = StateOf(animation).sprite;
  iter->state->start = Milliseconds(start);
  return &iter->parent_instance;
}

// The frame at `current`: whole periods of kFrameDelayMs since the start, around the loop. A
// clock that goes back starts the loop again from there.
gboolean Advance(GdkPixbufAnimationIter* iter, const GTimeVal* current) {
  IterState& state = StateOf(iter);
  const std::int64_t now = Milliseconds(current);
  if (now < state.start) state.start = now;
  state.elapsed = now - state.start;
  const auto frame = static_cast<std::int32_t>((state.elapsed / kFrameDelayMs) % state.sprite->Count());
  if (frame == state.frame) return FALSE;
  state.frame = frame;
  g_clear_object(&state.pixbuf);
  return TRUE;
}
G_GNUC_END_IGNORE_DEPRECATIONS

int GetDelayTime(GdkPixbufAnimationIter* iter) {
  const IterState& state = StateOf(iter);
  if (state.sprite->Count() == 1) return -1;  // one frame: shown for good
  return static_cast<int>(kFrameDelayMs - state.elapsed % kFrameDelayMs);
}

// Drawn when first asked for; a frame that cannot be drawn (no memory) shows as the static image.
GdkPixbuf* GetPixbuf(GdkPixbufAnimationIter* iter) {
  IterState& state = StateOf(iter);
  if (!state.pixbuf) state.pixbuf = CanvasPixbuf(*state.sprite, state.frame);
  return state.pixbuf;
}

gboolean OnCurrentlyLoadingFrame(GdkPixbufAnimationIter*) { return FALSE; }  // loaded whole before use

}  // namespace

GdkPixbufAnimation* NewSprAnimation(std::shared_ptr<const CheckedSprite> sprite, GdkPixbuf* still) {
  auto* animation = static_cast<PellmireSprAnimation*>(g_object_new(pellmire_spr_animation_get_type(), nullptr));
  animation->state->sprite = std::move(sprite);
  animation->state->still = GDK_PIXBUF(g_object_ref(still));
  return &animation->parent_instance;
}

GdkPixbuf* FramePixbuf(const CheckedSprite& sprite, std::int32_t k, std::string& why) {
  const ImageSize size = sprite.FrameSize(k);
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size.width, size.height);
  if (!pixbuf) {
    why = "There is not enough memory for a " + std::to_string(size.width) + " x " + std::to_string(size.height) + " image.";
    return nullptr;
  }
  if (!sprite.Draw(k, gdk_pixbuf_get_pixels(pixbuf), size, static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)), why)) {
    g_object_unref(pixbuf);
    return nullptr;
  }
  return pixbuf;
}

}  // namespace pellmire::pixbuf

extern "C" {

static void pellmire_spr_animation_init(PellmireSprAnimation* self) { self->state = new pellmire::pixbuf::AnimationState; }

static void pellmire_spr_animation_finalize(GObject* object) {
  auto* self = reinterpret_cast<PellmireSprAnimation*>(object);
  g_clear_object(&self->state->still);
  delete self->state;
  G_OBJECT_CLASS(pellmire_spr_animation_parent_class)->finalize(object);
}

static void pellmire_spr_animation_class_init(PellmireSprAnimationClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = pellmire_spr_animation_finalize;
  GdkPixbufAnimationClass* animation = &klass->parent_class;
  animation->is_static_image = pellmire::pixbuf::IsStaticImage;
  animation->get_static_image = pellmire::pixbuf::GetStaticImage;
  animation->get_size = pellmire::pixbuf::GetSize;
  animation->get_iter = pellmire::pixbuf::GetIter;
}

static void pellmire_spr_animation_iter_init(PellmireSprAnimationIter* self) { self->state = new pellmire::pixbuf::IterState; }

static void pellmire_spr_animation_iter_finalize(GObject* object) {
  auto* self = reinterpret_cast<PellmireSprAnimationIter*>(object);
  g_clear_object(&self->state->pixbuf);
  delete self->state;
  G_OBJECT_CLASS(pellmire_spr_animation_iter_parent_class)->finalize(object);
}

static void pellmire_spr_animation_iter_class_init(PellmireSprAnimationIterClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = pellmire_spr_animation_iter_finalize;
  GdkPixbufAnimationIterClass* iter = &klass->parent_class;
  iter->get_delay_time = pellmire::pixbuf::GetDelayTime;
  iter->get_pixbuf = pellmire::pixbuf::GetPixbuf;
  iter->on_currently_loading_frame = pellmire::pixbuf::OnCurrentlyLoadingFrame;
  iter->advance = pellmire::pixbuf::Advance;
}

}  // extern "C"
