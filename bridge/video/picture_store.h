#pragma once
// The picture on screen in the viewer (or the VNC client), scaled down to the size at which the UI shows it, and
// the listener that the main program registers to hear of each new one.
//
// Locks, always taken in this order: display limit, then listener, then frame. The listener runs with the first
// two held; it may read the picture (which takes the frame lock) but must not set the listener or store pictures.
#include <cstdint>
#include <mutex>
#include <optional>

#include "media/picture.h"

namespace varno::video {

using Listener = void (*)(void* context);

class PictureStore {
 public:
  // Stores the picture, scaled down to fit the on-screen size when it is larger, and calls the listener.
  void show_picture(media::Picture picture);

  // The full-size picture: the source of the shown one when that is scaled, else the shown one, else nothing.
  [[nodiscard]] std::optional<media::Picture> picture_copy();

  // Records the size at which the UI shows the picture (0 in either side: full size) and shows the picture
  // again when that changed.
  void set_picture_size_on_screen(std::uint32_t width, std::uint32_t height);

  // Forgets both pictures; the on-screen size stays.
  void clear_pictures();

  void set_listener(Listener listener, void* context);

  // Under the frame lock: the shown picture's size, or false.
  [[nodiscard]] bool size(std::uint32_t& width, std::uint32_t& height);
  // Under the frame lock: copies the shown picture when `length` is exactly its byte length.
  [[nodiscard]] bool copy(std::uint8_t* destination, std::size_t length);

 private:
  // Needs limit_lock_ held.
  void show_locked(media::Picture picture);

  std::mutex limit_lock_;
  bool limit_set_ = false;
  std::uint32_t limit_width_ = 0;
  std::uint32_t limit_height_ = 0;
  std::optional<media::Picture> source_;

  std::mutex listener_lock_;
  Listener listener_ = nullptr;
  void* context_ = nullptr;

  std::mutex frame_lock_;
  std::optional<media::Picture> shown_;
};

// The one store of the process, which the exports read.
[[nodiscard]] PictureStore& pictures();

// Process-wide forms of the store's operations.
void show_picture(media::Picture picture);
[[nodiscard]] std::optional<media::Picture> picture_copy();
void set_picture_size_on_screen(std::uint32_t width, std::uint32_t height);
void clear_pictures();

// The picture scaled to `width` with its aspect kept (height at least 1), or an unchanged copy when width is 0 or
// not below the picture's width. The UI's picture copies use it.
[[nodiscard]] media::Picture shrink_to_width(const media::Picture& picture, std::uint32_t width);

}  // namespace varno::video
