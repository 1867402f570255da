#include "session/code_reply.h"

namespace varno::session {

CodeReply& CodeReply::operator=(CodeReply&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

void CodeReply::send(CodeResult result) && {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->result = std::move(result);
    state_->closed = true;
  }
  state_->ready.notify_all();
  state_.reset();
}

void CodeReply::close() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
  }
  state_->ready.notify_all();
  state_.reset();
}

boost::asio::awaitable<std::optional<CodeResult>> CodeReplyReceiver::receive() {
  for (;;) {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->closed) co_return std::exchange(state_->result, std::nullopt);
    }
    if (!co_await state_->ready.wait()) co_return std::nullopt;
  }
}

std::pair<CodeReply, CodeReplyReceiver> make_code_reply() {
  auto state = std::make_shared<detail::CodeReplyState>();
  return {CodeReply(state), CodeReplyReceiver(state)};
}

}  // namespace varno::session
