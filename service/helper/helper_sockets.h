#pragma once
// The capture helper's two listening sockets. They live in a folder that only the session's user can open, each
// name serves one helper (binding fails when the name exists), and a peer is taken only when the kernel says it
// runs as root or as the user the helper serves.
#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

#include "varno/platform/local_pipes.h"

namespace varno::service::inline helper {

// Creates the folder (0700) when it is missing; "access denied" unless it is a real folder of this user that no
// one else may open.
[[nodiscard]] std::expected<void, std::string> prepare_private_folder(const std::string& path, uid_t owner);

class ListeningSocket {
 public:
  // Binds and listens at path; fails when the name is taken.
  [[nodiscard]] static std::expected<ListeningSocket, std::string> create(const std::string& path);

  ListeningSocket(ListeningSocket&& o) noexcept;
  ListeningSocket& operator=(ListeningSocket&&) = delete;
  ~ListeningSocket();

  // Waits for a peer whose user is one of allowed; others are turned away and the wait goes on.
  [[nodiscard]] std::expected<platform::PipeStream, std::string> accept_from(const std::vector<uid_t>& allowed);

  // Closes the socket and removes its name, so nobody else can connect.
  void close();

  const std::string& path() const noexcept { return path_; }

 private:
  ListeningSocket(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

}  // namespace varno::service::helper
