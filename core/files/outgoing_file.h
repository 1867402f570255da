#pragma once
// One picked file opened for sending: only a regular file is taken, and it is opened without waiting, so that
// a pipe or a device under the picked path can never hold up the reading.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "transport/unique_fd.h"

namespace varno::files {

struct OutgoingFile {
  // The name under which the file is offered, whatever the path's last component is.
  std::string name;
  std::uint64_t size = 0;
  transport::UniqueFd handle;
};

// Opens the file for reading; fails for a missing or unreadable file and for anything but a regular file.
[[nodiscard]] std::expected<OutgoingFile, std::error_code> open_outgoing_file(const std::filesystem::path& path,
                                                                              std::string name);

// Fills the buffer from the file's current position; an end of file before it is full is a failure.
[[nodiscard]] std::expected<void, std::error_code> read_exactly(int fd, std::span<std::uint8_t> buffer);

}  // namespace varno::files
