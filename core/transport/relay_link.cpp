#include "transport/relay_link.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "async/on_strand.h"
#include "async/queue.h"
#include "async/then_always.h"
#include "async/within.h"
#include "transport/inbound_budget.h"
#include "transport/relay_frame.h"
#include "transport/relay_stream.h"

namespace varno::transport {

namespace net = boost::asio;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t outgoing_capacity = 16;
constexpr std::size_t datagram_queue_capacity = 4096;
constexpr std::size_t max_peer_streams = 100;
constexpr std::uint32_t max_inbound_bytes = 8 * 1024 * 1024;
// Peer streams that no caller has taken yet may hold this much of the budget together; the rest is kept for
// streams that have a reader, so that the link's reader never waits for bytes that nobody may ever read.
constexpr std::uint32_t max_unclaimed_bytes = max_inbound_bytes / 2;
constexpr auto datagram_room_wait = 250ms;
constexpr std::uint8_t ready_signal = 0x01;

wire::IoError link_ended() { return wire::IoError{wire::IoErrorKind::ConnectionAborted, "relay link has ended"}; }

}  // namespace

// A peer stream that waits in the accepted-stream queue for a caller to take it.
struct UnclaimedStream {
  const RelayInboundQueue* inbound;
  const LinkStream* stream;
  std::uint32_t bytes = 0;  // payload bytes queued for it
  bool refused = false;     // its data passed the unclaimed share: it is never handed out
};

struct RelayLinkShared {
  std::shared_ptr<RelayFrameQueue> outgoing;
  std::shared_ptr<std::atomic<std::size_t>> queued_datagram_bytes;
  std::shared_ptr<async::Queue<std::unique_ptr<LinkStream>>> accepted;
  std::mutex streams_mutex;
  // Every stream this side knows, opened by either side. A null queue marks a stream whose caller has
  // dropped it while the peer may still send: its data is discarded until the peer's end frame.
  std::unordered_map<std::uint32_t, std::shared_ptr<RelayInboundQueue>> streams;
  bool ended = false;  // the reader has stopped: new streams read end of stream at once
  std::vector<UnclaimedStream> unclaimed;
  std::uint32_t unclaimed_bytes = 0;  // over every unclaimed stream
  std::shared_ptr<InboundBudget> inbound_bytes;
  std::uint32_t peer_parity;
};

