#include "protocol-share/secure/shared_stream.h"

namespace varno::secure {

namespace net = boost::asio;

SharedStream::SharedStream(std::unique_ptr<transport::LinkStream> stream) : stream_(std::move(stream)) {}

// Each operation holds the stream's holder, so the stream outlives it whichever half lets go first.
net::awaitable<wire::IoResult<std::size_t>> SharedStream::read_some(std::span<std::uint8_t> buffer) {
  const auto keep = shared_from_this();
  auto reading = stream_->read(buffer);
  co_return co_await std::move(reading);
}

net::awaitable<wire::IoResult<void>> SharedStream::write_all(wire::ByteView bytes) {
  const auto keep = shared_from_this();
  while (!bytes.empty()) {
    auto writing = stream_->write(bytes);
    auto n = co_await std::move(writing);
    if (!n) co_return std::unexpected(std::move(n.error()));
    if (*n == 0) co_return std::unexpected(wire::IoError{wire::IoErrorKind::Other, "stream took no bytes"});
    bytes = bytes.subspan(*n);
  }
  co_return wire::IoResult<void>{};
}

net::awaitable<wire::IoResult<void>> SharedStream::flush() {
  const auto keep = shared_from_this();
  auto flushing = stream_->flush();
  co_return co_await std::move(flushing);
}

}  // namespace varno::secure
