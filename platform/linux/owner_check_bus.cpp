#include "varno/platform/owner_check.h"

namespace varno::platform {

std::string owner_check_bus() { return std::string(system_bus_address); }

}  // namespace varno::platform
