#include "viewer/decode_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace varno::viewer {
namespace {

std::size_t job_bytes(const DecodeJob& job) {
  return std::visit(
      [](const auto& j) -> std::size_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(j)>, FrameJob>) return j.data.size();
        else if constexpr (std::is_same_v<std::decay_t<decltype(j)>, BlocksJob>) return j.bitmap.size();
        else return j.pixels.size();
      },
      job);
}

}  // namespace

struct DecodeQueueState {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<DecodeJob> jobs;
  std::size_t bytes = 0;
  std::size_t max_jobs = 0;
  std::size_t max_bytes = 0;
  bool awaiting_key = false;  // a frame was dropped; deltas are dropped until a key frame is queued
  bool senders_gone = false;
  bool receiver_gone = false;
};

struct DecodeSender::Life {
  explicit Life(std::shared_ptr<DecodeQueueState> state) : state(std::move(state)) {}
  ~Life() {
    {
      std::lock_guard guard(state->lock);
      state->senders_gone = true;
    }
    state->ready.notify_all();
  }
  std::shared_ptr<DecodeQueueState> state;
};

std::pair<DecodeSender, DecodeReceiver> DecodeQueue::make(std::size_t jobs, std::size_t bytes) {
  auto state = std::make_shared<DecodeQueueState>();
  state->max_jobs = jobs;
  state->max_bytes = bytes;
  DecodeSender sender;
  sender.state_ = state;
  sender.life_ = std::make_shared<DecodeSender::Life>(state);
  return {std::move(sender), DecodeReceiver(std::move(state))};
}

PushResult DecodeSender::push(DecodeJob job) const {
  if (!state_) return PushResult::closed;
  const std::size_t size = job_bytes(job);
  const auto* frame = std::get_if<FrameJob>(&job);
  {
    std::lock_guard guard(state_->lock);
    if (state_->receiver_gone) return PushResult::closed;
    const bool fits = state_->jobs.size() < state_->max_jobs && size <= state_->max_bytes - state_->bytes;
    if (frame) {
      if (!fits || (state_->awaiting_key && !frame->key)) {
        state_->awaiting_key = true;
        return PushResult::dropped_frame;
      }
      state_->awaiting_key = false;
    } else if (!fits) {
      return PushResult::dropped;
    }
    state_->bytes += size;
    state_->jobs.push_back(std::move(job));
  }
  state_->ready.notify_one();
  return PushResult::queued;
}

DecodeReceiver::~DecodeReceiver() {
  if (!state_) return;
  std::lock_guard guard(state_->lock);
  state_->receiver_gone = true;
  state_->jobs.clear();
  state_->bytes = 0;
}

DecodeReceiver::Status DecodeReceiver::take_batch(std::chrono::milliseconds wait, std::vector<DecodeJob>& batch) {
  batch.clear();
  std::unique_lock guard(state_->lock);
  if (!state_->ready.wait_for(guard, wait, [&] { return !state_->jobs.empty() || state_->senders_gone; }))
    return Status::timed_out;
  if (state_->jobs.empty()) return Status::closed;
  batch.reserve(state_->jobs.size());
  for (auto& job : state_->jobs) batch.push_back(std::move(job));
  state_->jobs.clear();
  state_->bytes = 0;
  return Status::jobs;
}

}  // namespace varno::viewer
