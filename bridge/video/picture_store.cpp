#include "video/picture_store.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "viewer/shrink.h"

namespace varno::video {
namespace {

std::uint32_t scaled_side(std::uint32_t side, double scale) {
  const double rounded = std::round(static_cast<double>(side) * scale);  // half away from zero
  const double clamped = std::clamp(std::isnan(rounded) ? 0.0 : rounded, 0.0, 4294967295.0);
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(clamped));
}

}  // namespace

void PictureStore::show_picture(media::Picture picture) {
  std::lock_guard limit(limit_lock_);
  show_locked(std::move(picture));
}

void PictureStore::show_locked(media::Picture picture) {
  media::Picture shown;
  if (limit_set_ && (picture.width > limit_width_ || picture.height > limit_height_)) {
    const double a = static_cast<double>(limit_width_) / picture.width;
    const double b = static_cast<double>(limit_height_) / picture.height;
    const double scale = std::isnan(b) ? a : std::min(a, b);
    shown = shrink::shrink_picture(picture, scaled_side(picture.width, scale), scaled_side(picture.height, scale));
    source_ = std::move(picture);
  } else {
    source_.reset();
    shown = std::move(picture);
  }
  {
    std::lock_guard frame(frame_lock_);
    shown_ = std::move(shown);
  }
  std::lock_guard listener(listener_lock_);
  if (listener_) listener_(context_);
}

std::optional<media::Picture> PictureStore::picture_copy() {
  {
    std::lock_guard limit(limit_lock_);
    if (source_) return source_;
  }
  std::lock_guard frame(frame_lock_);
  return shown_;
}

void PictureStore::set_picture_size_on_screen(std::uint32_t width, std::uint32_t height) {
  std::lock_guard limit(limit_lock_);
  if (width != 0 && height != 0) {
    if (limit_set_ && limit_width_ == width && limit_height_ == height) return;
    limit_set_ = true;
  } else {
    if (!limit_set_) return;
    limit_set_ = false;
  }
  limit_width_ = width;
  limit_height_ = height;
  std::optional<media::Picture> picture = std::exchange(source_, std::nullopt);
  if (!picture) {
    std::lock_guard frame(frame_lock_);
    picture = shown_;
  }
  if (picture) show_locked(std::move(*picture));
}

void PictureStore::clear_pictures() {
  {
    std::lock_guard limit(limit_lock_);
    source_.reset();
  }
  std::lock_guard frame(frame_lock_);
  shown_.reset();
}

void PictureStore::set_listener(Listener listener, void* context) {
  std::lock_guard guard(listener_lock_);
  listener_ = listener;
  context_ = context;
}

bool PictureStore::size(std::uint32_t& width, std::uint32_t& height) {
  std::lock_guard frame(frame_lock_);
  if (!shown_) return false;
  width = shown_->width;
  height = shown_->height;
  return true;
}

bool PictureStore::copy(std::uint8_t* destination, std::size_t length) {
  std::lock_guard frame(frame_lock_);
  if (!shown_ || shown_->pixels.size() != length) return false;
  std::copy(shown_->pixels.begin(), shown_->pixels.end(), destination);
  return true;
}

PictureStore& pictures() {
  // Never destroyed: a decoder thread may still store a picture while the process exits.
  static auto* const store = new PictureStore;
  return *store;
}

void show_picture(media::Picture picture) { pictures().show_picture(std::move(picture)); }
std::optional<media::Picture> picture_copy() { return pictures().picture_copy(); }
void set_picture_size_on_screen(std::uint32_t width, std::uint32_t height) {
  pictures().set_picture_size_on_screen(width, height);
}
void clear_pictures() { pictures().clear_pictures(); }

media::Picture shrink_to_width(const media::Picture& picture, std::uint32_t width) {
  if (width == 0 || width >= picture.width) return picture;
  const std::uint64_t height = std::uint64_t{picture.height} * width / picture.width;
  return shrink::shrink_picture(picture, width, static_cast<std::uint32_t>(std::max<std::uint64_t>(1, height)));
}

}  // namespace varno::video
