#pragma once
// Owners of the xcb objects and System V shared memory the X11 backends hold.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <xcb/xcb.h>

#include "free_with.h"
#include "varno/platform/display_open_error.h"

namespace varno::platform {

inline void free_reply(void* p) noexcept { std::free(p); }

using XcbConnection = std::unique_ptr<xcb_connection_t, FreeWith<xcb_disconnect>>;
template <class T>
using XcbReply = std::unique_ptr<T, FreeWith<free_reply>>;

// A connection with its default screen, or the reason it could not be made.
struct XcbDisplay {
  XcbConnection connection;
  xcb_screen_t* screen = nullptr;
};

[[nodiscard]] inline std::expected<XcbDisplay, DisplayOpenError> connect_x(const std::string& name) {
  int screen_number = 0;
  XcbConnection c(xcb_connect(name.empty() ? nullptr : name.c_str(), &screen_number));
  if (xcb_connection_has_error(c.get())) return std::unexpected(DisplayOpenError::CannotConnect);
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return std::unexpected(DisplayOpenError::NoScreen);
  return XcbDisplay{std::move(c), it.data};
}

// A private System V shared memory segment, attached to this process; removed when the owner goes.
class ShmSegment {
 public:
  ShmSegment() = default;
  ShmSegment(ShmSegment&& o) noexcept
      : id_(std::exchange(o.id_, -1)), address_(std::exchange(o.address_, nullptr)), size_(o.size_) {}
  ShmSegment& operator=(ShmSegment&& o) noexcept {
    if (this != &o) {
      release();
      id_ = std::exchange(o.id_, -1);
      address_ = std::exchange(o.address_, nullptr);
      size_ = o.size_;
    }
    return *this;
  }
  ~ShmSegment() { release(); }

  [[nodiscard]] static std::optional<ShmSegment> create(std::size_t size) {
    ShmSegment s;
    s.id_ = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (s.id_ < 0) return std::nullopt;
    void* a = shmat(s.id_, nullptr, 0);
    if (a == reinterpret_cast<void*>(-1)) return std::nullopt;
    s.address_ = static_cast<std::uint8_t*>(a);
    s.size_ = size;
    return s;
  }

  // Marks the segment for removal once every process (the X server too) has detached it.
  void remove_when_detached() noexcept {
    if (id_ >= 0) shmctl(id_, IPC_RMID, nullptr);
  }

  int id() const noexcept { return id_; }
  const std::uint8_t* data() const noexcept { return address_; }
  std::size_t size() const noexcept { return size_; }

 private:
  void release() noexcept {
    if (address_) shmdt(address_);
    if (id_ >= 0) shmctl(id_, IPC_RMID, nullptr);
    address_ = nullptr;
    id_ = -1;
  }

  int id_ = -1;
  std::uint8_t* address_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace varno::platform
