#include "files/origin_mark.h"

#include <sys/xattr.h>

#include <string>

namespace varno::files {

void mark_origin(int fd) noexcept {
  const std::string name(origin_attribute);
  (void)::fsetxattr(fd, name.c_str(), received_file_origin.data(), received_file_origin.size(), 0);
}

}  // namespace varno::files
