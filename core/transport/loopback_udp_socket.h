#pragma once
// A UDP socket bound to 127.0.0.1 with a port the system picks: what tests and benchmarks hand to a QUIC
// endpoint or the bind task.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

#include "transport/unique_fd.h"

namespace varno::test {

inline transport::UniqueFd loopback_udp_socket() {
  transport::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd.get() < 0 || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw std::runtime_error("cannot bind a loopback UDP socket");
  return fd;
}

}  // namespace varno::test
