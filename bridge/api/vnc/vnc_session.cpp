#include "api/vnc/vnc_session.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <optional>
#include <utility>

#include "api/vnc/first_picture.h"
#include "async/blocking.h"
#include "async/race.h"
#include "async/then_always.h"
#include "async/within.h"
#include "wire/debug_log.h"

namespace varno::vnc {

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto failure_code(VncFailure f) { return static_cast<std::uint8_t>(f); }

// What a stop still sends, for this long at most: a server that does not read cannot hold the end back.
constexpr std::chrono::seconds last_messages_limit{2};

// False once the session has ended, with a failure recorded when the write failed.
net::awaitable<bool> write_message(net::ip::tcp::socket& socket, net::steady_timer& pause, const SharedScreenSize& size,
                                   const VncOutgoing& message, VncShared& shared) {
  if (const auto* p = std::get_if<PauseMessage>(&message)) {
    pause.expires_after(p->duration);
    (void)co_await pause.async_wait(net::as_tuple(net::use_awaitable));
    co_return true;
  }
  const std::uint32_t s = size->load();
  auto bytes = encode_outgoing(message, static_cast<std::uint16_t>(s >> 16), static_cast<std::uint16_t>(s));
  if (!bytes) {
    shared.end(failure_code(VncFailure::protocol));
    co_return false;
  }
  // Counted before the bytes go, so that no answer can come before its request is counted.
  if (std::holds_alternative<UpdateRequest>(message)) shared.request_written();
  auto [ec, n] = co_await net::async_write(socket, net::buffer(*bytes), net::as_tuple(net::use_awaitable));
  if (ec) {
    shared.end(failure_code(VncFailure::network));
    co_return false;
  }
  co_return true;
}

// What was queued before a stop, the releases of the keys and buttons still held among it.
net::awaitable<void> write_last_messages(net::ip::tcp::socket& socket, net::steady_timer& pause,
                                         const SharedScreenSize& size, OutgoingQueue& queue, VncShared& shared) {
  while (auto message = queue.try_pop())
    if (!co_await write_message(socket, pause, size, *message, shared)) co_return;
}

// Sends until the end or a failure, which it records.
net::awaitable<void> write_messages(std::shared_ptr<net::ip::tcp::socket> socket, SharedScreenSize size,
                                    std::shared_ptr<OutgoingQueue> queue, std::shared_ptr<VncShared> shared) {
  net::steady_timer pause(co_await net::this_coro::executor);
  for (;;) {
    auto popping = async::race(queue->pop(), shared->ended.wait());
    auto next = co_await std::move(popping);
    if (next.first == 1) break;
    auto& message = *next.a;
    if (!message) co_return;  // every sender is gone
    if (!co_await write_message(*socket, pause, size, *message, *shared)) co_return;
  }
  if (shared->ended.value() != EndWatch::ended_well) co_return;
  auto last = async::within(last_messages_limit, write_last_messages(*socket, pause, size, *queue, *shared));
  (void)co_await std::move(last);
}

// The end is recorded, a good one unless the writer recorded a failure, and input is dropped without a word from
// here on, also when the writer is cancelled.
void stop_writing(OutgoingQueue& queue, VncShared& shared) {
  shared.end(EndWatch::ended_well);
  queue.close();
}

net::awaitable<void> run_writer(std::shared_ptr<net::ip::tcp::socket> socket, SharedScreenSize size,
                                std::shared_ptr<OutgoingQueue> queue, std::shared_ptr<VncShared> shared) {
  auto writing = write_messages(std::move(socket), std::move(size), queue, shared);
  auto stopping = async::then_always(std::move(writing), [&]() noexcept { stop_writing(*queue, *shared); });
  co_await std::move(stopping);
}

void log_first_picture(const FirstPicture& first, const char* outcome) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - first.started()).count();
  wire::debug_logf("vnc first picture %s: %ux%u in %lld ms, %u updates, %llu%% drawn", outcome, unsigned{first.width()},
                   unsigned{first.height()}, static_cast<long long>(ms), first.updates,
                   static_cast<unsigned long long>(first.percent()));
}

class SessionLoop {
 public:
  SessionLoop(std::unique_ptr<VncClient> client, OutgoingSender sender, std::shared_ptr<VncShared> shared,
              VncTiming timings)
      : client_(std::move(client)), sender_(std::move(sender)), shared_(std::move(shared)), timings_(timings) {}

  net::awaitable<void> run() {
    if (!queue_first_requests()) co_return shared_->end(failure_code(VncFailure::network));
    const auto& fb = client_->reader().framebuffer();
    first_.emplace(fb.width(), fb.height(), Clock::now());

    while (!shared_->ended.ended()) {
      if (first_ && Clock::now() >= first_->started() + timings_.first_picture_wait) give_up_on_first();
      auto event = client_->buffered_event();
      if (!event) co_return shared_->end(failure_code(failure_of(event.error())));
      if (*event) {
        if (!handle(**event)) co_return shared_->end(failure_code(VncFailure::network));
        continue;
      }
      // Every update that has arrived is applied: their picture is shown once, so a server that sends many small
      // updates costs one copy of the screen per read, not one per update.
      if (std::exchange(picture_due_, false)) shared_->show_framebuffer(client_->reader().framebuffer());
      // Nothing complete has arrived: wait for the server, the end, or the first picture's time limit. The wait
      // always goes through the runtime, so the writer and the handle's calls get their turn between two reads.
      VncResult<void> readable;
      auto waiting = async::race(client_->wait_readable(), shared_->ended.wait());
      if (first_) {
        const auto left = first_->started() + timings_.first_picture_wait - Clock::now();
        auto limited = async::within(left, std::move(waiting));
        auto w = co_await std::move(limited);
        if (!w) continue;  // the limit is checked at the top
        if (w->first == 1) break;
        readable = std::move(*w->a);
      } else {
        auto w = co_await std::move(waiting);
        if (w.first == 1) break;
        readable = std::move(*w.a);
      }
      if (readable) readable = client_->read_available();
      if (!readable) co_return shared_->end(failure_code(failure_of(readable.error())));
    }
  }

