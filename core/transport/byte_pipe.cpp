#include "transport/byte_pipe.h"

#include <boost/asio/error.hpp>

#include <algorithm>
#include <cstring>

namespace varno {

namespace net = boost::asio;

BytePipe::BytePipe(std::size_t capacity) : ring_(capacity) {}

net::awaitable<std::expected<std::size_t, boost::system::error_code>> BytePipe::read(std::span<std::uint8_t> out) {
  if (out.empty()) co_return 0;
  for (;;) {
    bool was_full = false;
    std::size_t n = 0;
    {
      std::lock_guard lock(mutex_);
      if (size_ > 0) {
        was_full = size_ == ring_.size();
        n = std::min(out.size(), size_);
        const std::size_t first = std::min(n, ring_.size() - head_);
        std::memcpy(out.data(), ring_.data() + head_, first);
        std::memcpy(out.data() + first, ring_.data(), n - first);
        head_ = (head_ + n) % ring_.size();
        size_ -= n;
      } else if (writing_done_) {
        co_return 0;
      }
    }
    if (n > 0) {
      // Only a writer that found the buffer full waits for room.
      if (was_full) writable_.notify();
      co_return n;
    }
    if (!co_await readable_.wait()) co_return std::unexpected(make_error_code(net::error::operation_aborted));
  }
}

net::awaitable<std::expected<std::size_t, boost::system::error_code>> BytePipe::write(ByteView in) {
  if (in.empty()) co_return 0;
  for (;;) {
    bool was_empty = false;
    std::size_t n = 0;
    {
      std::lock_guard lock(mutex_);
      if (reading_done_ || writing_done_) co_return std::unexpected(make_error_code(boost::system::errc::broken_pipe));
      if (size_ < ring_.size()) {
        was_empty = size_ == 0;
        n = std::min(in.size(), ring_.size() - size_);
        const std::size_t tail = (head_ + size_) % ring_.size();
        const std::size_t first = std::min(n, ring_.size() - tail);
        std::memcpy(ring_.data() + tail, in.data(), first);
        std::memcpy(ring_.data(), in.data() + first, n - first);
        size_ += n;
      }
    }
    if (n > 0) {
      // Only a reader that found the buffer empty waits for bytes.
      if (was_empty) readable_.notify();
      co_return n;
    }
    if (!co_await writable_.wait()) co_return std::unexpected(make_error_code(net::error::operation_aborted));
  }
}

net::awaitable<std::expected<void, boost::system::error_code>> BytePipe::write_all(ByteView in) {
  while (!in.empty()) {
    auto n = co_await write(in);
    if (!n) co_return std::unexpected(n.error());
    in = in.subspan(*n);
  }
  co_return std::expected<void, boost::system::error_code>{};
}

void BytePipe::shut_down_writing() {
  {
    std::lock_guard lock(mutex_);
    writing_done_ = true;
  }
  readable_.notify();
}

void BytePipe::close_reading() {
  {
    std::lock_guard lock(mutex_);
    reading_done_ = true;
    size_ = 0;
  }
  writable_.notify();
}

}  // namespace varno
