#pragma once
// The viewer's wishes about the sharer's picture: the display it asked for and whether it paused the video.
// Written by the control-message dispatch, read by the capture side and the video sender; each new request
// overwrites the last.
#include <cstdint>
#include <mutex>
#include <optional>

namespace varno {

class PictureControl {
 public:
  void set_requested_display(std::uint32_t id);
  void set_paused(bool paused);
  [[nodiscard]] std::optional<std::uint32_t> requested_display() const;
  [[nodiscard]] bool is_paused() const;

 private:
  mutable std::mutex lock_;
  std::optional<std::uint32_t> requested_display_;
  bool paused_ = false;
};

}  // namespace varno
