#include "api/own_devices/share_failure.h"

namespace varno::own_devices {

api::ShareFailure share_failure_of(const session::SessionError& error) {
  using Kind = session::SessionError::Kind;
  using Code = session::ServerErrorCode;
  using api::ShareFailure;
  switch (error.kind()) {
    case Kind::Server:
      switch (error.server_code()) {
        case Code::NotAvailable: return ShareFailure::notAvailable;
        case Code::Busy: return ShareFailure::busy;
        case Code::SignInRequired: return ShareFailure::signInRequired;
        case Code::RateLimited: return ShareFailure::rateLimited;
        case Code::UpdateRequired: return ShareFailure::updateRequired;
        case Code::Unspecified:
        case Code::BadRequest:
        case Code::NotAllowed: return ShareFailure::unexpected;
      }
      return ShareFailure::unexpected;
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
    case Kind::Secure: return ShareFailure::notAvailable;
    case Kind::Io: return ShareFailure::network;
  }
  return ShareFailure::unexpected;
}

}  // namespace varno::own_devices
