#include "session/code_requests.h"

namespace varno::session {

CodeReplyReceiver CodeRequester::request_code() const {
  auto [reply, receiver] = OneShot<CodeResult>::make();
  // A refused request's reply is closed as it goes out of scope here.
  (void)queue_->try_push(reply);
  return std::move(receiver);
}

CodeRequestInbox::~CodeRequestInbox() {
  if (!queue_) return;
  queue_->close();
  // The replies close as they go.
  (void)queue_->take_all();
}

}  // namespace varno::session
