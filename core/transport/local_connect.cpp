#include "transport/local_connect.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varno::transport {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

wire::IoError io_error(const boost::system::error_code& ec) {
  const auto kind = [&] {
    if (ec == net::error::connection_refused) return wire::IoErrorKind::ConnectionRefused;
    if (ec == net::error::timed_out) return wire::IoErrorKind::TimedOut;
    if (ec == net::error::connection_aborted || ec == net::error::connection_reset)
      return wire::IoErrorKind::ConnectionAborted;
    if (ec == net::error::host_not_found || ec == net::error::host_not_found_try_again ||
        ec == net::error::no_data)
      return wire::IoErrorKind::NotFound;
    return wire::IoErrorKind::Other;
  }();
  return wire::IoError{kind, ec.message()};
}

IpAddress ip_address_of(const net::ip::address& address) {
  if (address.is_v4()) return address.to_v4().to_bytes();
  return address.to_v6().to_bytes();
}

}  // namespace

net::awaitable<LocalConnectResult<tcp::socket>> connect_local_only(std::string host, std::uint16_t port) {
  tcp::resolver resolver(co_await net::this_coro::executor);
  auto [ec, results] = co_await resolver.async_resolve(host, std::to_string(port), net::as_tuple(net::use_awaitable));
  if (ec) co_return std::unexpected(LocalConnectError{.kind = LocalConnectError::Kind::Resolve, .error = io_error(ec)});
  std::vector<tcp::endpoint> resolved;
  for (const auto& entry : results) resolved.push_back(entry.endpoint());
  co_return co_await connect_local_only(std::move(resolved));
}

net::awaitable<LocalConnectResult<tcp::socket>> connect_local_only(std::vector<tcp::endpoint> resolved) {
  if (resolved.empty())
    co_return std::unexpected(LocalConnectError{.kind = LocalConnectError::Kind::Resolve,
                                                .error = wire::IoError{wire::IoErrorKind::NotFound, "no address"}});
  // Every address is judged before any is tried, so a name that mixes local and public addresses is refused
  // outright instead of reaching the public one when the local one does not answer.
  for (const auto& endpoint : resolved) {
    const auto scope = classify_address(ip_address_of(endpoint.address()));
    if (scope != AddressScope::local)
      co_return std::unexpected(LocalConnectError{.kind = LocalConnectError::Kind::NotLocal, .scope = scope, .error = {}});
  }
  const auto executor = co_await net::this_coro::executor;
  boost::system::error_code last;
  for (const auto& endpoint : resolved) {
    tcp::socket socket(executor);
    auto [ec] = co_await socket.async_connect(endpoint, net::as_tuple(net::use_awaitable));
    if (!ec) co_return socket;
    last = ec;
    // A cancelled operation stops here rather than go on to the next address.
    if (ec == net::error::operation_aborted) break;
  }
  co_return std::unexpected(LocalConnectError{.kind = LocalConnectError::Kind::Connect, .error = io_error(last)});
}

}  // namespace varno::transport
