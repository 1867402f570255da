#include "daemon/mapped_code.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace varno::service::inline daemon {
namespace {

// The folders whose files a trusted caller may run besides its own folder's: the system's libraries.
constexpr std::string_view system_code_folders[] = {"/usr/lib/", "/usr/lib32/", "/usr/lib64/", "/usr/libx32/",
                                                     "/lib/",     "/lib32/",     "/lib64/",     "/libx32/"};

// Executable pages the kernel itself puts into every process.
constexpr std::string_view kernel_code_pages[] = {"[vdso]", "[vsyscall]"};

template <class Number>
std::optional<Number> parse_number(std::string_view text, int base) {
  Number value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The maps field "major:minor", both in hexadecimal.
std::optional<dev_t> parse_device(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto major_number = parse_number<unsigned>(text.substr(0, colon), 16);
  const auto minor_number = parse_number<unsigned>(text.substr(colon + 1), 16);
  if (!major_number || !minor_number) return std::nullopt;
  return makedev(*major_number, *minor_number);
}

bool in_allowed_folder(std::string_view path, std::string_view program_folder) {
  return std::ranges::any_of(system_code_folders, [&](std::string_view folder) { return path.starts_with(folder); }) ||
         (path.starts_with(program_folder) && path.size() > program_folder.size() &&
          path[program_folder.size()] == '/');
}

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

std::optional<FileIdentity> host_file_identity(const std::string& path) {
  struct stat s{};
  if (::stat(path.c_str(), &s) != 0) return std::nullopt;
  return FileIdentity{.device = s.st_dev, .inode = s.st_ino};
}

bool maps_run_only_installed_code(std::string_view maps, std::string_view program_folder,
                                  const FileIdentityOf& identity_of) {
  std::istringstream in{std::string(maps)};
  bool any = false;
  for (std::string line; std::getline(in, line);) {
    // address perms offset device inode path, the path (which may hold blanks) from the sixth field on.
    std::istringstream fields(line);
    std::string address, perms, offset, device, inode;
    if (!(fields >> address >> perms >> offset >> device >> inode) || perms.size() < 3) return false;
    any = true;
    if (perms[2] != 'x') continue;
    std::string path;
    std::getline(fields >> std::ws, path);
    if (std::ranges::find(kernel_code_pages, path) != std::end(kernel_code_pages)) continue;
    // Anonymous executable memory is code that no file vouches for.
    if (!in_allowed_folder(path, program_folder) || !plain_absolute(path) || path.ends_with(" (deleted)"))
      return false;
    const auto mapped_device = parse_device(device);
    const auto mapped_inode = parse_number<ino_t>(inode, 10);
    if (!mapped_device || !mapped_inode) return false;
    const auto here = identity_of(path);
    if (!here || *here != FileIdentity{.device = *mapped_device, .inode = *mapped_inode}) return false;
  }
  return any;
}

}  // namespace varno::service::daemon
