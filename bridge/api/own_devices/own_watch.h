#pragma once
// The own-device watch that the UI holds: news about the account's other devices, one call at a time, declines
// of their asks, and the close. The functions may overlap: a close or a decline runs while a call waits for
// news.
#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "async/lock.h"
#include "api/own_devices/own_watch_session.h"
#include "async/wake.h"

namespace varno::api {

class OwnWatch {
 public:
  explicit OwnWatch(std::unique_ptr<own_devices::OwnWatchSession> session);
  OwnWatch(const OwnWatch&) = delete;
  OwnWatch& operator=(const OwnWatch&) = delete;

  // The next news; no error when the watch is closed or closes meanwhile, else the connection's failure. A
  // cancelled wait ends with operation_aborted.
  using Outcome = std::expected<own_devices::OwnWatchEvent, std::optional<session::SessionError>>;
  [[nodiscard]] boost::asio::awaitable<Outcome> next_event();
  // Queues the decline of an ask; it goes out from within the waiting (or next) next_event call. When the queue
  // is full and no call is waiting, it is sent from here, so a decline never waits for a call that may not
  // come. Disconnected once the watch is closed.
  [[nodiscard]] boost::asio::awaitable<session::SessionResult<void>> decline(std::string ask_id);
  // Ends a waiting call, then drops the connection; nothing is sent first. Closing again does nothing.
  [[nodiscard]] boost::asio::awaitable<void> close();

 private:
  [[nodiscard]] boost::asio::awaitable<Outcome> news();

  std::shared_ptr<own_devices::DeclineQueue> declines_;
  std::atomic<bool> stopped_ = false;
  async::Wake stop_;
  async::Lock inner_;
  std::unique_ptr<own_devices::OwnWatchSession> session_;  // under inner_; none once closed
};

}  // namespace varno::api
