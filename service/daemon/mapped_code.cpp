#include "daemon/mapped_code.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>

namespace varno::service::inline daemon {
namespace {

template <class Number>
std::optional<Number> parse_number(std::string_view text, int base) {
  Number value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The maps field "start-end" as map_files names the mapping: the maps text pads the addresses with zeros.
std::optional<std::string> map_files_name(std::string_view address) {
  const auto dash = address.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto start = parse_number<std::uintptr_t>(address.substr(0, dash), 16);
  const auto end = parse_number<std::uintptr_t>(address.substr(dash + 1), 16);
  if (!start || !end) return std::nullopt;
  // Sixteen hexadecimal digits hold any address.
  char name[2 * 16 + 1];
  char* at = std::to_chars(name, name + 16, *start, 16).ptr;
  *at++ = '-';
  at = std::to_chars(at, at + 16, *end, 16).ptr;
  return std::string(name, at);
}

// The maps field "major:minor", in hexadecimal.
std::optional<dev_t> map_device(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto major = parse_number<unsigned>(text.substr(0, colon), 16);
  const auto minor = parse_number<unsigned>(text.substr(colon + 1), 16);
  if (!major || !minor) return std::nullopt;
  return makedev(*major, *minor);
}

bool only_root_can_write(const MappedFile& file) { return file.owner == 0 && (file.mode & (S_IWGRP | S_IWOTH)) == 0; }

}  // namespace

bool plain_absolute(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  std::size_t start = 1;
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const auto part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<MappedFile> mapped_file(pid_t pid, std::string_view range) {
  // The link leads to the mapped file itself, also when its path now names another file or none: a library
  // upgraded under the running program, or a path seen through another mount namespace.
  const std::string link = "/proc/" + std::to_string(pid) + "/map_files/" + std::string(range);
  struct stat s{};
  if (::stat(link.c_str(), &s) != 0) return std::nullopt;
  return MappedFile{.owner = s.st_uid, .mode = s.st_mode};
}

std::optional<dev_t> memory_file_device() {
  const int file = ::memfd_create("varno-memory-probe", MFD_CLOEXEC);
  if (file < 0) return std::nullopt;
  struct stat s{};
  const bool known = ::fstat(file, &s) == 0;
  ::close(file);
  if (!known) return std::nullopt;
  return s.st_dev;
}

bool maps_run_only_code_users_cannot_write(std::string_view maps, dev_t memory_files, std::span<const Mount> mounts,
                                           const MappedFileOf& file_of) {
  std::istringstream in{std::string(maps)};
  bool any = false;
  for (std::string line; std::getline(in, line);) {
    // address perms offset device inode path; a mapping of no file has the inode 0.
    std::istringstream fields(line);
    std::string address, perms, offset, device, inode;
    if (!(fields >> address >> perms >> offset >> device >> inode) || perms.size() < 3) return false;
    const auto range = map_files_name(address);
    const auto inode_number = parse_number<ino_t>(inode, 10);
    const auto on = map_device(device);
    if (!range || !inode_number || !on) return false;
    any = true;
    if (perms[2] != 'x' || *inode_number == 0 || *on == memory_files) continue;
    // Decided by the mount table first: a file that a program serves is never asked about.
    if (!system_file_system(*on, mounts)) return false;
    const auto file = file_of(*range);
    if (!file || !only_root_can_write(*file)) return false;
  }
  return any;
}

}  // namespace varno::service::daemon
