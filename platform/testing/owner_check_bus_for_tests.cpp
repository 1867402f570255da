// Builds with tests only: the owner check asks a polkit of the test's own when the test names its bus.
#include <cstdlib>

#include "varno/platform/owner_check.h"

namespace varno::platform {

std::string owner_check_bus() {
  const char* bus = std::getenv("VARNO_TEST_SYSTEM_BUS");
  return bus != nullptr && bus[0] != '\0' ? std::string(bus) : std::string(system_bus_address);
}

}  // namespace varno::platform
