#pragma once
// The link stream of one channel, shared by the channel's read half and write half.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <span>

#include "transport/media_link.h"
#include "wire/bytes.h"
#include "wire/io_error.h"

namespace varno::secure {

// Each half calls the stream straight from its own task: a link stream takes a read alongside a write, so the
// halves need no turn-taking of their own. The stream closes when the last half lets the holder go.
class SharedStream : public std::enable_shared_from_this<SharedStream> {
 public:
  explicit SharedStream(std::unique_ptr<transport::LinkStream> stream);

  // Reads what the stream has ready, at most the buffer's size; 0 once the peer ended its direction.
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<std::size_t>> read_some(std::span<std::uint8_t> buffer);
  // Writes every byte.
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<void>> write_all(wire::ByteView bytes);
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<void>> flush();

 private:
  std::unique_ptr<transport::LinkStream> stream_;
};

}  // namespace varno::secure
