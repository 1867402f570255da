#include "files/receive_target.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/origin_mark.h"
#include "files/safe_file_name.h"

namespace varno::files {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Moves `from` to `to` in the folder unless `to` exists; false with EEXIST when it does. File systems without
// an exclusive rename get a hard link and an unlink, which never replace either.
bool move_unless_taken(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
  (void)::unlinkat(folder, from.c_str(), 0);
  return true;
}

}  // namespace

ReceiveTarget::ReceiveTarget(transport::UniqueFd folder_fd, transport::UniqueFd part, std::filesystem::path folder,
                             std::string safe_name, std::string part_name)
    : folder_fd_(std::move(folder_fd)),
      part_(std::move(part)),
      folder_(std::move(folder)),
      safe_name_(std::move(safe_name)),
      part_name_(std::move(part_name)) {}

ReceiveTarget& ReceiveTarget::operator=(ReceiveTarget&& other) noexcept {
  if (this != &other) {
    discard();
    folder_fd_ = std::move(other.folder_fd_);
    part_ = std::move(other.part_);
    folder_ = std::move(other.folder_);
    safe_name_ = std::move(other.safe_name_);
    part_name_ = std::move(other.part_name_);
    finished_ = std::exchange(other.finished_, true);
  }
  return *this;
}

ReceiveTarget::~ReceiveTarget() { discard(); }

std::expected<void, std::error_code> ReceiveTarget::write(std::span<const std::uint8_t> data) {
  if (!part_) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
  while (!data.empty()) {
    const auto written = ::write(part_.get(), data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    data = data.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<std::filesystem::path, std::error_code> ReceiveTarget::commit() {
  if (finished_ || !folder_fd_) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
  // A file system that reports a failed write only at the close fails the commit, not the copy on disk.
  if (part_ && ::close(part_.release()) != 0) return std::unexpected(last_error());
  for (unsigned n = 0; n <= last_number; ++n) {
    const std::string name = numbered_name(safe_name_, n);
    if (move_unless_taken(folder_fd_.get(), part_name_, name)) {
      finished_ = true;
      return folder_ / name;
    }
    if (errno != EEXIST) return std::unexpected(last_error());
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

void ReceiveTarget::discard() noexcept {
  part_.reset();
  if (finished_ || !folder_fd_) return;
  finished_ = true;
  (void)::unlinkat(folder_fd_.get(), part_name_.c_str(), 0);
}

std::expected<ReceiveTarget, std::error_code> create_receive_target(const std::filesystem::path& folder,
                                                                    std::string_view offered_name) {
  transport::UniqueFd folder_fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder_fd) return std::unexpected(last_error());
  std::string safe = safe_file_name(offered_name);
  const std::string part_base = safe + std::string(part_suffix);
  for (unsigned n = 0; n <= last_number; ++n) {
    std::string part_name = numbered_name(part_base, n);
    // Read and write for whom the umask allows, never execute: a received file is data until its user says so.
    transport::UniqueFd part(
        ::openat(folder_fd.get(), part_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!part) {
      if (errno == EEXIST) continue;
      return std::unexpected(last_error());
    }
    mark_origin(part.get());
    return ReceiveTarget(std::move(folder_fd), std::move(part), folder, std::move(safe), std::move(part_name));
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

}  // namespace varno::files
