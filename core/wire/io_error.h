#pragma once
// The error that byte streams, datagram links and sockets report: what kind of failure it was, for callers
// that react to it, and a short text for people.
#include <cstdint>
#include <expected>
#include <string>

namespace varno::wire {

enum class IoErrorKind : std::uint8_t {
  ConnectionAborted,
  ConnectionRefused,
  TimedOut,
  InvalidInput,
  InvalidData,
  NotConnected,
  NotFound,
  Other,
};

struct IoError {
  IoErrorKind kind = IoErrorKind::Other;
  std::string text;

  bool operator==(const IoError&) const = default;
};

template <class T>
using IoResult = std::expected<T, IoError>;

}  // namespace varno::wire
