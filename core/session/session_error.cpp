#include "session/session_error.h"

#include <ostream>
#include <variant>

namespace varno::session {

SessionError SessionError::server(ServerErrorCode code) {
  SessionError e(Kind::Server);
  e.server_code_ = code;
  return e;
}

SessionError SessionError::locked(std::uint32_t seconds) {
  SessionError e(Kind::Locked);
  e.locked_seconds_ = seconds;
  return e;
}

SessionError SessionError::protocol(std::string fixed_text) {
  SessionError e(Kind::Protocol);
  e.protocol_text_ = std::move(fixed_text);
  return e;
}

SessionError SessionError::secure(secure::SecureError error) {
  SessionError e(Kind::Secure);
  e.secure_ = std::move(error);
  return e;
}

SessionError SessionError::io(wire::IoError error) {
  SessionError e(Kind::Io);
  e.io_ = std::move(error);
  return e;
}

SessionError SessionError::failed_send(secure::SecureError error) {
  if (const wire::IoError* io_error = error.io_error()) return io(*io_error);
  return secure(std::move(error));
}

SessionError SessionError::from_receive(const rendezvous::ReceiveError& error) {
  if (const auto* refusal = std::get_if<rendezvous::ServerRefusal>(&error)) return server(refusal->code);
  return protocol(std::get<rendezvous::ProtocolFault>(error).text);
}

std::string SessionError::text() const {
  switch (kind_) {
    case Kind::Server: return "the server refused: " + std::string(rendezvous::name(server_code_));
    case Kind::Disconnected: return "the connection to the server ended";
    case Kind::PeerLeft: return "the other side left";
    case Kind::Declined: return "the sharer declined";
    case Kind::UpdateRequired: return "this app needs an update";
    case Kind::NoPath: return "no media path could be opened";
    case Kind::InvalidTarget: return "the link or code is not valid";
    case Kind::ShareVoided: return "no valid link or code is left";
    case Kind::FirstFrameTimeout: return "the first frame did not arrive in time";
    case Kind::WrongSecret: return "the PIN or password was wrong";
    case Kind::Locked: return "too many wrong tries; locked for " + std::to_string(locked_seconds_) + " seconds";
    case Kind::Protocol: return "the other side broke the protocol: " + protocol_text_;
    case Kind::Secure: return secure_->text();
    case Kind::Io: return io_->text;
  }
  return {};
}

std::string SessionError::debug() const {
  switch (kind_) {
    case Kind::Server: return "Server(" + std::string(rendezvous::name(server_code_)) + ")";
    case Kind::Disconnected: return "Disconnected";
    case Kind::PeerLeft: return "PeerLeft";
    case Kind::Declined: return "Declined";
    case Kind::UpdateRequired: return "UpdateRequired";
    case Kind::NoPath: return "NoPath";
    case Kind::InvalidTarget: return "InvalidTarget";
    case Kind::ShareVoided: return "ShareVoided";
    case Kind::FirstFrameTimeout: return "FirstFrameTimeout";
    case Kind::WrongSecret: return "WrongSecret";
    case Kind::Locked: return "Locked(" + std::to_string(locked_seconds_) + ")";
    case Kind::Protocol: return "Protocol(\"" + protocol_text_ + "\")";
    case Kind::Secure: return "Secure(" + secure_->debug() + ")";
    case Kind::Io: return "Io(\"" + io_->text + "\")";
  }
  return {};
}

std::ostream& operator<<(std::ostream& out, const SessionError& error) { return out << error.debug(); }

}  // namespace varno::session
