#pragma once
// The viewer's wishes about the sharer's picture: the display it asked for and whether it paused the video.
// Written by the control-message dispatch, read by the capture side and the video sender; each new request
// overwrites the last, and signals the capture's wake once one is handed in.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "async/thread_wake.h"

namespace varno::media {

class PictureControl {
 public:
  void set_requested_display(std::uint32_t id);
  void set_paused(bool paused);
  [[nodiscard]] std::optional<std::uint32_t> requested_display() const;
  [[nodiscard]] bool is_paused() const;
  void wake_on_change(std::shared_ptr<const async::ThreadWake> wake);

 private:
  void changed() const;

  mutable std::mutex lock_;
  std::shared_ptr<const async::ThreadWake> wake_;
  std::optional<std::uint32_t> requested_display_;
  bool paused_ = false;
};

}  // namespace varno::media
