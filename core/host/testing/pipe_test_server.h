#pragma once
// Test peers for the service and helper pipes: listening Unix sockets in a private temporary folder.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "varno/platform/local_pipes.h"

namespace varno::host::test_support {

// A folder of mode 0700 under the temporary folder, removed with everything in it when the owner goes.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varno-pipes-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Listener {
 public:
  explicit Listener(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
  }
  ~Listener() { ::close(fd_); }
  platform::PipeStream accept() { return platform::PipeStream(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)); }

 private:
  int fd_ = -1;
};

// Reads exactly n bytes, or fewer when the stream ends.
inline wire::Bytes read_n(platform::PipeStream& p, std::size_t n) {
  wire::Bytes out(n);
  std::size_t done = 0;
  while (done < n) {
    auto r = p.read_some(std::span(out).subspan(done));
    if (!r || *r == 0) break;
    done += *r;
  }
  out.resize(done);
  return out;
}

}  // namespace varno::host::test_support