namespace {

std::unique_ptr<RelayStream> open_link_stream(RelayLinkShared& shared, std::uint32_t id) {
  auto inbound = std::make_shared<RelayInboundQueue>();
  {
    std::lock_guard lock(shared.streams_mutex);
    if (shared.ended) {
      inbound->close();
      return std::make_unique<RelayStream>(id, shared.outgoing, inbound, shared.inbound_bytes);
    }
    auto& entry = shared.streams[id];
    // An older stream under the same id reads end of stream after what it already holds.
    if (entry) entry->close();
    entry = inbound;
  }
  return std::make_unique<RelayStream>(id, shared.outgoing, inbound, shared.inbound_bytes);
}

UnclaimedStream* unclaimed_of(RelayLinkShared& shared, const RelayInboundQueue* inbound) {
  const auto found = std::find_if(shared.unclaimed.begin(), shared.unclaimed.end(),
                                  [&](const UnclaimedStream& s) { return s.inbound == inbound; });
  return found == shared.unclaimed.end() ? nullptr : &*found;
}

// Drops what an unclaimed stream holds and discards what follows until the peer's end frame; the stream is
// never handed out, and its end frame goes to the peer once the accepted-stream queue lets it go.
void refuse_unclaimed(RelayLinkShared& shared, std::shared_ptr<RelayInboundQueue>& entry, UnclaimedStream& unclaimed) {
  entry->close();
  std::size_t held = 0;
  for (const auto& payload : entry->take_all()) held += payload.size();
  if (held > 0) shared.inbound_bytes->give_back(static_cast<std::uint32_t>(held));
  shared.unclaimed_bytes -= unclaimed.bytes;
  unclaimed.bytes = 0;
  unclaimed.refused = true;
  entry = nullptr;
}

enum class Dispatched { done, wait_for_room, end_link };

// Handles one frame from the peer without waiting; a data frame that needs more of the budget than is free is
// left for the caller to offer again once bytes were given back.
Dispatched dispatch_frame(wire::ByteView frame, RelayLinkShared& shared, async::Queue<wire::Bytes>& datagrams) {
  const auto id = wire::read_be<std::uint32_t>(frame.data() + 1);
  const auto payload = frame.subspan(relay_frame_header_size);
  switch (frame[0]) {
    case static_cast<std::uint8_t>(RelayFrameType::data): {
      bool known = false;
      {
        std::lock_guard lock(shared.streams_mutex);
        known = shared.streams.contains(id);
        if (!known) {
          if ((id & 1) != (shared.peer_parity & 1)) return Dispatched::end_link;
          std::size_t peer_streams = 0;
          for (const auto& [other, queue] : shared.streams) peer_streams += (other & 1) == (shared.peer_parity & 1);
          if (peer_streams >= max_peer_streams) return Dispatched::end_link;
        }
      }
      if (!known) {
        auto opened = open_link_stream(shared, id);
        const LinkStream* stream_of = opened.get();
        {
          std::lock_guard lock(shared.streams_mutex);
          if (const auto entry = shared.streams.find(id); entry != shared.streams.end() && entry->second)
            shared.unclaimed.push_back(UnclaimedStream{entry->second.get(), stream_of});
        }
        std::unique_ptr<LinkStream> stream = std::move(opened);
        if (!shared.accepted->try_push(std::move(stream))) return Dispatched::end_link;
      }
      std::lock_guard lock(shared.streams_mutex);
      const auto entry = shared.streams.find(id);
      if (entry == shared.streams.end()) return Dispatched::end_link;
      if (!entry->second) return Dispatched::done;
      const auto size = static_cast<std::uint32_t>(payload.size());
      auto* unclaimed = unclaimed_of(shared, entry->second.get());
      if (unclaimed && shared.unclaimed_bytes + std::uint64_t{size} > max_unclaimed_bytes) {
        // Nobody has taken the stream, and nobody may ever read it: waiting for room would hold up every
        // other stream and the datagrams for good, so the stream is refused instead.
        refuse_unclaimed(shared, entry->second, *unclaimed);
        return Dispatched::done;
      }
      if (!shared.inbound_bytes->fits(size)) return Dispatched::wait_for_room;
      wire::Bytes copy(payload.begin(), payload.end());
      shared.inbound_bytes->take(size);
      if (!entry->second->try_push(std::move(copy))) {
        // The caller dropped the stream and its pump has stopped: forget the stream, discard what follows.
        shared.inbound_bytes->give_back(size);
        entry->second = nullptr;
        return Dispatched::done;
      }
      if (unclaimed) {
        unclaimed->bytes += size;
        shared.unclaimed_bytes += size;
      }
      return Dispatched::done;
    }
    case static_cast<std::uint8_t>(RelayFrameType::end): {
      std::lock_guard lock(shared.streams_mutex);
      if (const auto entry = shared.streams.find(id); entry != shared.streams.end()) {
        if (entry->second) entry->second->close();
        shared.streams.erase(entry);
      }
      return Dispatched::done;
    }
    case static_cast<std::uint8_t>(RelayFrameType::datagram): {
      wire::Bytes copy(payload.begin(), payload.end());
      (void)datagrams.try_push(std::move(copy));  // a full queue drops the datagram
      return Dispatched::done;
    }
    default:
      return Dispatched::end_link;
  }
}

// However the reader ends: every stream reads end of stream, and accept_stream and receive_datagram fail once
// their queues are drained.
void end_of_link(RelayLinkShared& shared, async::Queue<wire::Bytes>& datagrams) {
  {
    std::lock_guard lock(shared.streams_mutex);
    for (auto& [id, queue] : shared.streams)
      if (queue) queue->close();
    shared.streams.clear();
    shared.ended = true;
  }
  shared.accepted->close();
  datagrams.close();
}

// True once the task has been aborted. An abort that arrives while the task is between two waits reaches no
// operation, so the loops ask before each wait.
net::awaitable<bool> aborted() {
  co_return (co_await net::this_coro::cancellation_state).cancelled() != net::cancellation_type::none;
}

net::awaitable<void> read_frames(WebSocketClient& socket, RelayLinkShared& shared,
                                 async::Queue<wire::Bytes>& datagrams) {
  for (;;) {
    if (co_await aborted()) co_return;
    auto message = co_await socket.read();
    if (!message) co_return;
    if (!message->binary) continue;
    const auto frame = message->bytes;
    if (frame.size() < relay_frame_header_size) co_return;
    const bool is_data = frame[0] == static_cast<std::uint8_t>(RelayFrameType::data);
    if (is_data && frame.size() - relay_frame_header_size > shared.inbound_bytes->limit()) co_return;
    // Back-pressure: while the readers of taken streams hold too much undelivered data, stop reading the
    // connection, so that the relay and the peer's writer slow down instead of the link ending.
    for (;;) {
      const auto dispatched = dispatch_frame(frame, shared, datagrams);
      if (dispatched == Dispatched::end_link) co_return;
      if (dispatched == Dispatched::done) break;
      auto room = shared.inbound_bytes->wait_for_change();
      co_await std::move(room);
    }
  }
}

// The tasks end through their own code paths also when aborted (cancellation shows as failed socket operations
// and as a kit wait's operation_aborted, which then_always catches to clean up and pass on), so that their
// clean-up never runs from a coroutine frame that the runtime destroys at shutdown.
net::awaitable<void> reader_task(std::shared_ptr<WebSocketClient> socket, std::shared_ptr<RelayLinkShared> shared,
                                 std::shared_ptr<async::Queue<wire::Bytes>> datagrams) {
  co_await net::this_coro::throw_if_cancelled(false);
  auto reading = read_frames(*socket, *shared, *datagrams);
  auto ending = async::then_always(std::move(reading), [&]() noexcept { end_of_link(*shared, *datagrams); });
  co_await std::move(ending);
}

bool is_datagram(const wire::Bytes& frame) {
  return !frame.empty() && frame[0] == static_cast<std::uint8_t>(RelayFrameType::datagram);
}

net::awaitable<void> write_frames(std::shared_ptr<WebSocketClient> socket, std::shared_ptr<RelayFrameQueue> outgoing,
                                  std::shared_ptr<std::atomic<std::size_t>> queued_datagram_bytes) {
  for (;;) {
    if (co_await aborted()) break;
    // Frames already queued are taken without a round through the runtime; only an empty queue is waited on.
    auto frame = outgoing->try_pop();
    if (!frame) {
      auto next = outgoing->pop();
      frame = co_await std::move(next);
      if (!frame) break;
    }
    const bool datagram = is_datagram(*frame);
    const auto written = co_await socket->write(*frame);
    if (datagram) queued_datagram_bytes->fetch_sub(frame->size());
    if (!written) break;
  }
}

// Senders see a closed queue from now on, those waiting for room included; frames still queued are dropped.
void stop_writing(RelayFrameQueue& outgoing, std::atomic<std::size_t>& queued_datagram_bytes) {
  outgoing.close();
  for (const auto& frame : outgoing.take_all())
    if (is_datagram(frame)) queued_datagram_bytes.fetch_sub(frame.size());
}

net::awaitable<void> writer_task(std::shared_ptr<WebSocketClient> socket, std::shared_ptr<RelayFrameQueue> outgoing,
                                 std::shared_ptr<std::atomic<std::size_t>> queued_datagram_bytes) {
  co_await net::this_coro::throw_if_cancelled(false);
  auto writing = write_frames(socket, outgoing, queued_datagram_bytes);
  auto stopping =
      async::then_always(std::move(writing), [&]() noexcept { stop_writing(*outgoing, *queued_datagram_bytes); });
  co_await std::move(stopping);
  // Nothing more reaches the peer: the link ends for both sides, and the reader with it.
  socket->close();
}

// Runs on the link's strand: opens the WebSocket, presents the ticket and waits for the ready signal.
net::awaitable<wire::IoResult<std::shared_ptr<WebSocketClient>>> open_ready_socket(WebSocketUrl url, wire::Bytes ticket,
                                                                                   RelaySettings settings,
                                                                                   net::any_io_executor io_executor) {
  auto opened = co_await WebSocketClient::open(std::move(url), settings, std::move(io_executor));
  if (!opened) co_return std::unexpected(opened.error());
  auto socket = std::move(*opened);
  if (auto sent = co_await socket->write(ticket); !sent) {
    socket->close();
    co_return std::unexpected(sent.error());
  }
  auto read = async::within(settings.ready_timeout, socket->read());
  auto first = co_await std::move(read);
  if (!first) {
    socket->close();
    co_return std::unexpected(wire::IoError{wire::IoErrorKind::TimedOut, "relay did not become ready"});
  }
  const auto& message = *first;
  if (!message || !message->binary || message->bytes.size() != 1 || message->bytes[0] != ready_signal) {
    socket->close();
    co_return std::unexpected(wire::IoError{wire::IoErrorKind::ConnectionRefused, "relay refused the link"});
  }
  co_return socket;
}

}  // namespace

