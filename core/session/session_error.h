#pragma once
// The one failure type of the session code: the signalling connection, both flows, the media path and the
// channel set return it. Its texts are short phrases for logs and developers; what a user reads comes from
// the UI's own tables.
#include <cstdint>
#include <expected>
#include <iosfwd>
#include <optional>
#include <string>

#include "protocol-rendezvous/receive.h"
#include "protocol-rendezvous/values.h"
#include "protocol-share/secure/secure_error.h"
#include "wire/io_error.h"

namespace varno::session {

// The server's Error.code as the session keeps it: a received code outside 0 to 7 is Unspecified.
using ServerErrorCode = rendezvous::ServerCode;

class SessionError {
 public:
  // The numbers are part of the type: never renumber or reuse one.
  enum class Kind : std::uint8_t {
    Server = 0,
    Disconnected = 1,
    PeerLeft = 2,
    Declined = 3,
    UpdateRequired = 4,
    NoPath = 5,
    InvalidTarget = 6,
    ShareVoided = 7,
    FirstFrameTimeout = 8,
    WrongSecret = 9,
    Locked = 10,
    Protocol = 11,
    Secure = 12,
    Io = 13,
  };

  static SessionError server(ServerErrorCode code);
  static SessionError disconnected() { return SessionError(Kind::Disconnected); }
  static SessionError peer_left() { return SessionError(Kind::PeerLeft); }
  static SessionError declined() { return SessionError(Kind::Declined); }
  static SessionError update_required() { return SessionError(Kind::UpdateRequired); }
  static SessionError no_path() { return SessionError(Kind::NoPath); }
  static SessionError invalid_target() { return SessionError(Kind::InvalidTarget); }
  static SessionError share_voided() { return SessionError(Kind::ShareVoided); }
  static SessionError first_frame_timeout() { return SessionError(Kind::FirstFrameTimeout); }
  static SessionError wrong_secret() { return SessionError(Kind::WrongSecret); }
  static SessionError locked(std::uint32_t seconds);
  // `fixed_text` is one of the system's own phrases, such as "expected HelloOk".
  static SessionError protocol(std::string fixed_text);
  static SessionError secure(secure::SecureError error);
  static SessionError io(wire::IoError error);
  // A send on the session's link that failed: the link's own I/O failure (a closed or broken link) is Io, and
  // only a failure of the secure layer itself stays Secure.
  static SessionError failed_send(secure::SecureError error);
  // What the receive rule of the signalling connection refused: a broken server message or the server's Error.
  static SessionError from_receive(const rendezvous::ReceiveError& error);

  Kind kind() const noexcept { return kind_; }
  // Server only.
  ServerErrorCode server_code() const noexcept { return server_code_; }
  // Locked only.
  std::uint32_t locked_seconds() const noexcept { return locked_seconds_; }
  // Protocol only: the text that follows "the other side broke the protocol: ".
  const std::string& protocol_text() const noexcept { return protocol_text_; }
  const secure::SecureError* secure_error() const noexcept { return secure_ ? &*secure_ : nullptr; }
  const wire::IoError* io_error() const noexcept { return io_ ? &*io_ : nullptr; }

  // The text for logs, such as "the other side left"; Secure and Io show the wrapped error's text alone.
  std::string text() const;
  // The variant's name, with its contents in parentheses where it has some: Server(Busy), Locked(30).
  std::string debug() const;

  bool operator==(const SessionError&) const = default;

 private:
  explicit SessionError(Kind kind) : kind_(kind) {}

  Kind kind_;
  ServerErrorCode server_code_ = ServerErrorCode::Unspecified;
  std::uint32_t locked_seconds_ = 0;
  std::string protocol_text_;
  std::optional<secure::SecureError> secure_;
  std::optional<wire::IoError> io_;
};

// Writes debug(): for logs and test output.
std::ostream& operator<<(std::ostream& out, const SessionError& error);

// The outcome of a session operation.
template <class T>
using SessionResult = std::expected<T, SessionError>;

}  // namespace varno::session
