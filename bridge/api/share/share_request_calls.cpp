// The sharer's request: waiting for a viewer's request, join codes, the viewer's withdrawal and the user's no.
#include <optional>

#include "api/share/peer_info_convert.h"
#include "api/share/share_failure.h"
#include "api/share/share_handle.h"
#include "async/race.h"
#include "session/access/decline.h"
#include "wire/debug_log.h"

namespace varno::api {

namespace net = boost::asio;

namespace {

std::string request_note(const session::SessionResult<session::PendingRequest>& request) {
  if (!request) return "request: error Some(" + request.error().debug() + "), unlock None";
  return std::string("request: error None, unlock Some(") + (request->unlock ? "true" : "false") + ")";
}

}  // namespace

net::awaitable<std::expected<PeerInfo, ShareFailure>> ShareHandle::wait_for_request() {
  auto stage = co_await stage_.lock();
  // Another stage stays as it is: a live request or session is not dropped by a call made out of turn.
  if (!std::holds_alternative<SharerWaiting>(*stage)) co_return std::unexpected(ShareFailure::unexpected);
  SharerStage taken = stage.take();
  auto* waiting = std::get_if<SharerWaiting>(&taken);
  wire::note_own_ask("waiting for request");

  auto request_wait = waiting->share.wait_for_request();
  auto stop_wait = stop_requested_->wait();
  auto either = async::race(std::move(request_wait), std::move(stop_wait));
  std::optional<decltype(either)::value_type> ended;
  try {
    ended.emplace(co_await std::move(either));
  } catch (...) {
    // The call cancelled withdraws the share as a stop does.
    (void)std::move(waiting->share).withdraw();
    throw;
  }
  if (ended->first == 1) {
    wire::note_own_ask("waiting for request: cancelled");
    (void)std::move(waiting->share).withdraw();
    co_return std::unexpected(ShareFailure::cancelled);
  }
  auto request = std::move(*ended->a);
  wire::note_own_ask(request_note(request));
  if (!request) co_return std::unexpected(share_session_failure(request.error()));

  {
    std::lock_guard guard(requester_lock_);
    requester_proof_ = RequesterProof{request->requester.staff_badge, request->join_id};
  }
  wants_unlock_.store(request->unlock.has_value());
  decided_.store(false);
  auto requester = to_api(request->requester);
  stage.set(SharerRequested{std::move(waiting->share), std::move(*request)});
  co_return requester;
}

net::awaitable<std::expected<std::string, ShareFailure>> ShareHandle::request_code() {
  auto queued = code_requests_.request_code();
  auto reply = co_await std::move(queued);
  auto received = reply.receive();
  auto answer = co_await std::move(received);
  // No answer: the share is gone, or a newer request took this one's place.
  if (!answer) co_return std::unexpected(ShareFailure::network);
  if (!*answer) co_return std::unexpected(share_session_failure(answer->error()));
  co_return std::move(**answer);
}

net::awaitable<std::expected<bool, ShareFailure>> ShareHandle::wait_until_withdrawn() {
  auto stage = co_await stage_.lock();
  auto* requested = std::get_if<SharerRequested>(&*stage);
  if (decided_.load() || requested == nullptr) co_return false;

  // The decision is looked at again after every wake-up: a wake-up kept from an earlier decision is stale.
  auto withdrawn = requested->share.wait_until_withdrawn(requested->request.join_id);
  auto decision = decision_made_.wait_until([this] { return decided_.load(); });
  auto raced = async::race(std::move(withdrawn), std::move(decision));
  auto ended = co_await std::move(raced);
  if (ended.first == 1) co_return false;

  auto outcome = std::move(*ended.a);
  SharerStage taken = stage.take();
  auto* still = std::get_if<SharerRequested>(&taken);
  if (still == nullptr) co_return std::unexpected(ShareFailure::unexpected);
  if (!outcome) co_return std::unexpected(share_session_failure(outcome.error()));
  wants_unlock_.store(false);
  stage.set(SharerWaiting{std::move(still->share)});
  co_return true;
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle::reject() {
  wire::note_own_ask("reject");
  decide();
  auto stage = co_await stage_.lock();
  if (!std::holds_alternative<SharerRequested>(*stage)) co_return std::unexpected(ShareFailure::unexpected);
  SharerStage taken = stage.take();
  auto* requested = std::get_if<SharerRequested>(&taken);
  auto refused = session::decline(requested->share, requested->request);
  if (!refused) co_return std::unexpected(share_session_failure(refused.error()));
  stage.set(SharerWaiting{std::move(requested->share)});
  co_return std::expected<void, ShareFailure>{};
}

}  // namespace varno::api