net::awaitable<wire::IoResult<std::unique_ptr<RelayLink>>> RelayLink::connect(std::string url, wire::Bytes ticket,
                                                                              bool is_viewer, RelaySettings settings) {
  auto parsed = parse_web_socket_url(url);
  if (!parsed) co_return std::unexpected(parsed.error());
  const net::any_io_executor executor = co_await net::this_coro::executor;
  // The WebSocket is used by the reader and the writer at once, so every operation on it runs on the strand of
  // the link's tasks.
  async::TaskGroup tasks(executor);
  auto opening = async::on_strand(tasks.strand(),
                                  open_ready_socket(std::move(*parsed), std::move(ticket), settings, executor));
  auto socket = co_await std::move(opening);
  if (!socket) co_return std::unexpected(socket.error());

  auto shared = std::make_shared<RelayLinkShared>();
  shared->outgoing = std::make_shared<RelayFrameQueue>(outgoing_capacity);
  shared->queued_datagram_bytes = std::make_shared<std::atomic<std::size_t>>(0);
  shared->accepted =
      std::make_shared<async::Queue<std::unique_ptr<LinkStream>>>();
  shared->inbound_bytes = std::make_shared<InboundBudget>(max_inbound_bytes);
  shared->peer_parity = is_viewer ? 1 : 2;
  auto datagrams = std::make_shared<async::Queue<wire::Bytes>>(datagram_queue_capacity);

  tasks.spawn(writer_task(*socket, shared->outgoing, shared->queued_datagram_bytes));
  tasks.spawn(reader_task(*socket, shared, datagrams));
  auto accept_queue = shared->accepted;
  co_return std::unique_ptr<RelayLink>(new RelayLink(std::move(shared), std::move(tasks), *socket,
                                                     std::move(accept_queue), std::move(datagrams), is_viewer));
}

