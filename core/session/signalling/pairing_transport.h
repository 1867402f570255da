#pragma once
// How the pairing and the Noise handshake exchange their messages before any key exists.
#include <boost/asio/awaitable.hpp>

#include "wire/bytes.h"
#include "wire/io_error.h"

namespace varno::session::inline signalling {

class PairingTransport {
 public:
  virtual ~PairingTransport() = default;

  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<void>> send(wire::Bytes message) = 0;
  // The next message from the other side.
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<wire::Bytes>> receive() = 0;
};

}  // namespace varno::session::signalling
