// Entering without approval: the viewer's unlock ticket and password, checked against the unattended store.
#include "api/share/share_failure.h"
#include "api/share/share_handle.h"
#include "async/blocking.h"
#include "unattended/unlock_decision.h"
#include "wire/debug_log.h"

namespace varno::api {

namespace net = boost::asio;

namespace {

void log_lines(const unattended::UnlockDecision& decision) {
  for (const auto& line : decision.log_lines) wire::debug_log(line);
}

UnlockOutcome to_api(unattended::UnlockOutcome outcome) { return static_cast<UnlockOutcome>(outcome); }

}  // namespace

net::awaitable<std::expected<UnlockOutcome, ShareFailure>> ShareHandle::check_unlock(std::string verifying_key,
                                                                                     std::string own_token,
                                                                                     std::string asking_device_id) {
  decide();
  // Held across both checks: approve, reject and stop wait for the answer.
  auto stage = co_await stage_.lock();
  auto* requested = std::get_if<SharerRequested>(&*stage);
  if (requested == nullptr || !requested->request.unlock) co_return std::unexpected(ShareFailure::unexpected);
  const session::Unlock unlock = *requested->request.unlock;

  // Both checks write to disk and wait for the write to reach it (a used ticket, the password's counters), and the
  // password hash is slow and memory-hard: they run on a thread of their own, never on the runtime's threads, whose
  // other tasks (this session's QUIC link among them) would wait as long as the disk, nor queued on the blocking
  // pool, whose threads may all be waiting on other programs (clipboards, the service, a starting capture) while
  // the viewer waits for this answer.
  auto& store = unattended::process_unattended_store();
  std::optional<std::expected<std::string, unattended::UnlockRefusal>> ticket;
  std::optional<unattended::PasswordCheck> check;
  try {
    std::jthread thread;
    auto job = async::run_on_thread(thread, "varno-unlock", [&, secret = unlock.secret, ticket_text = unlock.ticket] {
      ticket = store.check_unlock(verifying_key, own_token, asking_device_id, ticket_text);
      if (*ticket) check = store.check_password(secret);
    });
    co_await std::move(job);
  } catch (const std::exception&) {
    co_return std::unexpected(ShareFailure::unexpected);
  }
  if (!*ticket) {
    // The request falls back to an ordinary approval.
    const auto decision = unattended::decide_refused_ticket(ticket->error());
    log_lines(decision);
    decided_.store(decision.decided);
    co_return to_api(decision.outcome);
  }
  {
    std::lock_guard guard(unlock_entry_lock_);
    unlock_entry_id_ = **ticket;
  }

  const auto decision = unattended::decide_checked_password(*check);
  log_lines(decision);
  if (!decision.rejection) {
    decided_.store(decision.decided);
    co_return to_api(decision.outcome);
  }

  SharerStage taken = stage.take();
  auto& refused = std::get<SharerRequested>(taken);
  share::v1::ControlMessage reject;
  reject.mutable_reject()->set_reason(decision.rejection->reason);
  reject.mutable_reject()->set_locked_seconds(decision.rejection->locked_seconds);
  auto sent = refused.share.connection().send_to_peer(*refused.request.session, refused.request.join_id, reject);
  if (sent) sent = refused.share.reject(refused.request.join_id, refused.request.route);
  if (!sent) co_return std::unexpected(share_session_failure(sent.error()));
  wants_unlock_.store(false);
  stage.set(SharerWaiting{std::move(refused.share)});
  co_return to_api(decision.outcome);
}

}  // namespace varno::api
