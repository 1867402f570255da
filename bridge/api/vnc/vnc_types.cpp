#include "api/vnc/vnc_types.h"

namespace varno::vnc {

VncFailure failure_of(const VncError& error) noexcept {
  switch (error.kind) {
    case VncErrorKind::io: return VncFailure::network;
    case VncErrorKind::not_vnc: return VncFailure::notVnc;
    case VncErrorKind::unsupported_version: return VncFailure::unsupportedVersion;
    case VncErrorKind::unsupported_security: return VncFailure::unsupportedSecurity;
    case VncErrorKind::password_required: return VncFailure::passwordRequired;
    case VncErrorKind::username_required: return VncFailure::usernameRequired;
    case VncErrorKind::sign_in_refused: return VncFailure::signInRefused;
    case VncErrorKind::protocol: return VncFailure::protocol;
  }
  return VncFailure::protocol;
}

}  // namespace varno::vnc
