#include "api/share/share_failure.h"

namespace varno::api {

namespace {

ShareFailure server_failure(session::ServerErrorCode code) {
  using enum session::ServerErrorCode;
  switch (code) {
    case NotAvailable: return ShareFailure::notAvailable;
    case Busy: return ShareFailure::busy;
    case SignInRequired: return ShareFailure::signInRequired;
    case RateLimited: return ShareFailure::rateLimited;
    case UpdateRequired: return ShareFailure::updateRequired;
    default: return ShareFailure::unexpected;
  }
}

}  // namespace

ShareFailure share_session_failure(const session::SessionError& error) {
  using Kind = session::SessionError::Kind;
  switch (error.kind()) {
    case Kind::Server: return server_failure(error.server_code());
    case Kind::Disconnected: return ShareFailure::network;
    case Kind::PeerLeft: return ShareFailure::peerLeft;
    case Kind::Declined: return ShareFailure::declined;
    case Kind::UpdateRequired: return ShareFailure::updateRequired;
    case Kind::NoPath: return ShareFailure::noPath;
    case Kind::InvalidTarget: return ShareFailure::invalidTarget;
    case Kind::ShareVoided: return ShareFailure::shareVoided;
    case Kind::FirstFrameTimeout: return ShareFailure::firstFrameTimeout;
    case Kind::WrongSecret: return ShareFailure::wrongSecret;
    case Kind::Locked: return ShareFailure::locked;
    case Kind::Protocol: return ShareFailure::unexpected;
    // A wrong code or link secret fails in the pairing: the link or code does not work.
    case Kind::Secure: return ShareFailure::notAvailable;
    case Kind::Io: return ShareFailure::network;
  }
  return ShareFailure::unexpected;
}

}  // namespace varno::api
