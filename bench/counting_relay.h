#pragma once
// A TCP relay on 127.0.0.1 between one client and a server that counts the bytes the server sends, so that a
// benchmark can weigh what a VNC server puts on the wire. One connection, relayed on a thread of its own.
#include <atomic>
#include <cstdint>
#include <thread>

#include "async/thread_wake.h"

namespace varno::bench {

class CountingRelay {
 public:
  // Listens on an ephemeral port; the first client is connected to the server's port.
  explicit CountingRelay(std::uint16_t server_port);
  ~CountingRelay();
  CountingRelay(const CountingRelay&) = delete;
  CountingRelay& operator=(const CountingRelay&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // The bytes relayed from the server to the client so far.
  [[nodiscard]] std::uint64_t server_bytes() const { return server_bytes_.load(); }

 private:
  void relay(std::uint16_t server_port);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<std::uint64_t> server_bytes_{0};
  async::ThreadWake stop_;
  std::thread thread_;
};

}  // namespace varno::bench
