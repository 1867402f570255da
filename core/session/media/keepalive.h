#pragma once
// The keep-alive datagrams of the path race: from the media socket, the single byte 0x00 to each of the other
// side's candidates, so that the NAT bindings on both ways stay open while the sides try to reach each other.
#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <memory>
#include <vector>

#include "async/clock.h"
#include "async/task_group.h"
#include "transport/quic_endpoint.h"
#include "transport/socket_address.h"

namespace varno::session::media {

// The running keep-alive task. Stopping it, or dropping this handle, ends it: no datagram leaves after that.
class KeepAlive {
 public:
  explicit KeepAlive(async::TaskGroup task);
  KeepAlive(KeepAlive&&) noexcept = default;
  KeepAlive& operator=(KeepAlive&&) = delete;

  void stop();

 private:
  async::TaskGroup task_;
};

// Starts the task: a round at once and then one every `period` on the clock, each sending one datagram to every
// candidate in list order with QuicEndpoint::udp_send_to; send failures are ignored. The task holds the
// endpoint, and with it the media socket, until it ends.
[[nodiscard]] KeepAlive spawn_keepalive(boost::asio::any_io_executor executor,
                                        std::shared_ptr<transport::QuicEndpoint> endpoint,
                                        std::vector<transport::UdpAddress> candidates, std::chrono::milliseconds period,
                                        std::shared_ptr<async::Clock> clock = std::make_shared<async::SteadyClock>());

}  // namespace varno::session::media
