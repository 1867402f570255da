#pragma once
// The link stream of one channel, shared by the channel's read half and write half.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>

#include <cstdint>
#include <memory>
#include <span>

#include "transport/media_link.h"
#include "wire/bytes.h"
#include "wire/io_error.h"

namespace varno {

// Both halves reach the stream only through one strand: it lets one of them at a time run the stream's code,
// so reading and writing never interleave inside one call of the stream, while each half may wait on the
// stream as long as it needs. The stream closes when the last half lets the holder go.
class SharedStream : public std::enable_shared_from_this<SharedStream> {
 public:
  SharedStream(std::unique_ptr<LinkStream> stream, boost::asio::any_io_executor executor);

  // Reads what the stream has ready, at most the buffer's size; 0 once the peer ended its direction.
  [[nodiscard]] boost::asio::awaitable<IoResult<std::size_t>> read_some(std::span<std::uint8_t> buffer);
  // Writes every byte.
  [[nodiscard]] boost::asio::awaitable<IoResult<void>> write_all(ByteView bytes);
  [[nodiscard]] boost::asio::awaitable<IoResult<void>> flush();

 private:
  std::unique_ptr<LinkStream> stream_;
  boost::asio::strand<boost::asio::any_io_executor> strand_;
};

}  // namespace varno
