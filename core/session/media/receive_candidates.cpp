#include "session/media/receive_candidates.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "async/clock.h"

namespace varno::session::media {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;

namespace {

net::awaitable<SessionResult<v1::Candidates>> next_candidates(SignalConnection& signal, std::string join_id) {
  for (;;) {
    auto envelope = co_await signal.receive();
    if (!envelope) co_return std::unexpected(std::move(envelope.error()));
    if (envelope->has_candidates() && envelope->candidates().join_id() == join_id)
      co_return std::move(*envelope->mutable_candidates());
  }
}

}  // namespace

net::awaitable<SessionResult<std::optional<v1::Candidates>>> receive_candidates(SignalConnection& signal,
                                                                                std::string join_id,
                                                                                std::chrono::milliseconds limit) {
  auto next = next_candidates(signal, std::move(join_id));
  auto deadline = async::sleep_for(limit);
  auto first = co_await (std::move(next) || std::move(deadline));
  if (first.index() == 1) co_return std::nullopt;
  auto& candidates = std::get<0>(first);
  if (!candidates) co_return std::unexpected(std::move(candidates.error()));
  co_return std::move(*candidates);
}

}  // namespace varno::session::media
