#include "update/private_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "transport/unique_fd.h"
#include "update/installer_check.h"
#include "varno/platform/local_pipes.h"
#include "varno/platform/xdg_places.h"

namespace varno::update {
namespace {

namespace fs = std::filesystem;

bool copy_bytes(int from, int to) {
  char buffer[65536];
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    total += static_cast<std::uint64_t>(n);
    // Larger than any installer: the check refuses it anyway, so the copy stops early.
    if (total > std::uint64_t{platform::max_installer_bytes} + 1) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

fs::path runtime_folder() {
  if (auto run = platform::xdg_runtime_dir()) return *run;
  std::error_code ec;
  auto tmp = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : tmp;
}

}  // namespace

PrivateInstaller::PrivateInstaller(PrivateInstaller&& o) noexcept
    : folder_(std::move(o.folder_)), path_(std::move(o.path_)) {
  o.folder_.clear();
}

PrivateInstaller::~PrivateInstaller() {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::optional<PrivateInstaller> PrivateInstaller::copy_from(const fs::path& original) {
  if (original.empty()) return std::nullopt;
  transport::UniqueFd from(::open(original.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat s {};
  if (from.get() < 0 || ::fstat(from.get(), &s) != 0 || !S_ISREG(s.st_mode)) return std::nullopt;
  std::string pattern = (runtime_folder() / "varno-installer-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  PrivateInstaller copy(pattern, fs::path(pattern) / "installer");
  transport::UniqueFd to(::open(copy.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700));
  if (to.get() < 0 || !copy_bytes(from.get(), to.get()) || ::fsync(to.get()) != 0) return std::nullopt;
  return copy;
}

void remove_download(const fs::path& original) {
  ::unlink(original.c_str());
  // The UI downloads into a folder of its own; once empty it is of no use.
  if (original.parent_path().filename().string().starts_with("varno-update-")) ::rmdir(original.parent_path().c_str());
}

}  // namespace varno::update
