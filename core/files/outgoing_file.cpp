#include "files/outgoing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varno::files {

std::expected<OutgoingFile, std::error_code> open_outgoing_file(const std::filesystem::path& path, std::string name) {
  transport::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return std::unexpected(std::error_code(errno, std::generic_category()));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  return OutgoingFile{std::move(name), static_cast<std::uint64_t>(st.st_size), std::move(fd)};
}

std::expected<void, std::error_code> read_exactly(int fd, std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    const auto got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    if (got == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    buffer = buffer.subspan(static_cast<std::size_t>(got));
  }
  return {};
}

}  // namespace varno::files
