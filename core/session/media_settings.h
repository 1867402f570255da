#pragma once
// The timings of a side's media step and the settings of the transports it opens. The defaults are the
// system's; tests shorten the waits.
#include <chrono>
#include <memory>

#include "async/clock.h"
#include "transport/public_address.h"
#include "transport/quic_settings.h"
#include "transport/web_socket_client.h"

namespace varno::session::media {

struct MediaSettings {
  // How long a side waits for the other side's Candidates.
  std::chrono::milliseconds candidates_wait{1500};
  // The whole path race, from its start.
  std::chrono::milliseconds race_limit{20'000};
  // The viewer's QUIC connection to the relay's UDP port starts this long after the race began ...
  std::chrono::milliseconds relay_quic_hold{1000};
  // ... and both sides' relay links this long after it: a direct connection made within the first second
  // wins over both relays.
  std::chrono::milliseconds relay_link_hold{2000};
  // The clock the relay holds count on: a test holds the relays back on a clock of its own instead of a
  // duration that a slow machine might outrun.
  std::shared_ptr<async::Clock> clock = std::make_shared<async::SteadyClock>();
  // Between two rounds of keep-alive datagrams to the peer's candidates; the first round goes out at once.
  std::chrono::milliseconds keepalive_period{200};
  // How long the sharer waits, after a QUIC handshake, for the connection's first channel. The viewer opens
  // its control channel right after its own handshake, so a legitimate announcement is one round trip behind
  // it plus resends of a lost packet; 5 s leaves room for several of those at any usable round trip, and
  // frees a connection that never opens a stream (a viewer's losing connection, or a stranger's) long before
  // the QUIC idle time-out or the end of the race. Other connections are served meanwhile.
  std::chrono::milliseconds first_channel_limit{5000};

  transport::QuicSettings quic;
  transport::QuerySettings public_address_query;
  transport::RelaySettings relay;
};

}  // namespace varno::session::media
