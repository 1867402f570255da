#pragma once
// A TCP connect that reaches only the user's own network: the host is resolved first, and unless every address
// it resolves to is local, nothing is connected at all. The VNC client connects through it.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "transport/local_only.h"
#include "wire/io_error.h"

namespace varno::transport {

struct LocalConnectError {
  enum class Kind : std::uint8_t {
    NotLocal,  // a resolved address is not local; `scope` is that of the first such address
    Resolve,   // the resolver failed or gave no address; `error` says why
    Connect,   // every address was tried and none accepted; `error` is that of the last attempt
  };
  Kind kind;
  AddressScope scope = AddressScope::other;
  wire::IoError error;
};

template <class T>
using LocalConnectResult = std::expected<T, LocalConnectError>;

// Resolves host and port with the system resolver, then connects as below. There is no time-out of its own:
// each attempt takes as long as the system's TCP connect does, and a caller that wants a limit cancels the
// operation, which then tries no further address.
[[nodiscard]] boost::asio::awaitable<LocalConnectResult<boost::asio::ip::tcp::socket>> connect_local_only(
    std::string host, std::uint16_t port);

// The connect once the host is resolved: refuses unless every address, in the given order, is local; then
// tries each in that order and returns the first connection made.
[[nodiscard]] boost::asio::awaitable<LocalConnectResult<boost::asio::ip::tcp::socket>> connect_local_only(
    std::vector<boost::asio::ip::tcp::endpoint> resolved);

}  // namespace varno::transport
