#include "api/vnc/end_watch.h"

namespace varno::vnc {

bool EndWatch::set(std::uint8_t end) {
  std::uint8_t expected = running;
  if (!value_.compare_exchange_strong(expected, end)) return false;
  wake_.notify_all();
  return true;
}

boost::asio::awaitable<void> EndWatch::wait() {
  return wake_.wait_until([this] { return ended(); });
}

}  // namespace varno::vnc