 private:
  bool queue_first_requests() {
    std::lock_guard lock(shared_->picture_lock);
    for (const bool incremental : {false, true})
      if (shared_->take_request_room_locked() && !sender_.send(UpdateRequest{incremental})) return false;
    return true;
  }

  void give_up_on_first() {
    log_first_picture(*first_, "shown before complete");
    first_.reset();
    picture_due_ = false;
    shared_->show_framebuffer(client_->reader().framebuffer());
  }

  // False when the outgoing queue has closed.
  bool handle(VncEvent& event) {
    switch (event.kind) {
      case VncEventKind::cursor_changed: {
        std::optional<VncCursor> copy;
        if (const auto& c = client_->reader().cursor())
          copy = VncCursor{c->width, c->height, c->hot_x, c->hot_y, c->rgba};
        {
          std::lock_guard lock(shared_->cursor_lock);
          shared_->cursor = std::move(copy);
        }
        shared_->cursor_serial.fetch_add(1);
        return true;
      }
      case VncEventKind::drawn:
        if (first_) first_->cover(event.rect);
        return true;
      case VncEventKind::size_changed:
        // The new screen is shown once its first picture is complete, not as it stands now.
        picture_due_ = false;
        full_update_ = true;
        first_.emplace(event.rect.width, event.rect.height, Clock::now());
        shared_->waiting_for_picture.store(true);
        return true;
      case VncEventKind::update_done:
        return update_done();
      case VncEventKind::bell:
        return true;
      case VncEventKind::clipboard_text:
        if (shared_->clipboard) shared_->clipboard->apply_server_text(event.text);
        return true;
    }
    return true;
  }

  bool update_done() {
    {
      std::lock_guard lock(shared_->picture_lock);
      shared_->answer_request_locked();
      if (shared_->off_screen) {
        // Coming back sends one full request and one incremental one, however many updates came meanwhile.
        shared_->held_requests = std::min<std::uint64_t>(shared_->held_requests + 1, 2);
        full_update_ = false;
      } else if (shared_->take_request_room_locked()) {
        if (!sender_.send(UpdateRequest{!full_update_})) return false;
        full_update_ = false;
      }
    }
    const auto& fb = client_->reader().framebuffer();
    shared_->screen_size.store(pack_size(fb.width(), fb.height()));
    if (!first_) {
      picture_due_ = true;
      return true;
    }
    ++first_->updates;
    if (first_->complete()) {
      log_first_picture(*first_, "complete");
      first_.reset();
      picture_due_ = true;
    }
    return true;
  }

  std::unique_ptr<VncClient> client_;
  OutgoingSender sender_;
  std::shared_ptr<VncShared> shared_;
  VncTiming timings_;
  std::optional<FirstPicture> first_;
  bool full_update_ = false;
  bool picture_due_ = false;  // a finished update has not been shown yet
};

net::awaitable<void> run_session(std::unique_ptr<VncClient> client, OutgoingSender sender,
                                 std::shared_ptr<VncShared> shared, VncTiming timings) {
  auto ended = shared;
  SessionLoop loop(std::move(client), std::move(sender), std::move(shared), timings);
  auto running = loop.run();
  // Also when cancelled, the waiters for the end hear of it.
  auto ending = async::then_always(std::move(running), [&]() noexcept { ended->end(EndWatch::ended_well); });
  co_await std::move(ending);
}

net::awaitable<void> run_clipboard(OutgoingSender sender, std::shared_ptr<VncShared> shared,
                                   std::chrono::milliseconds period) {
  for (;;) {
    // Reading another program's text waits for that program.
    auto polling = async::run_blocking([shared] { return shared->clipboard->poll_local(); });
    if (auto bytes = co_await std::move(polling); bytes && !sender.send(ClipboardMessage{std::move(*bytes)}))
      co_return;
    auto ending = async::within(period, shared->ended.wait());
    if (co_await std::move(ending)) co_return;
  }
}

}  // namespace

void start_session_tasks(async::TaskGroup& tasks, std::unique_ptr<VncClient> client,
                         SharedScreenSize client_size, std::shared_ptr<OutgoingQueue> queue,
                         const OutgoingSender& sender, std::shared_ptr<VncShared> shared, VncTiming timings) {
  tasks.spawn(run_writer(client->socket(), std::move(client_size), std::move(queue), shared));
  if (shared->clipboard) tasks.spawn(run_clipboard(sender, shared, timings.clipboard_period));
  tasks.spawn(run_session(std::move(client), sender, std::move(shared), timings));
}

}  // namespace varno::vnc
