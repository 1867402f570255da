#include "counting_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace varno::bench {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// Moves what one side has to the other; false when that side closed or failed.
bool pass_on(int from, int to, std::atomic<std::uint64_t>* counted) {
  std::array<char, 65536> buffer;
  const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
  if (n <= 0) return false;
  for (ssize_t sent = 0; sent < n;) {
    const ssize_t m = ::send(to, buffer.data() + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
    if (m <= 0) return false;
    sent += m;
  }
  if (counted) *counted += static_cast<std::uint64_t>(n);
  return true;
}

}  // namespace

CountingRelay::CountingRelay(std::uint16_t server_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(0);
  socklen_t size = sizeof a;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the relay cannot listen");
  }
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this, server_port] { relay(server_port); });
}

CountingRelay::~CountingRelay() {
  stop_.signal();
  thread_.join();
  ::close(listener_);
}

void CountingRelay::relay(std::uint16_t server_port) {
  pollfd waiting[] = {{listener_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
  if (::poll(waiting, 2, -1) <= 0 || !(waiting[0].revents & POLLIN)) return;
  const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in to = loopback(server_port);
  if (client >= 0 && server >= 0 && ::connect(server, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
    for (;;) {
      pollfd p[] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
      if (::poll(p, 3, -1) <= 0 || p[2].revents) break;
      if (p[0].revents && !pass_on(client, server, nullptr)) break;
      if (p[1].revents && !pass_on(server, client, &server_bytes_)) break;
    }
  }
  if (client >= 0) ::close(client);
  if (server >= 0) ::close(server);
}

}  // namespace varno::bench
