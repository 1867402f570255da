#pragma once
// The far end of one TCP connection on 127.0.0.1, played by a test step by step with blocking calls: what a
// server writes and what it expects to read. Every wait has a generous limit so that a broken client fails the
// test instead of hanging it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <optional>

#include "wire/bytes.h"

namespace varno::test {

class ScriptedPeer {
 public:
  ScriptedPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ~ScriptedPeer() {
    close();
    if (listener_ >= 0) ::close(listener_);
  }

  std::uint16_t port() const { return port_; }

  // Fixes the receive buffer of the connections accepted from now on, so that what the link can hold while the
  // test reads nothing is known: see link_holds_at_most.
  void fix_receive_buffer(int bytes) { (void)::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

  // The most bytes that the client can have written and this end not yet read: the client's largest send buffer
  // and this end's receive buffer, each counted whole although the kernel's own bookkeeping takes part of them.
  std::size_t link_holds_at_most() const {
    std::size_t send_min = 0, send_default = 0, send_max = 0;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/tcp_wmem", "r")) {
      if (std::fscanf(f, "%zu %zu %zu", &send_min, &send_default, &send_max) != 3) send_max = 0;
      std::fclose(f);
    }
    int receive = 0;
    socklen_t n = sizeof receive;
    (void)::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive, &n);
    constexpr std::size_t slack = 64 * 1024;  // a segment the kernel takes in above its limit
    return send_max + static_cast<std::size_t>(receive) + slack;
  }

  bool accept(std::chrono::milliseconds wait = std::chrono::seconds(30)) {
    if (!ready(listener_, wait)) return false;
    fd_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return fd_ >= 0;
  }

  bool write(wire::ByteView bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Exactly n bytes, or none when the connection ended or the wait ran out first.
  std::optional<wire::Bytes> read(std::size_t n, std::chrono::milliseconds wait = std::chrono::seconds(30)) {
    wire::Bytes out(n);
    std::size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (done < n) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ready(fd_, left)) return std::nullopt;
      const ssize_t got = ::recv(fd_, out.data() + done, n - done, 0);
      if (got <= 0) return std::nullopt;
      done += static_cast<std::size_t>(got);
    }
    return out;
  }

  // True when the client closed the connection within the wait (after any bytes it still sent).
  bool closed_by_client(std::chrono::milliseconds wait = std::chrono::seconds(30)) {
    std::uint8_t b[4096];
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ready(fd_, left)) return false;
      if (::recv(fd_, b, sizeof b, 0) <= 0) return true;
    }
  }

  // Ends the connection both ways at once; a write blocked in another thread then fails.
  void hang_up() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  static bool ready(int fd, std::chrono::milliseconds wait) {
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
  }

  int listener_ = -1;
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace varno::test
