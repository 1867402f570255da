#pragma once
// The error of pairing and of the secure layer.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "protocol-share/secure/noise_error.h"
#include "wire/io_error.h"

namespace varno::secure {

class SecureError {
 public:
  // The numbers are part of the type: never renumber or reuse one.
  enum class Kind : std::uint8_t { WrongSecret = 0, Rejected = 1, Protocol = 2, Io = 3, Crypto = 4 };

  static SecureError wrong_secret() { return SecureError(Kind::WrongSecret); }
  static SecureError rejected() { return SecureError(Kind::Rejected); }
  // `fixed_text` is one of the system's own texts, such as "record is too large".
  static SecureError protocol(std::string_view fixed_text);
  static SecureError io(wire::IoError error);
  static SecureError crypto(noise::NoiseError error);

  Kind kind() const noexcept { return kind_; }
  // The text that follows "the other side broke the protocol: " for `Protocol`; empty for the others.
  std::string_view protocol_text() const noexcept { return protocol_text_; }
  // The underlying error: the I/O error for `Io`, the Noise error for `Crypto`; none for the others.
  const wire::IoError* io_error() const noexcept { return io_ ? &*io_ : nullptr; }
  std::optional<noise::NoiseError> noise_error() const noexcept { return noise_; }

  // The text for people, such as "the pairing secret does not match".
  std::string text() const;
  // The variant's name, with its contents in parentheses where it has some: Protocol("record is too large").
  std::string debug() const;

  bool operator==(const SecureError&) const = default;

 private:
  explicit SecureError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string_view protocol_text_;
  std::optional<wire::IoError> io_;
  std::optional<noise::NoiseError> noise_;
};

// Writes debug(): for logs of tests and of the session layer.
std::ostream& operator<<(std::ostream& out, const SecureError& error);

}  // namespace varno::secure
