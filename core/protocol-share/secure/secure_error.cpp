#include "protocol-share/secure/secure_error.h"

#include <ostream>

namespace varno::secure {

SecureError SecureError::protocol(std::string_view fixed_text) {
  SecureError e(Kind::Protocol);
  e.protocol_text_ = fixed_text;
  return e;
}

SecureError SecureError::io(wire::IoError error) {
  SecureError e(Kind::Io);
  e.io_ = std::move(error);
  return e;
}

SecureError SecureError::crypto(noise::NoiseError error) {
  SecureError e(Kind::Crypto);
  e.noise_ = error;
  return e;
}

std::string SecureError::text() const {
  switch (kind_) {
    case Kind::WrongSecret: return "the pairing secret does not match";
    case Kind::Rejected: return "received data failed its security checks";
    case Kind::Protocol: return "the other side broke the protocol: " + std::string(protocol_text_);
    case Kind::Io: return io_->text;
    case Kind::Crypto: return "encryption failed: " + std::string(noise::text(*noise_));
  }
  return {};
}

std::string SecureError::debug() const {
  switch (kind_) {
    case Kind::WrongSecret: return "WrongSecret";
    case Kind::Rejected: return "Rejected";
    case Kind::Protocol: return "Protocol(\"" + std::string(protocol_text_) + "\")";
    case Kind::Io: return "Io(\"" + io_->text + "\")";
    case Kind::Crypto: return "Crypto(\"" + std::string(noise::text(*noise_)) + "\")";
  }
  return {};
}

std::ostream& operator<<(std::ostream& out, const SecureError& error) { return out << error.debug(); }

}  // namespace varno::secure
