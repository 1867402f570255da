#pragma once
// A session's media path between sharer and viewer: reliable ordered byte streams that either side may open,
// and unreliable datagrams. The relay link and a QUIC connection both offer it; everything above the path
// sees only this interface.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "wire/io_error.h"
#include "wire/bytes.h"

namespace varno::transport {

// One bidirectional byte stream of a media link. Its reading side and its writing side each belong to one task
// at a time, and the two may be different tasks on different threads: a read may run alongside a write, flush
// or shutdown. The buffers handed to an operation stay the caller's and must live until the operation completes.
class LinkStream {
 public:
  virtual ~LinkStream() = default;

  // Reads at most buffer.size() bytes; 0 bytes read means the peer ended its direction.
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<std::size_t>> read(std::span<std::uint8_t> buffer) = 0;
  // Writes some or all of the bytes and tells how many were taken.
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<std::size_t>> write(wire::ByteView bytes) = 0;
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<void>> flush() = 0;
  // Ends this side's direction; the peer reads end of stream after the bytes already written.
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<void>> shutdown() = 0;
};

// Every operation may be called from several tasks at once. Destroying the link ends the path for both sides;
// streams already handed out stop carrying data.
class MediaLink {
 public:
  virtual ~MediaLink() = default;

  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<std::unique_ptr<LinkStream>>> open_stream() = 0;
  // The next stream that the peer opened, in order of arrival.
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<std::unique_ptr<LinkStream>>> accept_stream() = 0;
  // The bytes are copied before the operation first waits. A datagram may be lost; callers treat them as lossy.
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<void>> send_datagram(wire::ByteView bytes) = 0;
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<wire::Bytes>> receive_datagram() = 0;
  // The largest datagram that send_datagram takes now; 0 when the link carries no datagrams.
  [[nodiscard]] virtual std::size_t max_datagram_size() const = 0;
  // Bytes of datagrams handed to the link and not yet sent out.
  [[nodiscard]] virtual std::size_t queued_datagram_bytes() const = 0;
  // Ends the path for both sides while others may still hold the link: what was handed to the link before still
  // reaches the peer (the last message of a session among it), then the path closes, and operations still
  // waiting and later ones fail.
  virtual void close() = 0;
};

}  // namespace varno::transport
