// The relay link used by many tasks at once on an io_context that four threads run, as the core's runtime
// does: streams written and read from different tasks, datagrams both ways, and a link dropped while its
// streams are busy. Also run under the thread sanitizer.
#include "transport/relay_link.h"

#include <boost/asio/strand.hpp>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "async/queue.h"
#include "async/wake.h"
#include "transport/testing/relay_test_support.h"

namespace varno::transport {
namespace {

using namespace test;
using namespace net::experimental::awaitable_operators;

constexpr int thread_count = 4;

// Runs the body on an io_context served by four threads, and then until every task the body left behind has
// ended; a body that hangs fails the test after three minutes (generous: under the thread sanitizer, with other
// copies on two cores, a body takes half a minute).
void run_threaded(std::function<net::awaitable<void>(net::any_io_executor)> body) {
  net::io_context io(thread_count);
  std::atomic<bool> finished = false;
  std::exception_ptr failure;
  net::co_spawn(io, body(io.get_executor()), [&](std::exception_ptr e) {
    failure = e;
    finished = true;
  });
  std::atomic<int> running = thread_count;
  std::vector<std::thread> threads;
  for (int i = 0; i < thread_count; ++i)
    threads.emplace_back([&] {
      io.run();
      --running;
    });
  const auto deadline = std::chrono::steady_clock::now() + 3min;
  while (running > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(finished) << "the test body did not finish";
  EXPECT_EQ(running, 0) << "tasks were still running after the test";
  io.stop();
  for (auto& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

// Runs the tasks side by side on the executor's threads and waits for all of them.
net::awaitable<void> all_of(std::vector<net::awaitable<void>> tasks) {
  const auto ex = co_await net::this_coro::executor;
  auto ended = std::make_shared<async::Queue<std::exception_ptr>>();
  for (auto& task : tasks)
    net::co_spawn(ex, std::move(task), [ended](std::exception_ptr failure) { (void)ended->try_push(failure); });
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    auto failure = co_await ended->pop();
    if (failure && *failure) std::rethrow_exception(*failure);
  }
}

// Runs the task on a strand of its own, as the core runs a session's tasks. Tasks that race two waits need it:
// on the pool's threads, the branch that ends first would cancel the other while it runs (the receivers below
// race a datagram with their stop, and the link's datagram send races room in its queue with a time limit).
net::awaitable<void> on_own_strand(net::awaitable<void> task) {
  auto strand = net::make_strand(co_await net::this_coro::executor);
  auto running = net::co_spawn(strand, std::move(task), net::use_awaitable);
  co_await std::move(running);
}

wire::Bytes hash_text(wire::ByteView data) { return text_bytes(sha256(data)); }

// Opens a stream, sends the data in uneven pieces, ends its direction and expects the data's hash back.
net::awaitable<void> send_and_check(RelayLink* link, wire::Bytes data) {
  auto stream = co_await link->open_stream();
  if (!stream) {
    ADD_FAILURE() << stream.error().text;
    co_return;
  }
  EXPECT_TRUE(co_await write_all(**stream, data, 7000 + data.size() % 20000));
  EXPECT_TRUE(co_await (*stream)->shutdown());
  EXPECT_EQ(co_await read_to_end(**stream), hash_text(data));
}

// Accepts a stream, reads it to its end and answers with the hash of what arrived.
net::awaitable<void> answer_with_hash(RelayLink* link) {
  auto stream = co_await link->accept_stream();
  if (!stream) {
    ADD_FAILURE() << stream.error().text;
    co_return;
  }
  const wire::Bytes received = co_await read_to_end(**stream);
  EXPECT_TRUE(co_await write_all(**stream, hash_text(received)));
  EXPECT_TRUE(co_await (*stream)->shutdown());
}

// Datagrams carry their sender's number and sequence number and are filled with a pattern of both.
wire::Bytes numbered_datagram(std::uint8_t sender, std::uint32_t sequence) {
  wire::Bytes datagram(5 + sequence % 1000, static_cast<std::uint8_t>(sender ^ sequence));
  datagram[0] = sender;
  wire::write_be(datagram.data() + 1, sequence);
  return datagram;
}

// What arrived at one link. `changed` is notified after every datagram recorded, every sender's end and the stop.
struct DatagramLog {
  std::mutex mutex;
  int senders_running = 2;  // the tasks that send to this log's link
  std::multiset<std::pair<std::uint8_t, std::uint32_t>> seen;
  int malformed = 0;
  bool stopped = false;
  async::Wake changed;

  template <class Done>
  net::awaitable<void> wait_until(Done done) {
    return changed.wait_until([this, done] {
      std::lock_guard lock(mutex);
      return done(*this);
    });
  }
};

net::awaitable<void> send_datagrams(RelayLink* link, std::uint8_t sender, std::uint32_t count, DatagramLog* to) {
  for (std::uint32_t i = 0; i < count; ++i) EXPECT_TRUE(co_await link->send_datagram(numbered_datagram(sender, i)));
  {
    std::lock_guard lock(to->mutex);
    --to->senders_running;
  }
  to->changed.notify_all();
}

// Takes datagrams, recording each one, until the log is stopped. A datagram still on its way then is not read:
// datagrams may be lost, so the test counts none of them as missing.
net::awaitable<void> receive_datagrams(RelayLink* link, DatagramLog* log) {
  for (;;) {
    auto datagram_came = link->receive_datagram();
    auto stopped = log->wait_until([](const DatagramLog& l) { return l.stopped; });
    auto next = co_await (std::move(datagram_came) || std::move(stopped));
    if (next.index() == 1) co_return;
    auto& datagram = std::get<0>(next);
    if (!datagram) co_return;
    {
      std::lock_guard lock(log->mutex);
      if (datagram->size() < 5) {
        ++log->malformed;
      } else {
        const std::uint8_t sender = (*datagram)[0];
        const auto sequence = wire::read_be<std::uint32_t>(datagram->data() + 1);
        if (*datagram != numbered_datagram(sender, sequence)) ++log->malformed;
        log->seen.emplace(sender, sequence);
      }
    }
    log->changed.notify_all();
  }
}


// Stops the log's receivers once its senders are done and a datagram has come: senders drop what finds no room
// for a while, which a loaded machine can make common, but not everything.
net::awaitable<void> stop_when_heard(DatagramLog* log) {
  auto heard = log->wait_until([](const DatagramLog& l) { return l.senders_running == 0 && !l.seen.empty(); });
  co_await std::move(heard);
  {
    std::lock_guard lock(log->mutex);
    log->stopped = true;
  }
  log->changed.notify_all();
}

TEST(RelayLinkThreads, StreamsAndDatagramsFromManyTasksAtOnce) {
  run_threaded([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    auto pair = co_await connect_pair(relay.url());
    if (!pair.sharer || !pair.viewer) co_return;
    constexpr int streams_per_side = 4;
    constexpr std::uint32_t datagrams_per_sender = 400;
    DatagramLog at_sharer, at_viewer;
    std::vector<net::awaitable<void>> tasks;
    for (int i = 0; i < streams_per_side; ++i) {
      tasks.push_back(send_and_check(pair.sharer.get(), random_bytes(100'000 + 70'000 * i, 10 + i)));
      tasks.push_back(send_and_check(pair.viewer.get(), random_bytes(90'000 + 80'000 * i, 20 + i)));
      tasks.push_back(answer_with_hash(pair.sharer.get()));
      tasks.push_back(answer_with_hash(pair.viewer.get()));
    }
    for (std::uint8_t sender : {1, 2}) {
      tasks.push_back(on_own_strand(send_datagrams(pair.sharer.get(), sender, datagrams_per_sender, &at_viewer)));
      tasks.push_back(on_own_strand(send_datagrams(pair.viewer.get(), sender + 2, datagrams_per_sender, &at_sharer)));
    }
    for (int i = 0; i < 2; ++i) {
      tasks.push_back(on_own_strand(receive_datagrams(pair.sharer.get(), &at_sharer)));
      tasks.push_back(on_own_strand(receive_datagrams(pair.viewer.get(), &at_viewer)));
    }
    tasks.push_back(stop_when_heard(&at_sharer));
    tasks.push_back(stop_when_heard(&at_viewer));
    co_await all_of(std::move(tasks));

    for (auto* log : {&at_sharer, &at_viewer}) {
      EXPECT_EQ(log->malformed, 0);
      for (const auto& entry : log->seen) EXPECT_EQ(log->seen.count(entry), 1u) << "delivered twice";
    }
    for (const auto& [sender, sequence] : at_sharer.seen) EXPECT_GE(sender, 3) << "a datagram came back to its sender";
    for (const auto& [sender, sequence] : at_viewer.seen) EXPECT_LE(sender, 2) << "a datagram came back to its sender";
  });
}

// Writes until the stream refuses more.
net::awaitable<void> write_until_refused(LinkStream* stream) {
  const wire::Bytes chunk = random_bytes(24'000, 5);
  while (co_await stream->write(chunk)) {
  }
}

// Reads until end of stream, counting the bytes.
net::awaitable<void> read_until_end(LinkStream* stream, std::atomic<std::size_t>* read) {
  wire::Bytes buffer(20'000);
  for (;;) {
    auto n = co_await stream->read(buffer);
    if (!n || *n == 0) co_return;
    *read += *n;
  }
}

// Drops the viewer's link once data flows on every stream, from a task of its own.
net::awaitable<void> drop_when_busy(std::unique_ptr<RelayLink>* link, std::atomic<std::size_t>* read,
                                    std::atomic<bool>* dropped) {
  while (*read < 2 * 1024 * 1024) co_await async::sleep_for(5ms);
  *dropped = true;
  link->reset();
}

net::awaitable<void> datagrams_until_refused(RelayLink* link, std::atomic<bool>* dropped) {
  wire::IoResult<void> sent;
  for (std::uint32_t i = 0; sent; ++i) sent = co_await link->send_datagram(numbered_datagram(9, i));
  EXPECT_TRUE(dropped->load()) << "datagrams were refused before the peer's link was dropped";
  EXPECT_EQ(sent.error().kind, wire::IoErrorKind::ConnectionAborted);
}

net::awaitable<void> datagrams_until_ended(RelayLink* link) {
  for (;;) {
    auto datagram = co_await link->receive_datagram();
    if (!datagram) {
      EXPECT_EQ(datagram.error().kind, wire::IoErrorKind::ConnectionAborted);
      co_return;
    }
  }
}

TEST(RelayLinkThreads, DroppingTheLinkWhileItsStreamsAreBusy) {
  run_threaded([](net::any_io_executor ex) -> net::awaitable<void> {
    fixture::TestRelay relay(ex);
    auto pair = co_await connect_pair(relay.url());
    if (!pair.sharer || !pair.viewer) co_return;
    // Streams opened by either side, each written and read at once by two tasks.
    std::vector<std::unique_ptr<LinkStream>> sharer_ends, viewer_ends;
    for (int i = 0; i < 3; ++i) {
      for (auto [opener, accepter, opened, accepted] :
           {std::tuple{pair.sharer.get(), pair.viewer.get(), &sharer_ends, &viewer_ends},
            std::tuple{pair.viewer.get(), pair.sharer.get(), &viewer_ends, &sharer_ends}}) {
        auto stream = co_await opener->open_stream();
        EXPECT_TRUE(co_await write_all(**stream, text_bytes("open")));
        auto peer = co_await accepter->accept_stream();
        if (!peer) {
          ADD_FAILURE() << peer.error().text;
          co_return;
        }
        opened->push_back(std::move(*stream));
        accepted->push_back(std::move(*peer));
      }
    }
    std::atomic<std::size_t> read = 0;
    std::atomic<bool> dropped = false;
    std::vector<net::awaitable<void>> tasks;
    for (auto* ends : {&sharer_ends, &viewer_ends})
      for (auto& stream : *ends) {
        tasks.push_back(write_until_refused(stream.get()));
        tasks.push_back(read_until_end(stream.get(), &read));
      }
    tasks.push_back(on_own_strand(datagrams_until_refused(pair.sharer.get(), &dropped)));
    tasks.push_back(datagrams_until_ended(pair.sharer.get()));
    tasks.push_back(drop_when_busy(&pair.viewer, &read, &dropped));
    // Every task ends: readers see end of stream, writers and the datagram sender are refused.
    co_await all_of(std::move(tasks));
  });
}

}  // namespace
}  // namespace varno::transport
