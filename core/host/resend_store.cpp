#include "host/resend_store.h"

#include <algorithm>
#include <utility>

namespace varno::host {
namespace {

std::uint64_t bytes_of(const std::vector<wire::Bytes>& pieces) {
  std::uint64_t n = 0;
  for (const auto& p : pieces) n += p.size();
  return n;
}

}  // namespace

void ResendStore::prune(Clock::time_point now) {
  while (!frames_.empty()) {
    const StoredFrame& oldest = frames_.front();
    const auto age = std::max(Clock::duration::zero(), now - oldest.stored_at);
    if (age <= max_age && total_ <= max_bytes) return;
    total_ -= bytes_of(oldest.pieces);
    frames_.pop_front();
  }
}

void ResendStore::keep(std::uint32_t frame_id, std::vector<wire::Bytes> pieces, Clock::time_point now) {
  total_ += bytes_of(pieces);
  std::vector<std::uint8_t> resent(pieces.size(), 0);
  frames_.push_back(StoredFrame{std::move(pieces), std::move(resent), now, frame_id});
  prune(now);
}

std::vector<wire::Bytes> ResendStore::lookup(std::uint32_t frame_id, std::span<const std::uint32_t> indexes,
                                             std::uint64_t limit, Clock::time_point now) {
  prune(now);
  const auto frame = std::ranges::find(frames_, frame_id, &StoredFrame::frame_id);
  if (frame == frames_.end()) return {};

  std::vector<std::uint32_t> every;
  if (indexes.empty()) {
    every.resize(frame->pieces.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<std::uint32_t>(i);
    indexes = every;
  }
  std::vector<wire::Bytes> out;
  for (const std::uint32_t i : indexes) {
    if (i >= frame->pieces.size() || frame->resent[i] >= max_resends || frame->pieces[i].size() > limit) continue;
    ++frame->resent[i];
    out.push_back(frame->pieces[i]);
  }
  return out;
}

}  // namespace varno::host
