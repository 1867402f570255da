#pragma once
// The own-device watch's connection to the signalling server: it announces the device, and delivers the news
// about the account's other devices, sending queued declines of their asks while it waits. It runs no task of
// its own: everything happens inside next_event.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "async/queue.h"
#include "session/signalling/hello_identity.h"
#include "session/session_error.h"
#include "session/signalling/signal_connection.h"

namespace varno::own_devices {

// Ask ids waiting to be declined; room for 4.
using DeclineQueue = async::Queue<std::string>;
inline constexpr std::size_t decline_queue_room = 4;

struct DevicesOnline {
  std::vector<std::string> device_ids;
};
struct DeviceAsked {
  std::string ask_id;
  std::string from_device_id;
};
struct DeviceNotice {
  std::string entry_id;
  std::string from_device_id;
  std::string to_device_id;
  std::int32_t kind = 0;  // 0 to 4; any other value of the server's becomes 0
};
using OwnWatchEvent = std::variant<DevicesOnline, DeviceAsked, DeviceNotice>;

class OwnWatchSession {
 public:
  // Connects, sends WatchOwnDevices and answers without waiting for a reply.
  [[nodiscard]] static boost::asio::awaitable<session::SessionResult<std::unique_ptr<OwnWatchSession>>> open(
      std::string server_url, session::HelloIdentity identity, bool can_be_asked);
  // Closes the connection and the decline queue: later declines fail.
  ~OwnWatchSession();

  // The queue that declines go into.
  [[nodiscard]] std::shared_ptr<DeclineQueue> declines() const { return declines_; }

  // The next piece of news, sending every queued decline meanwhile. An Error of the server and bodies of other
  // kinds are passed over; a failed decline send or a broken connection is the failure.
  [[nodiscard]] boost::asio::awaitable<session::SessionResult<OwnWatchEvent>> next_event();

  // Sends every queued decline at once (sending never waits).
  [[nodiscard]] session::SessionResult<void> send_queued_declines();

 private:
  explicit OwnWatchSession(session::SignalConnection connection);
  [[nodiscard]] session::SessionResult<void> send_decline(std::string ask_id);

  session::SignalConnection connection_;
  std::shared_ptr<DeclineQueue> declines_;
};

}  // namespace varno::own_devices
