#include "protocol-share/secure/shared_stream.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varno {
namespace {

namespace net = boost::asio;

// Each runs on the strand and holds the stream's holder, so the stream outlives the operation.
net::awaitable<IoResult<void>> read_all(std::shared_ptr<SharedStream> keep, LinkStream* stream,
                                        std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    auto n = co_await stream->read(buffer);
    if (!n) co_return std::unexpected(std::move(n.error()));
    if (*n == 0) co_return std::unexpected(IoError{IoErrorKind::connection_aborted, "stream ended early"});
    buffer = buffer.subspan(*n);
  }
  co_return IoResult<void>{};
}

net::awaitable<IoResult<void>> write_every(std::shared_ptr<SharedStream> keep, LinkStream* stream, ByteView bytes) {
  while (!bytes.empty()) {
    auto n = co_await stream->write(bytes);
    if (!n) co_return std::unexpected(std::move(n.error()));
    if (*n == 0) co_return std::unexpected(IoError{IoErrorKind::other, "stream took no bytes"});
    bytes = bytes.subspan(*n);
  }
  co_return IoResult<void>{};
}

net::awaitable<IoResult<void>> flush_stream(std::shared_ptr<SharedStream> keep, LinkStream* stream) {
  co_return co_await stream->flush();
}

}  // namespace

SharedStream::SharedStream(std::unique_ptr<LinkStream> stream, net::any_io_executor executor)
    : stream_(std::move(stream)), strand_(net::make_strand(std::move(executor))) {}

net::awaitable<IoResult<void>> SharedStream::read_exact(std::span<std::uint8_t> buffer) {
  co_return co_await net::co_spawn(strand_, read_all(shared_from_this(), stream_.get(), buffer), net::use_awaitable);
}

net::awaitable<IoResult<void>> SharedStream::write_all(ByteView bytes) {
  co_return co_await net::co_spawn(strand_, write_every(shared_from_this(), stream_.get(), bytes), net::use_awaitable);
}

net::awaitable<IoResult<void>> SharedStream::flush() {
  co_return co_await net::co_spawn(strand_, flush_stream(shared_from_this(), stream_.get()), net::use_awaitable);
}

}  // namespace varno
