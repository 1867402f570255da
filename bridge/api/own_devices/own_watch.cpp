#include "api/own_devices/own_watch.h"

#include <chrono>

#include "async/clock.h"
#include "async/race.h"

namespace varno::api {

namespace net = boost::asio;
using own_devices::OwnWatchEvent;
using session::SessionError;
using session::SessionResult;

namespace {

// How long a decline waits for room before it looks again whether it must send the queue itself.
constexpr std::chrono::milliseconds room_check{50};

}  // namespace

OwnWatch::OwnWatch(std::unique_ptr<own_devices::OwnWatchSession> session)
    : declines_(session->declines()), session_(std::move(session)) {}

net::awaitable<OwnWatch::Outcome> OwnWatch::news() {
  auto turn = inner_.lock();
  const auto held = co_await std::move(turn);
  if (!session_) co_return std::unexpected(std::nullopt);
  auto next = session_->next_event();
  auto event = co_await std::move(next);
  if (!event) co_return std::unexpected(std::move(event.error()));
  co_return std::move(*event);
}

net::awaitable<OwnWatch::Outcome> OwnWatch::next_event() {
  auto stopped = stop_.wait_until([this] { return stopped_.load(); });
  auto news_or_close = news();
  auto raced = async::race(std::move(stopped), std::move(news_or_close));
  auto first = co_await std::move(raced);
  if (first.first == 0) co_return std::unexpected(std::nullopt);
  co_return std::move(*first.b);
}

net::awaitable<SessionResult<void>> OwnWatch::decline(std::string ask_id) {
  for (;;) {
    if (declines_->closed()) co_return std::unexpected(SessionError::disconnected());
    std::string copy = ask_id;
    if (declines_->try_push(std::move(copy))) co_return SessionResult<void>{};
    // Full, and no call takes from the queue: this one sends what waits, then queues its own.
    if (auto held = inner_.try_lock()) {
      if (!session_) co_return std::unexpected(SessionError::disconnected());
      if (auto sent = session_->send_queued_declines(); !sent) co_return std::unexpected(sent.error());
      continue;
    }
    // A waiting call holds the session and takes queued ids as they come.
    auto room = declines_->push(ask_id);
    auto pause = async::sleep_for(room_check);
    auto raced = async::race(std::move(room), std::move(pause));
    auto first = co_await std::move(raced);
    if (first.first == 0 && *first.a) co_return SessionResult<void>{};
  }
}

net::awaitable<void> OwnWatch::close() {
  // The stop comes first: a waiting call holds the session while it waits for the server.
  stopped_ = true;
  stop_.notify_all();
  auto turn = inner_.lock();
  std::unique_ptr<own_devices::OwnWatchSession> session;
  {
    const auto held = co_await std::move(turn);
    session = std::move(session_);
  }
  session.reset();
}

}  // namespace varno::api
