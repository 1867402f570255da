#pragma once
// Bytes that the relay link took in from the peer and that no stream's reader has taken yet, over every
// stream of the link, with a limit. Pumps on any thread give bytes back; the link's reader waits for room.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>

#include "async/wake.h"

namespace varno::transport {

class InboundBudget {
 public:
  explicit InboundBudget(std::uint32_t limit) : limit_(limit) {}

  [[nodiscard]] std::uint32_t limit() const { return limit_; }
  [[nodiscard]] std::uint32_t used() const { return used_.load(); }
  [[nodiscard]] bool fits(std::uint64_t n) const { return used_.load() + n <= limit_; }
  void take(std::uint32_t n) { used_.fetch_add(n); }
  void give_back(std::uint32_t n) {
    used_.fetch_sub(n);
    room_.notify_one();
  }

  // Waits for some bytes to be given back. Only one task (the link's reader) waits.
  [[nodiscard]] boost::asio::awaitable<void> wait_for_change() { return room_.wait(); }

 private:
  const std::uint32_t limit_;
  std::atomic<std::uint32_t> used_{0};
  async::Wake room_;
};

}  // namespace varno::transport
