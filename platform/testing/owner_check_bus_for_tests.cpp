// Test programs and the journeys' copy of the program only: the owner check asks a polkit of the test's own when
// the test names its bus. The program and core that the build ships never link it.
#include <cstdlib>

#include "varno/platform/owner_check.h"

namespace varno::platform {

std::string owner_check_bus() {
  const char* bus = std::getenv("VARNO_TEST_SYSTEM_BUS");
  return bus != nullptr && bus[0] != '\0' ? std::string(bus) : std::string(system_bus_address);
}

}  // namespace varno::platform
