#pragma once
// Reading a file the user picked in the file dialog, up to a limit.
#include <cstdint>
#include <optional>
#include <string>

#include "wire/bytes.h"

namespace varno::system {

struct PickedFile {
  std::string name;
  std::optional<std::string> path;
  std::optional<std::int32_t> descriptor;  // not used here: every pick has a path
};

// The whole file when it is a regular file of at most `max_bytes` bytes; none without a path, for anything but a
// regular file (a FIFO would block the worker), on a read error, or when the file is longer.
[[nodiscard]] std::optional<wire::Bytes> read_picked_file(const PickedFile& file, std::uint64_t max_bytes);

}  // namespace varno::system
