#include "daemon/policy_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>

namespace varno::service::inline daemon {

std::optional<std::uint32_t> read_policy_dword(const std::string& folder, std::string_view name) {
  std::ifstream in(folder + "/" + std::string(name));
  std::string text;
  if (!std::getline(in, text) || text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

bool write_policy_dword(const std::string& folder, std::string_view name, std::uint32_t value) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string path = folder + "/" + std::string(name), temp = path + ".new";
  const std::string text = std::to_string(value) + "\n";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  return written && ::rename(temp.c_str(), path.c_str()) == 0;
}

bool delete_policy_dword(const std::string& folder, std::string_view name) {
  return ::unlink((folder + "/" + std::string(name)).c_str()) == 0;
}

}  // namespace varno::service::daemon
