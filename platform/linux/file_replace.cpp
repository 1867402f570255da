#include "varno/platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace varno::platform {
namespace {

bool write_all(int fd, wire::ByteView bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

bool sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

StagedFile::StagedFile(StagedFile&& o) noexcept : target_(std::move(o.target_)), temporary_(std::move(o.temporary_)) {
  o.temporary_.clear();
}

StagedFile::~StagedFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::optional<StagedFile> StagedFile::stage(const std::filesystem::path& target, wire::ByteView bytes, mode_t mode) {
  std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  StagedFile staged(target, name);
  const bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok) return std::nullopt;
  return staged;
}

bool StagedFile::commit() {
  if (temporary_.empty() || ::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  return sync_folder(target_.parent_path());
}

bool replace_file(const std::filesystem::path& target, wire::ByteView bytes, mode_t mode) {
  auto staged = StagedFile::stage(target, bytes, mode);
  return staged && staged->commit();
}

}  // namespace varno::platform
