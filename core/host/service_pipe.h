#pragma once
// The core's requests to the service: one command per connection, answered with one byte.
#include <filesystem>
#include <string_view>

#include "varno/platform/local_pipes.h"

namespace varno::host {

// 0 when no service answers (or the socket is not the service's), 2 when it trusts this program, 1 when it refuses.
[[nodiscard]] int ask_service_trust(const platform::PipePlaces& places);

// Asks the service to start a capture helper with this token; true only when it says it started one.
[[nodiscard]] bool start_helper_through_service(const platform::PipePlaces& places, std::string_view token);

// Hands the installer file to the service; true only when all of its 1 to 268,435,456 bytes went and the service
// accepted them. A file of another size is not sent.
[[nodiscard]] bool install_update_through_service(const platform::PipePlaces& places,
                                                  const std::filesystem::path& installer);

}  // namespace varno::host
