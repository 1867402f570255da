#pragma once
// Local byte streams to the service and to the capture helper: Unix domain sockets whose peer is checked by its
// user id. The service's socket must belong to root; the helper's sockets live in a folder that only the
// session's user can open, and their peer must run as that user.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "wire/bytes.h"

namespace varno::platform {

// What went wrong on a local pipe.
enum class LocalPipeError : std::uint8_t {
  Closed,        // the stream is closed or shut down, or the other end went away
  TimedOut,      // the other end did not answer within the stream's wait
  AccessDenied,  // the folder or the peer belongs to another user than the one asked for
  NotThere,      // no socket of that name, or nobody listens on it (yet)
  NameTooLong,
  TookNothing,   // a write moved no byte
  Failed,        // any other failure of the system
};

[[nodiscard]] constexpr std::string_view text(LocalPipeError error) noexcept {
  switch (error) {
    case LocalPipeError::Closed: return "broken pipe";
    case LocalPipeError::TimedOut: return "the pipe's other end did not answer in time";
    case LocalPipeError::AccessDenied: return "access denied";
    case LocalPipeError::NotThere: return "no such pipe";
    case LocalPipeError::NameTooLong: return "the pipe's name is too long";
    case LocalPipeError::TookNothing: return "the pipe took nothing";
    case LocalPipeError::Failed: return "the pipe failed";
  }
  return "the pipe failed";
}

// A connected stream socket, closed when the owner goes.
class PipeStream {
 public:
  explicit PipeStream(int fd = -1) noexcept : fd_(fd) {}
  PipeStream(PipeStream&& o) noexcept;
  PipeStream& operator=(PipeStream&& o) noexcept;
  ~PipeStream();

  // Writes every byte (interrupted writes are retried; a write of nothing is a failure).
  [[nodiscard]] std::expected<void, LocalPipeError> write_all(wire::ByteView bytes);
  // Reads what is there, at most into.size() bytes; 0 at the end of the stream.
  [[nodiscard]] std::expected<std::size_t, LocalPipeError> read_some(std::span<std::uint8_t> into);
  // Ends both directions: a read or write blocked in another thread returns. The socket stays open until the
  // owner goes, so its number cannot be reused meanwhile.
  void shut_down() noexcept;

  bool is_open() const noexcept { return fd_ >= 0; }
  int native_handle() const noexcept { return fd_; }

 private:
  int fd_;
};

struct PipePlaces {
  std::string service_socket;  // the service's socket
  std::string helper_folder;   // the folder of the helpers' sockets
  uid_t service_uid = 0;       // who the service must run as
  uid_t helper_uid = 0;        // who the helper must run as: the session's user
  // How long one read or write on the service's socket may wait: a service that stops answering fails the
  // command instead of holding up its caller for ever. Starting a helper is its slowest answer.
  std::chrono::milliseconds service_wait{30'000};
};

// /run/varno/service for the service; $XDG_RUNTIME_DIR/varno (else /run/user/<uid>/varno) for the helpers, which
// run as this process's user.
[[nodiscard]] PipePlaces default_pipe_places();

// The largest installer the service takes: an install request that announces more is refused before its bytes are
// read, so nothing larger is downloaded for it or sent to it.
inline constexpr std::uint32_t max_installer_bytes = 0x10000000;  // 256 MiB

// Connects to the service; AccessDenied when its peer is not the service's user. Reads and writes on it fail
// once they have waited for the places' service_wait.
[[nodiscard]] std::expected<PipeStream, LocalPipeError> open_service_pipe(const PipePlaces& places);

// Connects to the helper's socket of this name in the helper folder; AccessDenied when the folder can be
// opened by others than the session's user or the peer is another user.
[[nodiscard]] std::expected<PipeStream, LocalPipeError> open_helper_pipe(const PipePlaces& places, std::string_view name);

}  // namespace varno::platform
