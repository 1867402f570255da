#pragma once
// The check of a VNC address while the user types it. Resolves nothing: a name is reported as one to resolve,
// and connecting later checks every address it resolves to.
#include <string_view>

#include "api/vnc/vnc_types.h"

namespace varno::vnc {

[[nodiscard]] VncAddressCheck check_vnc_address(std::string_view address);

}  // namespace varno::vnc
