#pragma once
// Starting the program when the user signs in, with the argument that tells it so.
#include <filesystem>
#include <optional>

namespace varno::system {

// On: writes the autostart entry for `program` into `folder`; off: removes it (true also when there was none).
// False without a folder or program, or when the file could not be written or removed.
[[nodiscard]] bool start_at_sign_in(bool on, const std::optional<std::filesystem::path>& folder,
                                    const std::optional<std::filesystem::path>& program);

}  // namespace varno::system
