#include "protocol-share/secure/shared_stream.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varno {
namespace {

namespace net = boost::asio;

// Each runs on the strand and holds the stream's holder, so the stream outlives the operation.
net::awaitable<IoResult<std::size_t>> read_once(std::shared_ptr<SharedStream> keep, LinkStream* stream,
                                                std::span<std::uint8_t> buffer) {
  co_return co_await stream->read(buffer);
}

net::awaitable<IoResult<void>> write_every(std::shared_ptr<SharedStream> keep, LinkStream* stream, ByteView bytes) {
  while (!bytes.empty()) {
    auto n = co_await stream->write(bytes);
    if (!n) co_return std::unexpected(std::move(n.error()));
    if (*n == 0) co_return std::unexpected(IoError{IoErrorKind::Other, "stream took no bytes"});
    bytes = bytes.subspan(*n);
  }
  co_return IoResult<void>{};
}

net::awaitable<IoResult<void>> flush_stream(std::shared_ptr<SharedStream> keep, LinkStream* stream) {
  co_return co_await stream->flush();
}

using Strand = net::strand<net::any_io_executor>;

// Runs the operation on the strand. A cancellation of the caller reaches it through a signal of its own, emitted
// only on the strand: Boost 1.81's co_spawn would otherwise post the cancellation with a pointer into the
// caller's completion handler, which is gone when the operation completes before the posted step runs (a read
// cancelled just as its record arrives).
template <class T>
net::awaitable<IoResult<T>> on_strand(Strand strand, net::awaitable<IoResult<T>> operation) {
  auto signal = std::make_shared<net::cancellation_signal>();
  net::cancellation_state state = co_await net::this_coro::cancellation_state;
  if (state.slot().is_connected()) {
    state.slot().assign([signal, strand](net::cancellation_type type) {
      net::post(strand, [signal, type] { signal->emit(type); });
    });
  }
  auto run = net::co_spawn(strand, std::move(operation), net::bind_cancellation_slot(signal->slot(), net::use_awaitable));
  co_return co_await std::move(run);
}

}  // namespace

SharedStream::SharedStream(std::unique_ptr<LinkStream> stream, net::any_io_executor executor)
    : stream_(std::move(stream)), strand_(net::make_strand(std::move(executor))) {}

net::awaitable<IoResult<std::size_t>> SharedStream::read_some(std::span<std::uint8_t> buffer) {
  auto reading = on_strand(strand_, read_once(shared_from_this(), stream_.get(), buffer));
  co_return co_await std::move(reading);
}

net::awaitable<IoResult<void>> SharedStream::write_all(ByteView bytes) {
  auto writing = on_strand(strand_, write_every(shared_from_this(), stream_.get(), bytes));
  co_return co_await std::move(writing);
}

net::awaitable<IoResult<void>> SharedStream::flush() {
  auto flushing = on_strand(strand_, flush_stream(shared_from_this(), stream_.get()));
  co_return co_await std::move(flushing);
}

}  // namespace varno
