#include "session/media/receive_candidates.h"

#include "async/within.h"

namespace varno::session::media {

namespace net = boost::asio;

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
  auto limited = async::within(limit, std::move(next));
  auto first = co_await std::move(limited);
  if (!first) co_return std::nullopt;
  auto& candidates = *first;
  if (!candidates) co_return std::unexpected(std::move(candidates.error()));
  co_return std::move(*candidates);
}

}  // namespace varno::session::media
