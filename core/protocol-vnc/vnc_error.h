#pragma once
// The failure of the RFB layer: what kind it was, which decides what the user is told, and a short text for
// people and logs.
#include <cstdint>
#include <expected>
#include <string>

namespace varno::vnc {

enum class VncErrorKind : std::uint8_t {
  Io,  // a read or write failed, or the server closed the connection
  NotVnc,
  UnsupportedVersion,
  UnsupportedSecurity,
  PasswordRequired,
  UsernameRequired,
  SignInRefused,
  Protocol,
};

struct VncError {
  VncErrorKind kind = VncErrorKind::Protocol;
  std::string text;

  bool operator==(const VncError&) const = default;
};

template <class T>
using VncResult = std::expected<T, VncError>;

[[nodiscard]] inline std::unexpected<VncError> vnc_fail(VncErrorKind kind, std::string text) {
  return std::unexpected(VncError{kind, std::move(text)});
}

[[nodiscard]] inline std::unexpected<VncError> protocol_fail(std::string text) {
  return vnc_fail(VncErrorKind::Protocol, std::move(text));
}

}  // namespace varno::vnc
