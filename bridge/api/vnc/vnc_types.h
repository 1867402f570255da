#pragma once
// What the VNC functions answer across the call layer (the address check, the failure of a connection or a
// session, copies of the remote cursor) are the call layer's own records and enumerations; the RFB layer's
// errors map onto them here.
#include "api_types.h"
#include "protocol-vnc/vnc_error.h"

namespace varno::vnc {

using api::VncAddressCheck;
using api::VncCursor;
using api::VncFailure;

[[nodiscard]] VncFailure failure_of(const VncError& error) noexcept;

}  // namespace varno::vnc
