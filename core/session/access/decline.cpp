#include "session/access/decline.h"

namespace varno::session::inline access {

namespace {
constexpr std::int32_t declined_reason = 2;
}  // namespace

SessionResult<void> decline(OpenShare& share, const PendingRequest& request) {
  share::v1::ControlMessage refusal;
  refusal.mutable_reject()->set_reason(declined_reason);
  if (auto sent = share.connection().send_to_peer(*request.session, request.join_id, refusal); !sent) return sent;
  return share.reject_and_void(request.join_id, request.route);
}

}  // namespace varno::session::access
