#pragma once
// Free space on the file system that holds a path.
#include <cstdint>
#include <optional>
#include <string>

namespace varno::platform {

// The bytes that this process's user may still write on the file system of `path` (blocks free to unprivileged
// users); none when the path cannot be looked at. A count beyond 64 bits is given as the largest one.
[[nodiscard]] std::optional<std::uint64_t> free_bytes_for_user(const std::string& path);

}  // namespace varno::platform
