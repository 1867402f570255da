#include "session/file_chunk_queue.h"

namespace varno::session {

namespace net = boost::asio;

std::pair<FileChunkQueue::Sender, FileChunkQueue::Receiver> FileChunkQueue::make() {
  auto queue = std::make_shared<FileChunkQueue>();
  return {Sender(queue), Receiver(queue)};
}

FileChunkQueue::Sender::~Sender() {
  if (!queue_) return;
  {
    std::lock_guard guard(queue_->lock_);
    queue_->sender_gone_ = true;
  }
  queue_->ready_.notify_all();
}

net::awaitable<bool> FileChunkQueue::Sender::send(share::v1::FileChunk chunk) {
  for (;;) {
    {
      std::lock_guard guard(queue_->lock_);
      if (queue_->receiver_gone_) co_return false;
      if (queue_->chunks_.size() < capacity) {
        queue_->chunks_.push_back(std::move(chunk));
        break;
      }
    }
    if (!co_await queue_->space_.wait()) co_return false;
  }
  queue_->ready_.notify();
  co_return true;
}

FileChunkQueue::Receiver::~Receiver() {
  if (!queue_) return;
  {
    std::lock_guard guard(queue_->lock_);
    queue_->receiver_gone_ = true;
    queue_->chunks_.clear();
  }
  queue_->space_.notify_all();
}

net::awaitable<std::optional<share::v1::FileChunk>> FileChunkQueue::Receiver::receive() {
  for (;;) {
    {
      std::lock_guard guard(queue_->lock_);
      if (!queue_->chunks_.empty()) {
        auto chunk = std::move(queue_->chunks_.front());
        queue_->chunks_.pop_front();
        queue_->space_.notify();
        co_return chunk;
      }
      if (queue_->sender_gone_) co_return std::nullopt;
    }
    if (!co_await queue_->ready_.wait()) co_return std::nullopt;
  }
}

}  // namespace varno::session
