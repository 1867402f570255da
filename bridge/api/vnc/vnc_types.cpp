#include "api/vnc/vnc_types.h"

namespace varno::vnc {

VncFailure failure_of(const VncError& error) noexcept {
  switch (error.kind) {
    case VncErrorKind::Io: return VncFailure::network;
    case VncErrorKind::NotVnc: return VncFailure::notVnc;
    case VncErrorKind::UnsupportedVersion: return VncFailure::unsupportedVersion;
    case VncErrorKind::UnsupportedSecurity: return VncFailure::unsupportedSecurity;
    case VncErrorKind::PasswordRequired: return VncFailure::passwordRequired;
    case VncErrorKind::UsernameRequired: return VncFailure::usernameRequired;
    case VncErrorKind::SignInRefused: return VncFailure::signInRefused;
    case VncErrorKind::Protocol: return VncFailure::protocol;
  }
  return VncFailure::protocol;
}

}  // namespace varno::vnc