RelayLink::RelayLink(std::shared_ptr<RelayLinkShared> shared, async::TaskGroup tasks, std::weak_ptr<WebSocketClient> socket,
                     std::shared_ptr<async::Queue<std::unique_ptr<LinkStream>>> accept_queue,
                     std::shared_ptr<async::Queue<wire::Bytes>> datagram_queue, bool is_viewer)
    : shared_(std::move(shared)),
      tasks_(std::move(tasks)),
      socket_(std::move(socket)),
      accept_queue_(std::move(accept_queue)),
      datagram_queue_(std::move(datagram_queue)),
      next_local_id_(is_viewer ? 2 : 1) {}

RelayLink::~RelayLink() {
  tasks_.stop();
  // The socket belongs to the tasks' strand. Closing it ends a read or write in progress.
  net::post(tasks_.strand(), [socket = socket_] {
    if (auto open = socket.lock()) open->close();
  });
}

net::awaitable<wire::IoResult<std::unique_ptr<LinkStream>>> RelayLink::open_stream() {
  const auto id = next_local_id_.fetch_add(2);
  co_return open_link_stream(*shared_, id);
}

net::awaitable<wire::IoResult<std::unique_ptr<LinkStream>>> RelayLink::accept_stream() {
  for (;;) {
    auto next = accept_queue_->pop();
    auto stream = co_await std::move(next);
    if (!stream) co_return std::unexpected(link_ended());
    bool refused = false;
    {
      // From here the stream has a reader: its bytes count as taken, and the link's reader may wait for them.
      std::lock_guard lock(shared_->streams_mutex);
      auto& unclaimed = shared_->unclaimed;
      const auto found = std::find_if(unclaimed.begin(), unclaimed.end(),
                                      [&](const UnclaimedStream& s) { return s.stream == stream->get(); });
      if (found != unclaimed.end()) {
        refused = found->refused;
        shared_->unclaimed_bytes -= found->bytes;
        unclaimed.erase(found);
      }
    }
    // A refused stream is dropped here, which sends its end frame to the peer.
    if (!refused) co_return std::move(*stream);
  }
}

net::awaitable<wire::IoResult<void>> RelayLink::send_datagram(wire::ByteView bytes) {
  if (bytes.size() > relay_max_datagram_size)
    co_return std::unexpected(wire::IoError{wire::IoErrorKind::InvalidInput, "datagram is larger than 1200 bytes"});
  wire::Bytes frame = make_relay_frame(RelayFrameType::datagram, 0, bytes);
  const auto length = frame.size();
  auto& queued = *shared_->queued_datagram_bytes;
  queued.fetch_add(length);
  auto& outgoing = *shared_->outgoing;
  if (outgoing.try_push(std::move(frame))) co_return wire::IoResult<void>{};
  if (outgoing.closed()) {
    queued.fetch_sub(length);
    co_return std::unexpected(link_ended());
  }
  // The queue is full: wait a little for room, then drop the datagram rather than hold up the caller.
  auto pushed = async::within(datagram_room_wait, outgoing.push(std::move(frame)));
  std::optional<bool> in_time;
  try {
    in_time = co_await std::move(pushed);
  } catch (...) {
    // Cancelled: the datagram was not queued.
    queued.fetch_sub(length);
    throw;
  }
  if (in_time && *in_time) co_return wire::IoResult<void>{};
  queued.fetch_sub(length);
  if (outgoing.closed()) co_return std::unexpected(link_ended());
  co_return wire::IoResult<void>{};
}

net::awaitable<wire::IoResult<wire::Bytes>> RelayLink::receive_datagram() {
  auto next = datagram_queue_->pop();
  auto datagram = co_await std::move(next);
  if (!datagram) co_return std::unexpected(link_ended());
  co_return std::move(*datagram);
}

void RelayLink::close() { shared_->outgoing->close(); }

std::size_t RelayLink::max_datagram_size() const { return relay_max_datagram_size; }

std::size_t RelayLink::queued_datagram_bytes() const { return shared_->queued_datagram_bytes->load(); }

}  // namespace varno::transport
