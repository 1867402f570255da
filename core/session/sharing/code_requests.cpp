#include "session/sharing/code_requests.h"

namespace varno::session::inline sharing {

namespace {

// The queue by value: the wait may outlive the requester it came from.
boost::asio::awaitable<CodeReplyReceiver> queue_request(std::shared_ptr<CodeRequestQueue> queue) {
  auto [reply, receiver] = async::OneShot<CodeResult>::make();
  // A refused request's reply is closed as it goes.
  auto pushed = queue->push(std::move(reply));
  (void)co_await std::move(pushed);
  co_return std::move(receiver);
}

}  // namespace

boost::asio::awaitable<CodeReplyReceiver> CodeRequester::request_code() const { return queue_request(queue_); }

CodeRequestInbox::~CodeRequestInbox() {
  if (!queue_) return;
  queue_->close();
  // The replies close as they go.
  (void)queue_->take_all();
}

}  // namespace varno::session::sharing
